// SPDX-License-Identifier: LGPL-2.1-or-later
// CCameraGige: device connection, exposure and gain, acquisition control and frame delivery.
#include "cameragige.h"

#include "modulelog.h"
#include "vxnames.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QThread>

#include <exception>
#include <limits>

namespace {

constexpr int32_t kExposure = IC_CAMERA_PROPERTY_EXPOSURE;
constexpr int32_t kGain = IC_VIDEO_PROPERTY_GAIN;
constexpr unsigned long kBusyPollMs = 25;

QString NowMs()
{
    return QString::number(QDateTime::currentMSecsSinceEpoch());
}

} // namespace

int32_t MapImageFormat(int32_t nImageFormat)
{
    switch (nImageFormat) {
    case VxImageFormat_None: return IC_COLORFORMAT_NONE;
    case VxImageFormat_GRAY8: return IC_COLORFORMAT_Y800;
    case VxImageFormat_RGB24: return IC_COLORFORMAT_RGB24;
    case VxImageFormat_RGB32: return IC_COLORFORMAT_RGB32;
    // Hosts of 16-bit cameras get 8-bit frames: the module has always asked for Y800 here.
    case VxImageFormat_GRAY16: return IC_COLORFORMAT_Y800;
    default: return IC_COLORFORMAT_NONE;
    }
}

// The record's nExposure follows every value set here, automatic (0) included. The value is
// passed on unclamped: the camera's own range check is the one that counts.
void CCameraGige::SetExposure(int32_t nValue)
{
    m_pParam->nExposure = nValue;
    const HGRABBER hGrabber = Grabber();
    if (nValue == 0) {
        IC_EnableAutoCameraProperty(hGrabber, kExposure, 1);
        return;
    }
    IC_EnableAutoCameraProperty(hGrabber, kExposure, 0);
    IC_CameraPropertyGetRange(hGrabber, kExposure, &m_nExposureMin, &m_nExposureMax);
    IC_SetCameraProperty(hGrabber, kExposure, nValue);
}

// A gain outside the reported range is dropped; the bounds start empty so that a range query
// that writes nothing sets no gain either.
void CCameraGige::SetGain(int32_t nValue)
{
    const HGRABBER hGrabber = Grabber();
    if (nValue == 0) {
        IC_EnableAutoVideoProperty(hGrabber, kGain, 1);
        return;
    }
    IC_EnableAutoVideoProperty(hGrabber, kGain, 0);
    int32_t nMin = std::numeric_limits<int32_t>::max();
    int32_t nMax = std::numeric_limits<int32_t>::min();
    IC_VideoPropertyGetRange(hGrabber, kGain, &nMin, &nMax);
    if (nValue >= nMin && nValue <= nMax)
        IC_SetVideoProperty(hGrabber, kGain, nValue);
}

void CCameraGige::IUpdateParam(CameraParamChange* pChange)
{
    if (pChange == nullptr) {
        if (m_nLastExposure != m_pParam->nExposure) {
            SetExposure(m_pParam->nExposure);
            m_nLastExposure = m_pParam->nExposure;
        }
        if (m_nLastGain != m_pParam->nGain) {
            SetGain(m_pParam->nGain);
            m_nLastGain = m_pParam->nGain;
        }
        return;
    }
    if (pChange->nType == VxParamChange_Exposure) {
        m_pParam->nExposure = pChange->nValue;
        m_nLastExposure = pChange->nValue;
        SetExposure(pChange->nValue);
    }
}

int32_t CCameraGige::IOpenCamera()
{
    if (m_pParam == nullptr)
        return 0;
    if (m_bOpened)
        return 1;
    if (Grabber() == nullptr) {
        m_hGrabber.store(IC_CreateGrabber(), std::memory_order_relaxed);
        if (Grabber() == nullptr) {
            qCDebug(vxLog, "create grabber fail");
            return 0;
        }
    }
    const QString strName = m_pParam->strCameraName;
    if (IC_OpenDevByUniqueName(Grabber(), strName.toLocal8Bit().constData()) != 1) {
        qCDebug(vxLog, "open device fail, device name:%s", strName.toLatin1().constData());
        return 0;
    }
    ForgetGeometry();
    IC_SetCallbacks(Grabber(), &CCameraGige::FrameReadyCallback, this, &CCameraGige::DeviceLostCallback, this);
    m_bOpened = true;
    SetExposure(m_pParam->nExposure);
    SetGain(m_pParam->nGain);
    m_nImageFormat = m_pParam->nImageFormat;
    IC_SetFormat(Grabber(), MapImageFormat(m_nImageFormat));
    qCDebug(vxLog, "open gige device success");
    return 1;
}

