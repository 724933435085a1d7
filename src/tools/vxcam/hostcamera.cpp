// SPDX-License-Identifier: LGPL-2.1-or-later
// CHostCamera: the host's side of the camera object's life.
#include "hostcamera.h"

// Takes one camera object through create, open, start, stop, close and release, with m_pCamera,
// m_bOpen and m_bRunning recording how far it has come. create() must succeed before open(),
// start(), snap() or an update, which all call through m_pCamera. The way back is nested,
// release() into close() into stop(), and each skips what is not in effect, so repeating them does
// nothing.
CHostCamera::CHostCamera(CCameraModule& module, const Settings& settings)
    : m_module(module)
{
    m_param.strCameraName = settings.strDeviceName;
    m_param.nExposure = settings.nExposure;
    m_param.nGain = settings.nGain;
    m_param.nImageFormat = settings.nImageFormat;
}

CHostCamera::~CHostCamera()
{
    release();
}

bool CHostCamera::create(QString* pError)
{
    m_pCamera = m_module.create(&m_param, &m_observer, pError);
    return m_pCamera != nullptr;
}

bool CHostCamera::open(QString* pError)
{
    m_bOpen = m_pCamera->IOpenCamera() == 1;
    if (!m_bOpen)
        *pError = QStringLiteral("device %1 did not open (no such device, or it is in use; `vxcam list` shows the devices)")
                      .arg(m_param.strCameraName);
    return m_bOpen;
}

bool CHostCamera::start(int32_t nMode, uint32_t nFrameLimit, QString* pError)
{
    // Reset before the start, because frames may arrive as soon as the camera runs.
    m_observer.reset();
    m_pCamera->m_nTriggerMode = nMode;
    m_pCamera->m_nFrameLimit = nFrameLimit;
    m_bRunning = m_pCamera->IStartCamera() == 1;
    if (!m_bRunning)
        *pError = QStringLiteral("device %1 did not start").arg(m_param.strCameraName);
    return m_bRunning;
}

bool CHostCamera::snap()
{
    return m_pCamera->ISnapCamera(VxTriggerDirection_Default) == 1;
}

void CHostCamera::updateExposure(int32_t nUs)
{
    // Unlike updateGain(), this leaves m_param as it was, so the record keeps the earlier
    // exposure.
    CameraParamChange change;
    change.nType = VxParamChange_Exposure;
    change.nValue = nUs;
    m_pCamera->IUpdateParam(&change);
}

void CHostCamera::updateGain(int32_t nValue)
{
    m_param.nGain = nValue;
    m_pCamera->IUpdateParam(nullptr);
}

void CHostCamera::stop()
{
    if (!m_bRunning)
        return;
    m_pCamera->IStopCamera();
    m_bRunning = false;
}

void CHostCamera::close()
{
    stop();
    if (!m_bOpen)
        return;
    m_pCamera->ICloseCamera();
    m_bOpen = false;
}

void CHostCamera::release()
{
    if (m_pCamera == nullptr)
        return;
    close();
    m_module.destroy(m_pCamera);
    m_pCamera = nullptr;
}
