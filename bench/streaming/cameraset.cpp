// SPDX-License-Identifier: LGPL-2.1-or-later
// The fake cameras of one case, and the request that asks a peer for their frames.
#include "cameraset.h"

#include "procstat.h"

#include <arv.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

CameraSet::CameraSet(VethLink* pLink, int nCount, FakeCameraProcess::Stream stream, FakeCameraProcess::Pace pace)
{
    const std::vector<pid_t> before = childrenNamed("vxfakecam");
    for (int i = 0; i < nCount; ++i) {
        std::string strAddress;
        if (pLink != nullptr)
            strAddress = pLink->addCameraAddress(i);
        else
            strAddress = "127.0.0." + std::to_string(31 + i);
        const std::string strSerial = std::string(pLink != nullptr ? "VXBV" : "VXBL") + std::to_string(i);
        m_cameras.push_back(std::make_unique<FakeCameraProcess>(strAddress, strSerial, pace,
                                                                pLink != nullptr ? pLink->cameraNamespace() : std::string(), stream));
        if (!m_cameras.back()->isReady())
            m_strWhy = m_cameras.back()->why();
        m_names.push_back(m_cameras.back()->name());
    }
    m_nPacketSize = pLink != nullptr ? pLink->mtu() : 0;
    for (pid_t pid : childrenNamed("vxfakecam")) {
        if (std::find(before.begin(), before.end(), pid) == before.end())
            m_senders.push_back(pid);
    }
}

// The first camera that fails ends the loop with 0, and those before it keep their new settings.
// nPacketSize ends up as the value from the last camera handled.
double CameraSet::configure(const ImageCase& image, int& nPacketSize)
{
    double dRate = 0.0;
    for (const std::string& strName : m_names) {
        GError* error = nullptr;
        ArvCamera* pCamera = arv_camera_new(strName.c_str(), &error);
        if (pCamera == nullptr) {
            g_clear_error(&error);
            return 0.0;
        }
        // The fake camera's sensor is 2048 x 2048 unless its registers say more; it makes
        // frames of any size the sensor holds.
        ArvDevice* pDevice = arv_camera_get_device(pCamera);
        // The sensor grows before the region is set, since the region has to fit in it: 2448 x
        // 2048 needs the width raised from 2048 to 2448.
        arv_device_write_register(pDevice, ARV_FAKE_CAMERA_REGISTER_SENSOR_WIDTH,
                                  static_cast<guint32>(std::max(image.nWidth, ARV_FAKE_CAMERA_SENSOR_WIDTH)), &error);
        // Each further step runs only while error is null, because GLib expects an unset GError on
        // entry and the first failure is the one to report.
        if (error == nullptr)
            arv_device_write_register(pDevice, ARV_FAKE_CAMERA_REGISTER_SENSOR_HEIGHT,
                                      static_cast<guint32>(std::max(image.nHeight, ARV_FAKE_CAMERA_SENSOR_HEIGHT)), &error);
        if (error == nullptr)
            arv_camera_set_region(pCamera, 0, 0, image.nWidth, image.nHeight, &error);
        if (error == nullptr)
            arv_camera_set_pixel_format(pCamera, image.bRgb ? ARV_PIXEL_FORMAT_RGB_8_PACKED : ARV_PIXEL_FORMAT_MONO_8, &error);
        double dMin = 0.0;
        double dMax = 0.0;
        if (error == nullptr)
            arv_camera_get_frame_rate_bounds(pCamera, &dMin, &dMax, &error);
        // Rounding down keeps the rate within the bounds: a maximum of 118.7 gives 118.
        dRate = image.dRate > 0.0 ? image.dRate : std::floor(dMax);
        if (error == nullptr)
            arv_camera_set_frame_rate(pCamera, dRate, &error);
        gint64 nMin = 0;
        gint64 nMax = 0;
        if (error == nullptr)
            arv_device_get_integer_feature_bounds(arv_camera_get_device(pCamera), "GevSCPSPacketSize", &nMin, &nMax, &error);
        // With a link MTU of 1500 and a camera maximum of 9000 this gives 1500.
        nPacketSize = m_nPacketSize > 0 ? static_cast<int>(std::min<gint64>(nMax, m_nPacketSize)) : static_cast<int>(nMax);
        // Kept in a flag because g_clear_error sets error back to null, and the camera must be
        // released before either way out.
        const bool bOk = error == nullptr;
        if (!bOk)
            std::fprintf(stderr, "configuring %s: %s\n", strName.c_str(), error->message);
        g_clear_error(&error);
        g_object_unref(pCamera);
        if (!bOk)
            return 0.0;
    }
    return dRate;
}

bool CameraSet::sendAsFastAsTheyCan()
{
    for (const std::string& strName : m_names) {
        GError* error = nullptr;
        ArvCamera* pCamera = arv_camera_new(strName.c_str(), &error);
        if (pCamera != nullptr)
            arv_device_write_register(arv_camera_get_device(pCamera), ARV_FAKE_CAMERA_REGISTER_ACQUISITION_FRAME_PERIOD_US, 1, &error);
        const bool bOk = pCamera != nullptr && error == nullptr;
        if (!bOk)
            std::fprintf(stderr, "unpacing %s: %s\n", strName.c_str(), error != nullptr ? error->message : "no camera");
        g_clear_error(&error);
        if (pCamera != nullptr)
            g_object_unref(pCamera);
        if (!bOk)
            return false;
    }
    return true;
}

PeerRequest requestFor(const ImageCase& image, CameraSet& cameras)
{
    PeerRequest request;
    request.cameras = cameras.names();
    request.nWidth = image.nWidth;
    request.nHeight = image.nHeight;
    request.bRgb = image.bRgb;
    request.dRate = cameras.configure(image, request.nPacketSize);
    request.senders = cameras.senders();
    return request;
}
