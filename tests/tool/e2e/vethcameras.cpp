// SPDX-License-Identifier: LGPL-2.1-or-later
// VethCameras: the link first, then each camera on an address of its own behind it.
#include "vethcameras.h"

VethCameras::VethCameras(int nCameras, const std::string& strSerial, const std::vector<std::string>& options, int nMtu)
    : m_pLink(std::make_unique<VethLink>(nMtu))
{
    if (!m_pLink->isUp()) {
        m_strWhy = "veth link: " + m_pLink->why();
        return;
    }
    for (int i = 0; i < nCameras; ++i) {
        const std::string strAddress = m_pLink->addCameraAddress(i);
        if (strAddress.empty()) {
            m_strWhy = "no address for camera " + std::to_string(i) + ": " + m_pLink->why();
            return;
        }
        m_cameras.push_back(std::make_unique<FakeCameraProcess>(strAddress, strSerial + std::to_string(i + 1),
                                                                FakeCameraProcess::Pace::Normal, m_pLink->cameraNamespace(),
                                                                FakeCameraProcess::Stream::Aravis, options));
        if (!m_cameras.back()->isReady()) {
            m_strWhy = "camera " + std::to_string(i) + ": " + m_cameras.back()->why();
            return;
        }
    }
}
