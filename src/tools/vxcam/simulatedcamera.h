// SPDX-License-Identifier: LGPL-2.1-or-later
// CSimulatedCamera: Aravis's fake GigE Vision camera, served from this process on one loopback address.
#pragma once

#include <QtCore/QString>

#include <cstdint>

typedef struct _ArvGvFakeCamera ArvGvFakeCamera;

// It speaks the real protocol on its own thread, so the module and the grabber library under
// it cannot tell it from a camera on the wire. Destroying it takes the camera off the
// network, which to a host is a lost device.
class CSimulatedCamera {
public:
    CSimulatedCamera(const QString& address, const QString& serial);
    ~CSimulatedCamera();
    CSimulatedCamera(const CSimulatedCamera&) = delete;
    CSimulatedCamera& operator=(const CSimulatedCamera&) = delete;

    // False when it could not serve on its address (which no interface carries, or another
    // camera already serves).
    bool isRunning() const;
    QString address() const { return m_strAddress; }
    QString serial() const { return m_strSerial; }
    // The unique name under which a host finds it.
    QString deviceId() const;

    // How often it looks for a software trigger (the fake camera's default is 25 Hz).
    void setTriggerFrequency(double dHz);
    void setGeometry(uint32_t nWidth, uint32_t nHeight);
    uint32_t width() const;
    uint32_t height() const;
    uint32_t bitsPerPixel() const; // of the pixel format it streams now
    // As a host last wrote them.
    uint32_t exposureUs() const;
    uint32_t gain() const;
    void stop();

private:
    uint32_t readRegister(uint32_t nAddress) const;

    QString m_strAddress;
    QString m_strSerial;
    ArvGvFakeCamera* m_pCamera = nullptr;
};