// The device just opened, or started again, may deliver in another format or region than
// before, so the geometry is fetched again with its first frame: the host must never be told
// a size other than its buffer's.
void CCameraGige::ForgetGeometry()
{
    m_nWidth.store(0, std::memory_order_relaxed);
    m_nHeight.store(0, std::memory_order_relaxed);
    m_nBitsPerPixel.store(0, std::memory_order_relaxed);
}

// The grabber of a closed device is dropped, not released: the next open creates a new one.
// Callbacks that still arrive for the old handle fail the frame path's handle test.
void CCameraGige::ICloseCamera()
{
    if (Grabber() != nullptr)
        IC_StopLive(Grabber());
    if (m_bRunning)
        IStopCamera();
    if (m_bOpened) {
        IC_CloseVideoCaptureDevice(Grabber());
        m_bOpened = false;
        m_hGrabber.store(nullptr, std::memory_order_relaxed);
    }
    qCDebug(vxLog, "ICloseCamera");
}

QList<QString> CCameraGige::IGetCameraList()
{
    QList<QString> lstNames;
    const int32_t nCount = IC_GetDeviceCount();
    for (int32_t i = 0; i < nCount; ++i)
        lstNames.append(QString::fromUtf8(IC_GetUniqueNamefromList(i)));
    return lstNames;
}

// Triggering is enabled first on every start; the mode call then switches it to what the
// requested mode needs. The free-running modes always disable it again, also on a start while
// already running in that mode, which would otherwise leave the camera waiting for triggers.
int32_t CCameraGige::IStartCamera()
{
    if (!m_bOpened)
        return 0;
    const HGRABBER hGrabber = Grabber();
    // Each run's first frame describes the run's frames (the camera's region may have changed
    // since the last), so the geometry is fetched again with it.
    if (!m_bRunning)
        ForgetGeometry();
    IC_EnableTrigger(hGrabber, 1);
    IC_SetContinuousMode(hGrabber, 0);
    IC_StartLive(hGrabber, 0);
    const int32_t nMode = m_nTriggerMode;
    if (nMode == TriggerMode_Software && nMode != m_nActiveTriggerMode)
        IC_EnableTrigger(hGrabber, 1);
    else if (nMode == TriggerMode_FreeRun || nMode == TriggerMode_FreeRunLimited)
        IC_EnableTrigger(hGrabber, 0);
    if (!m_bRunning)
        m_bObserverFaultReported.store(false, std::memory_order_relaxed);
    m_nActiveTriggerMode = nMode;
    ++m_nStartCount;
    m_bRunning = true;
    if (nMode == TriggerMode_FreeRunLimited)
        m_nFrameNumber.store(0, std::memory_order_relaxed);
    qCDebug(vxLog, "start camera success");
    return 1;
}

void CCameraGige::IStopCamera()
{
    if (m_bRunning) {
        IC_StopLive(Grabber());
        WaitWhileBusy();
    }
    m_bRunning = false;
    m_nActiveTriggerMode = 0;
}

// Polls rather than blocks, so the frame path never has to signal anything. A stop called
// from inside the observer skips the wait for its own delivery, which cannot end before the
// stop returns.
void CCameraGige::WaitWhileBusy()
{
    while (IsBusy()) {
        if (m_idDeliveringThread.load() == std::this_thread::get_id())
            return;
        QThread::msleep(kBusyPollMs);
    }
}

int32_t CCameraGige::ISnapCamera(emVxTriggerDirection eDirection)
{
    if (ICameraObject::ISnapCamera(eDirection) == 0)
        return 0;
    if (m_nActiveTriggerMode == TriggerMode_Software) {
        qCDebug(vxLog, "Gige snap image: %s", qPrintable(NowMs()));
        IC_SoftwareTrigger(Grabber());
    }
    return 1;
}

