// SPDX-License-Identifier: LGPL-2.1-or-later
// SwitchedLink: simulated cameras in network namespaces of their own behind a bridge that plays a switch, its port to the host shaped like a switch port with a small buffer.
#include "switchedlink.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kHostInterface = "vxsw0";
constexpr const char* kHostPort = "swhost";
constexpr const char* kBridge = "swbridge";
constexpr const char* kCameraInterface = "eth0";
constexpr const char* kPrefix = "/16";

}

SwitchedLink::SwitchedLink(int nCameras, const Shape& shape)
    : m_shape(shape)
{
    if (!m_switch.isHeld()) {
        m_strWhy = "the switch's network namespace could not be made";
        return;
    }
    const std::string strSwitch = std::to_string(m_switch.holder());
    m_bUp = runCommand({"ip", "link", "add", kHostInterface, "mtu", std::to_string(shape.nHostMtu), "type", "veth", "peer", "name",
                        kHostPort, "mtu", std::to_string(shape.nPortMtu), "netns", strSwitch},
                       m_strWhy)
        && runCommand({"ip", "addr", "add", std::string(kHostAddress) + kPrefix, "dev", kHostInterface}, m_strWhy)
        && runCommand({"ip", "link", "set", kHostInterface, "up"}, m_strWhy)
        && m_switch.run({"ip", "link", "add", kBridge, "type", "bridge"}, m_strWhy)
        && m_switch.run({"ip", "link", "set", kHostPort, "master", kBridge}, m_strWhy)
        && m_switch.run({"ip", "link", "set", kHostPort, "up"}, m_strWhy)
        && m_switch.run({"ip", "link", "set", kBridge, "up"}, m_strWhy);
    if (m_bUp && shape.nMegabitsPerSecond > 0)
        m_bUp = m_switch.run({"tc", "qdisc", "add", "dev", kHostPort, "root", "tbf", "rate", std::to_string(shape.nMegabitsPerSecond) + "mbit",
                              "burst", std::to_string(shape.nBurstBytes), "limit", std::to_string(shape.nBufferBytes)},
                             m_strWhy);
    for (int i = 0; m_bUp && i < nCameras; ++i)
        m_bUp = addCamera(i);
}

// The host's end goes with the switch's namespace; the cameras' ends with theirs.
SwitchedLink::~SwitchedLink()
{
    std::string strWhy;
    runCommand({"ip", "link", "del", kHostInterface}, strWhy);
}

bool SwitchedLink::addCamera(int nIndex)
{
    auto pCamera = std::make_unique<HeldNamespace>();
    if (!pCamera->isHeld()) {
        m_strWhy = "a camera's network namespace could not be made";
        return false;
    }
    const std::string strPort = "swcam" + std::to_string(nIndex);
    const std::string strMtu = std::to_string(m_shape.nCameraMtu);
    const bool bUp = m_switch.run({"ip", "link", "add", strPort, "mtu", strMtu, "type", "veth", "peer", "name", kCameraInterface, "mtu",
                                   strMtu, "netns", std::to_string(pCamera->holder())},
                                  m_strWhy)
        && m_switch.run({"ip", "link", "set", strPort, "master", kBridge}, m_strWhy)
        && m_switch.run({"ip", "link", "set", strPort, "up"}, m_strWhy)
        && pCamera->run({"ip", "addr", "add", cameraAddress(nIndex) + kPrefix, "dev", kCameraInterface}, m_strWhy)
        && pCamera->run({"ip", "link", "set", kCameraInterface, "up"}, m_strWhy)
        && pCamera->run({"ip", "link", "set", "lo", "up"}, m_strWhy);
    m_cameras.push_back(std::move(pCamera));
    return bUp;
}

std::string SwitchedLink::cameraAddress(int nIndex)
{
    return "169.254.8." + std::to_string(2 + nIndex);
}

std::string SwitchedLink::cameraNamespace(int nIndex) const
{
    return nIndex >= 0 && static_cast<size_t>(nIndex) < m_cameras.size() ? m_cameras[static_cast<size_t>(nIndex)]->path() : std::string();
}

uint64_t SwitchedLink::droppedAtHostPort() const
{
    // Our own command line, nothing from outside in it.
    const std::string strCommand = "nsenter --net=" + m_switch.path() + " tc -s qdisc show dev " + kHostPort;
    FILE* pPipe = popen(strCommand.c_str(), "r");
    if (pPipe == nullptr)
        return 0;
    char szLine[512];
    uint64_t nDropped = 0;
    while (std::fgets(szLine, sizeof szLine, pPipe) != nullptr) {
        const char* pDropped = std::strstr(szLine, "(dropped ");
        if (pDropped != nullptr)
            nDropped += std::strtoull(pDropped + 9, nullptr, 10);
    }
    pclose(pPipe);
    return nDropped;
}
