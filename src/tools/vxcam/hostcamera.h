// SPDX-License-Identifier: LGPL-2.1-or-later
// CHostCamera: one camera as a host holds it: its parameter record, its observer and the module's camera object.
#pragma once

#include "cameramodule.h"
#include "frameobserver.h"

#include <QtCore/QString>

#include <cstdint>

// The record and the observer live as long as the camera object, as the contract demands.
// Whatever is still held at destruction is undone in the contract's order, stop, close,
// delete, so that every way out of the tool (an error, Ctrl-C, a lost device) leaves the
// module clean.
class CHostCamera {
public:
    struct Settings {
        QString strDeviceName;
        int32_t nExposure = 0; // 0: automatic
        int32_t nGain = 0;     // 0: automatic
        emVxImageFormat nImageFormat = VxImageFormat_GRAY8;
    };

    CHostCamera(CCameraModule& module, const Settings& settings);
    ~CHostCamera();
    CHostCamera(const CHostCamera&) = delete;
    CHostCamera& operator=(const CHostCamera&) = delete;

    bool create(QString* pError);
    bool open(QString* pError);
    // The host writes the mode and the limit into the camera object before the start.
    bool start(int32_t nMode, uint32_t nFrameLimit, QString* pError);
    bool snap();
    // While open, as a host changes them: the exposure as the host's change record, the gain
    // through the record, which the module reads again on an update that comes without one.
    void updateExposure(int32_t nUs);
    void updateGain(int32_t nValue);
    void stop();
    void close();
    void release(); // Camera_Delete

    QString deviceName() const { return m_param.strCameraName; }
    bool isOpen() const { return m_bOpen; }
    CFrameObserver& observer() { return m_observer; }
    ICameraObject* object() const { return m_pCamera; }

private:
    CCameraModule& m_module;
    CameraParam m_param;
    CFrameObserver m_observer;
    ICameraObject* m_pCamera = nullptr;
    bool m_bOpen = false;
    bool m_bRunning = false;
};
