// CPropertyRanges: the two range queries through the grabber library's TIS_GetPropertyRange.
#include "propertyranges.h"

#include "tisgrabber.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

namespace {

// The kind says which set of properties a property number belongs to: exposure is asked for as a
// camera property, gain as a video property.
constexpr int32_t CameraProperty = 0;
constexpr int32_t VideoProperty = 1;

} // namespace

CPropertyRanges::CPropertyRanges(const QString& modulePath)
    : m_library(QFileInfo(modulePath).absoluteDir().filePath(QStringLiteral("libtisgrabber_x64.so")))
{
    // resolve() gives null when the library lacks the function; read() turns a null pointer into
    // its error.
    if (m_library.load())
        m_pRange = reinterpret_cast<RangeFunction>(m_library.resolve("TIS_GetPropertyRange"));
}

bool CPropertyRanges::read(const QString& deviceName, Ranges* pRanges, QString* pError)
{
    if (m_pRange == nullptr) {
        *pError = QStringLiteral("the grabber library tells no property ranges");
        return false;
    }
    // Kept in a local so that the pointer handed to the library stays valid through both queries.
    const QByteArray name = deviceName.toLocal8Bit();
    const auto readRange = [&](int32_t nKind, int32_t nProperty) {
        Range range;
        // The call fills the bounds before they are compared. A refused query or reversed bounds
        // leave only this range unknown while read() still succeeds, so callers must look at
        // bKnown.
        range.bKnown = m_pRange(name.constData(), nKind, nProperty, &range.nMin, &range.nMax) == 1 && range.nMin <= range.nMax;
        return range;
    };
    pRanges->exposure = readRange(CameraProperty, IC_CAMERA_PROPERTY_EXPOSURE);
    pRanges->gain = readRange(VideoProperty, IC_VIDEO_PROPERTY_GAIN);
    return true;
}