// Grabber library thread. The log line comes before every test, so dropped frames are seen too.
void CCameraGige::FrameReadyCallback(HGRABBER hGrabber, uint8_t* pData, uint32_t nFrameNumber, void* pUserData)
{
    if (pUserData == nullptr)
        return;
    qCDebug(vxLog, "Gige image get: %s", qPrintable(NowMs()));
    auto* pCamera = static_cast<CCameraGige*>(pUserData);
    if (hGrabber != pCamera->Grabber())
        return;
    if (pCamera->m_pObserver == nullptr)
        return;
    pCamera->m_idDeliveringThread.store(std::this_thread::get_id());
    pCamera->SetBusy(true);
    pCamera->OnFrame(pData, nFrameNumber);
    const bool bDelete = pCamera->m_bDeleteAfterDelivery;
    pCamera->m_idDeliveringThread.store(std::thread::id());
    // Last touch of the camera: once the flag is down, a waiting stop may let the host free it.
    pCamera->SetBusy(false);
    if (bDelete)
        delete pCamera;
}

// Inside Camera_Delete, on the thread that calls it. A camera deleted from inside its own
// OnCameraFrame is freed by the frame path once the observer has returned, since that path
// still has to lower the busy flag in it; its device is closed at once, as a close there
// closes it, so that an open of the device from another thread waits for its release rather
// than finding it still held.
bool CCameraGige::DeleteAfterDelivery()
{
    if (m_idDeliveringThread.load() != std::this_thread::get_id())
        return false;
    m_bDeleteAfterDelivery = true;
    if (m_bOpened)
        ICloseCamera();
    return true;
}

// Grabber library thread.
void CCameraGige::OnFrame(uint8_t* pData, uint32_t nFrameNumber)
{
    if (m_pParam == nullptr)
        return;
    if (m_pObserver == nullptr)
        return;
    if (m_nWidth.load(std::memory_order_relaxed) == 0 || m_nHeight.load(std::memory_order_relaxed) == 0
        || m_nBitsPerPixel.load(std::memory_order_relaxed) == 0)
        RequestImageDescription();
    m_pFrameData.store(pData, std::memory_order_relaxed);
    m_nFrameNumber.store(nFrameNumber, std::memory_order_relaxed);
    DeliverToObserver();
}

// Grabber library thread. Whatever the observer throws ends here: beyond lies the library's
// C thread, where it would abort the host. One warning per run, not one per frame.
void CCameraGige::DeliverToObserver()
{
    try {
        m_pObserver->OnCameraFrame(this);
    } catch (const std::exception& exception) {
        ReportObserverFault(exception.what());
    } catch (...) {
        ReportObserverFault("not a std::exception");
    }
}

void CCameraGige::ReportObserverFault(const char* szWhat)
{
    if (m_bObserverFaultReported.exchange(true, std::memory_order_relaxed))
        return;
    try {
        qCWarning(vxLog, "OnCameraFrame of cam %s threw: %s; the frames go on", m_pParam->strCameraName.toLocal8Bit().constData(),
                  szWhat);
    } catch (...) {
    }
}

// The library writes into locals that start from the fields, so a field it leaves alone keeps
// its value, and each field is then stored whole for the host's thread.
void CCameraGige::RequestImageDescription()
{
    int32_t nWidth = m_nWidth.load(std::memory_order_relaxed);
    int32_t nHeight = m_nHeight.load(std::memory_order_relaxed);
    int32_t nBitsPerPixel = m_nBitsPerPixel.load(std::memory_order_relaxed);
    int32_t nColorFormat = 0;
    IC_GetImageDescription(Grabber(), &nWidth, &nHeight, &nBitsPerPixel, &nColorFormat);
    m_nWidth.store(nWidth, std::memory_order_relaxed);
    m_nHeight.store(nHeight, std::memory_order_relaxed);
    m_nBitsPerPixel.store(nBitsPerPixel, std::memory_order_relaxed);
}

// Grabber library thread.
void CCameraGige::DeviceLostCallback(HGRABBER hGrabber, void* pUserData)
{
    if (pUserData == nullptr)
        return;
    auto* pCamera = static_cast<CCameraGige*>(pUserData);
    if (hGrabber != pCamera->Grabber())
        return;
    pCamera->DeviceLost();
}

// Only reported: the host decides when to stop and close.
void CCameraGige::DeviceLost()
{
    qCWarning(vxLog, "*****************************cam %s lost : ", m_pParam->strCameraName.toLocal8Bit().constData());
}
