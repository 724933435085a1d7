// SPDX-License-Identifier: LGPL-2.1-or-later
// CSimulatedCamera: a thin owner of an ArvGvFakeCamera.
#include "simulatedcamera.h"

#include <arv.h>

// The Latin-1 copies of the two texts last only until the camera's constructor call is done.
CSimulatedCamera::CSimulatedCamera(const QString& address, const QString& serial)
    : m_strAddress(address)
    , m_strSerial(serial)
    , m_pCamera(arv_gv_fake_camera_new(address.toLatin1().constData(), serial.toLatin1().constData()))
{
}

CSimulatedCamera::~CSimulatedCamera()
{
    // Goes through stop(), so a camera that was stopped earlier is not released a second time.
    stop();
}

bool CSimulatedCamera::isRunning() const
{
    // Also false after stop(), which clears the pointer.
    return m_pCamera != nullptr && arv_gv_fake_camera_is_running(m_pCamera);
}

QString CSimulatedCamera::deviceId() const
{
    // A serial of "7" gives "Aravis-Fake-7".
    return QStringLiteral("Aravis-Fake-") + m_strSerial;
}

void CSimulatedCamera::setTriggerFrequency(double dHz)
{
    // To be called before stop(), which gives up the pointer used here; the same holds for the
    // geometry and the register reads.
    arv_fake_camera_set_trigger_frequency(arv_gv_fake_camera_get_fake_camera(m_pCamera), dHz);
}

void CSimulatedCamera::setGeometry(uint32_t nWidth, uint32_t nHeight)
{
    ArvFakeCamera* pFake = arv_gv_fake_camera_get_fake_camera(m_pCamera);
    // Width and height are two separate register writes, with no check of the sizes here.
    arv_fake_camera_write_register(pFake, ARV_FAKE_CAMERA_REGISTER_WIDTH, nWidth);
    arv_fake_camera_write_register(pFake, ARV_FAKE_CAMERA_REGISTER_HEIGHT, nHeight);
}

uint32_t CSimulatedCamera::width() const
{
    return readRegister(ARV_FAKE_CAMERA_REGISTER_WIDTH);
}

uint32_t CSimulatedCamera::height() const
{
    return readRegister(ARV_FAKE_CAMERA_REGISTER_HEIGHT);
}

uint32_t CSimulatedCamera::bitsPerPixel() const
{
    // The pixel format code carries its own depth: Mono8 is 0x01080001, whose second byte, 0x08,
    // gives 8 bits.
    return ARV_PIXEL_FORMAT_BIT_PER_PIXEL(readRegister(ARV_FAKE_CAMERA_REGISTER_PIXEL_FORMAT));
}

uint32_t CSimulatedCamera::exposureUs() const
{
    return readRegister(ARV_FAKE_CAMERA_REGISTER_EXPOSURE_TIME_US);
}

uint32_t CSimulatedCamera::gain() const
{
    return readRegister(ARV_FAKE_CAMERA_REGISTER_GAIN_RAW);
}

void CSimulatedCamera::stop()
{
    if (m_pCamera == nullptr)
        return;
    // Gives back the reference taken in the constructor. Clearing the pointer afterwards makes a
    // second stop(), or the destructor after it, return early.
    g_object_unref(m_pCamera);
    m_pCamera = nullptr;
}

uint32_t CSimulatedCamera::readRegister(uint32_t nAddress) const
{
    // Starts at 0, so the result is defined even if the read stores nothing.
    guint32 nValue = 0;
    arv_fake_camera_read_register(arv_gv_fake_camera_get_fake_camera(m_pCamera), nAddress, &nValue);
    return nValue;
}
