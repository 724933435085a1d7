// SPDX-License-Identifier: LGPL-2.1-or-later
// VethCameras: simulated cameras behind a veth link of the test's own, each in a process, for the tests of a link with an MTU and a speed.
#pragma once

#include "fakecameraprocess.h"
#include "vethlink.h"

#include <QtCore/QString>

#include <memory>
#include <string>
#include <vector>

// The host's end of the link is VethLink's (vxhost0, 169.254.7.1); camera i serves on
// 169.254.7.(2 + i) as Aravis-Fake-SERIALi in the link's other namespace. Options are
// vxfakecam's further words ("test-packets").
class VethCameras {
public:
    static constexpr const char* kHostInterface = "vxhost0";

    VethCameras(int nCameras, const std::string& strSerial, const std::vector<std::string>& options = {}, int nMtu = 1500);

    // False, with the reason, when the link or a camera did not come up.
    bool isUp() const { return m_strWhy.empty(); }
    const std::string& why() const { return m_strWhy; }
    QString deviceName(int nIndex) const { return QString::fromStdString(m_cameras.at(static_cast<size_t>(nIndex))->name()); }

private:
    std::unique_ptr<VethLink> m_pLink;
    std::vector<std::unique_ptr<FakeCameraProcess>> m_cameras;
    std::string m_strWhy;
};
