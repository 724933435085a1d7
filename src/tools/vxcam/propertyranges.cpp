// CPropertyRanges: one open, two range queries and a close through the grabber library's plain calls.
#include "propertyranges.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

namespace {

// The library's property numbers, as the module uses them.
constexpr int32_t CameraPropertyExposure = 4;
constexpr int32_t VideoPropertyGain = 9;

CPropertyRanges::Range readRange(int32_t (*pQuery)(void*, int32_t, int32_t*, int32_t*), void* hGrabber, int32_t nProperty)
{
    CPropertyRanges::Range range;
    range.bKnown = pQuery(hGrabber, nProperty, &range.nMin, &range.nMax) == 1 && range.nMin <= range.nMax;
    return range;
}

} // namespace

CPropertyRanges::CPropertyRanges(const QString& modulePath)
    : m_library(QFileInfo(modulePath).absoluteDir().filePath(QStringLiteral("libtisgrabber_x64.so")))
{
}

bool CPropertyRanges::read(const QString& deviceName, Ranges* pRanges, QString* pError)
{
    if (!resolve(pError))
        return false;
    void* hGrabber = m_pCreate();
    if (hGrabber == nullptr) {
        *pError = QStringLiteral("the grabber library gave no grabber");
        return false;
    }
    if (m_pOpen(hGrabber, deviceName.toLocal8Bit().constData()) != 1) {
        *pError = QStringLiteral("device %1 did not open").arg(deviceName);
        return false;
    }
    pRanges->exposure = readRange(m_pCameraRange, hGrabber, CameraPropertyExposure);
    pRanges->gain = readRange(m_pVideoRange, hGrabber, VideoPropertyGain);
    m_pClose(hGrabber);
    return true;
}

bool CPropertyRanges::resolve(QString* pError)
{
    if (!m_library.isLoaded() && !m_library.load()) {
        *pError = QStringLiteral("no grabber library: %1").arg(m_library.errorString());
        return false;
    }
    m_pCreate = reinterpret_cast<CreateFunction>(m_library.resolve("IC_CreateGrabber"));
    m_pOpen = reinterpret_cast<OpenFunction>(m_library.resolve("IC_OpenDevByUniqueName"));
    m_pClose = reinterpret_cast<CloseFunction>(m_library.resolve("IC_CloseVideoCaptureDevice"));
    m_pCameraRange = reinterpret_cast<RangeFunction>(m_library.resolve("IC_CameraPropertyGetRange"));
    m_pVideoRange = reinterpret_cast<RangeFunction>(m_library.resolve("IC_VideoPropertyGetRange"));
    if (m_pCreate != nullptr && m_pOpen != nullptr && m_pClose != nullptr && m_pCameraRange != nullptr
        && m_pVideoRange != nullptr)
        return true;
    *pError = QStringLiteral("the grabber library lacks the calls for the property ranges");
    return false;
}
