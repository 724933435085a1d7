// SPDX-License-Identifier: LGPL-2.1-or-later
// CCameraGige: a GigE camera driven through the grabber library tisgrabber_x64.
#pragma once

#include "icameraobject.h"
#include "tisgrabber.h"

#include <atomic>
#include <cstdint>
#include <thread>

// Colour format of the grabber library for one of the host's image formats.
int32_t MapImageFormat(int32_t nImageFormat);

// Host threads call the operations; the grabber library's thread calls the two callbacks.
// The threads meet only at m_bBusy (raised for the length of a delivery) and at the
// frame fields, which are atomics; nothing here takes a lock.
class CCameraGige : public ICameraObject {
public:
    CCameraGige(CameraParam* pParam, ICameraObserver* pObserver);
    ~CCameraGige() override;

    int32_t IOpenCamera() override;
    void ICloseCamera() override;
    int32_t IStartCamera() override;
    void IStopCamera() override;
    void IReservedA() override;
    void IReservedB() override;
    QList<QString> IGetCameraList() override;
    int32_t ISnapCamera(emVxTriggerDirection eDirection) override;
    void IUpdateParam(CameraParamChange* pChange) override;

    void SetExposure(int32_t nValue);
    void SetGain(int32_t nValue);

    // Inside Camera_Delete: true when the caller is this camera's own delivery, which then
    // frees the camera once the observer has returned.
    bool DeleteAfterDelivery();

    // Grabber library thread.
    static void FrameReadyCallback(HGRABBER hGrabber, uint8_t* pData, uint32_t nFrameNumber, void* pUserData);
    static void DeviceLostCallback(HGRABBER hGrabber, void* pUserData);

    ICameraObserver* m_pObserver;
    std::atomic<HGRABBER> m_hGrabber; // written by open and close, read by the callbacks
    int32_t m_nExposureMin;
    int32_t m_nExposureMax;
    int32_t m_nLastExposure;
    int32_t m_nLastGain;

private:
    HGRABBER Grabber() const { return m_hGrabber.load(std::memory_order_relaxed); }
    void WaitWhileBusy();
    void ForgetGeometry();
    void OnFrame(uint8_t* pData, uint32_t nFrameNumber);
    void DeliverToObserver();
    void ReportObserverFault(const char* szWhat);
    void DeviceLost();
    void RequestImageDescription();

    // The thread whose delivery has raised m_bBusy, so that a stop called from inside
    // OnCameraFrame does not wait for its own delivery. Written by the delivering thread only.
    std::atomic<std::thread::id> m_idDeliveringThread;
    // Whether this run has already warned of an observer that threw; cleared by a start from
    // the stopped state on the host's thread, set by the frame path.
    std::atomic<bool> m_bObserverFaultReported {false};
    // Set and read on the delivering thread only, by a Camera_Delete from inside OnCameraFrame.
    bool m_bDeleteAfterDelivery = false;
};
