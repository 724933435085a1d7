// CLibraryExtras: one load of the grabber library next to the module, and its three extras read through.
#include "libraryextras.h"

#include "tisgrabber.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

namespace {

// Loads the grabber library that lies beside the module and looks up three optional calls by name.
// A pointer stays null when the library did not load or lacks the symbol, and each query tests its
// own pointer first, answering false or an empty list.
constexpr int32_t CameraProperty = 0;
constexpr int32_t VideoProperty = 1;

template <typename Function>
Function resolved(QLibrary& library, const char* szName)
{
    return reinterpret_cast<Function>(library.resolve(szName));
}

} // namespace

CLibraryExtras::CLibraryExtras(const QString& modulePath)
    : m_library(QFileInfo(modulePath).absoluteDir().filePath(QStringLiteral("libtisgrabber_x64.so")))
{
    if (!m_library.load())
        return;
    m_pStreamCounters = resolved<decltype(m_pStreamCounters)>(m_library, "TIS_GetStreamCounters");
    m_pPropertyRange = resolved<decltype(m_pPropertyRange)>(m_library, "TIS_GetPropertyRange");
    m_pDeviceInfo = resolved<decltype(m_pDeviceInfo)>(m_library, "TIS_GetDeviceInfo");
}

bool CLibraryExtras::streamCounters(const QString& deviceName, CStreamCounters::Counters* pCounters) const
{
    if (m_pStreamCounters == nullptr)
        return false;
    *pCounters = CStreamCounters::Counters {};
    return m_pStreamCounters(deviceName.toLocal8Bit().constData(), pCounters) == 1;
}

bool CLibraryExtras::propertyRanges(const QString& deviceName, CPropertyRanges::Ranges* pRanges, QString* pError) const
{
    if (m_pPropertyRange == nullptr) {
        *pError = QStringLiteral("the grabber library tells no property ranges");
        return false;
    }
    // Held in a variable because the lambda below uses its bytes for both reads.
    const QByteArray name = deviceName.toLocal8Bit();
    const auto readRange = [&](int32_t nKind, int32_t nProperty) {
        CPropertyRanges::Range range;
        // A range counts as known only if the call returned 1 and its bounds are in order; 10 to 5
        // would stay unknown. Neither case fails the method, which still returns true.
        range.bKnown =
            m_pPropertyRange(name.constData(), nKind, nProperty, &range.nMin, &range.nMax) == 1 && range.nMin <= range.nMax;
        return range;
    };
    pRanges->exposure = readRange(CameraProperty, IC_CAMERA_PROPERTY_EXPOSURE);
    pRanges->gain = readRange(VideoProperty, IC_VIDEO_PROPERTY_GAIN);
    return true;
}

QList<CDeviceInfo::Device> CLibraryExtras::devices() const
{
    QList<CDeviceInfo::Device> devices;
    if (m_pDeviceInfo == nullptr)
        return devices;
    TIS_DeviceInfo info {};
    // The list's length is not asked for: the index rises until the call returns something other
    // than 1. With two devices, 0 and 1 are appended and 2 ends the loop.
    for (int32_t i = 0; m_pDeviceInfo(i, &info) == 1; ++i)
        devices.append(CDeviceInfo::fromLibrary(info));
    return devices;
}
