// SPDX-License-Identifier: LGPL-2.1-or-later
// VethLink: a second network namespace for simulated cameras, joined to the process's own by a veth pair.
#include "vethlink.h"

#include <unistd.h>

#include <cstdio>

namespace {

constexpr const char* kHostInterface = "vxhost0";
constexpr const char* kCameraInterface = "vxcam0";
constexpr const char* kHostReturnInterface = "vxhost1";
constexpr const char* kCameraReturnInterface = "vxcam1";
constexpr const char* kPrefix = "/16";

bool writeFile(const std::string& strPath, const char* szText)
{
    FILE* pFile = std::fopen(strPath.c_str(), "w");
    if (pFile == nullptr)
        return false;
    const bool bWritten = std::fputs(szText, pFile) >= 0;
    // Stdio buffers the text, so a value the kernel rejects may only show when fclose flushes it.
    // fclose stands first so that the file is closed even after a failed fputs.
    return std::fclose(pFile) == 0 && bWritten;
}

}

VethLink::VethLink(int nMtu, Return path, int nQueues)
    : m_nMtu(nMtu)
{
    const std::string strMtu = std::to_string(nMtu);
    const std::string strQueues = std::to_string(nQueues);
    m_bUp = holdNamespace()
        && run({"ip", "link", "add", kHostInterface, "mtu", strMtu, "numtxqueues", strQueues, "numrxqueues", strQueues, "type", "veth",
                "peer", "name", kCameraInterface, "mtu", strMtu, "numtxqueues", strQueues, "numrxqueues", strQueues, "netns",
                std::to_string(m_camera.holder())})
        && run({"ip", "addr", "add", std::string(kHostAddress) + kPrefix, "dev", kHostInterface})
        && run({"ip", "link", "set", kHostInterface, "up"})
        && runInCamera({"ip", "addr", "add", std::string(kCameraAddress) + kPrefix, "dev", kCameraInterface})
        && runInCamera({"ip", "link", "set", kCameraInterface, "up"})
        && runInCamera({"ip", "link", "set", "lo", "up"})
        && (path == Return::SameLink || addReturnLink());
}

// The host's reverse-path filter would drop packets from the camera's address that arrive on
// an interface it would not route to; it is this namespace's own setting.
bool VethLink::addReturnLink()
{
    const std::string strMtu = std::to_string(m_nMtu);
    m_bReturnLink = true;
    const bool bLinked = run({"ip", "link", "add", kHostReturnInterface, "mtu", strMtu, "type", "veth", "peer", "name",
                              kCameraReturnInterface, "mtu", strMtu, "netns", std::to_string(m_camera.holder())})
        && run({"ip", "link", "set", kHostReturnInterface, "up"})
        && runInCamera({"ip", "link", "set", kCameraReturnInterface, "up"})
        && runInCamera({"ip", "route", "add", std::string(kHostAddress) + "/32", "dev", kCameraReturnInterface});
    if (!bLinked)
        return false;
    for (const char* szInterface : {"all", "default", kHostReturnInterface}) {
        if (!writeFile(std::string("/proc/sys/net/ipv4/conf/") + szInterface + "/rp_filter", "0")) {
            m_strWhy = std::string("cannot switch off the reverse-path filter of ") + szInterface;
            return false;
        }
    }
    return true;
}

// Deleting one end deletes the pair; the camera's namespace ends with its holder.
VethLink::~VethLink()
{
    run({"ip", "link", "del", kHostInterface});
    if (m_bReturnLink)
        run({"ip", "link", "del", kHostReturnInterface});
}

bool VethLink::holdNamespace()
{
    if (!m_camera.isHeld())
        m_strWhy = "the camera's network namespace could not be made";
    return m_camera.isHeld();
}

// sysfs shows the network namespace it was mounted in, so the NAPI settings are written through
// a mount of its own in a mount namespace of its own, which goes with the shell.
bool VethLink::receiveLikeANic()
{
    const std::string strNapi = std::string("mount -t sysfs sysfs /sys && echo 200000 > /sys/class/net/") + kHostInterface
        + "/gro_flush_timeout && echo 2 > /sys/class/net/" + kHostInterface + "/napi_defer_hard_irqs";
    return run({"ethtool", "-K", kHostInterface, "gro", "on"}) && runInCamera({"ethtool", "-K", kCameraInterface, "tso", "off"})
        && run({"unshare", "--mount", "sh", "-c", strNapi});
}

std::string VethLink::addCameraAddress(int nIndex)
{
    const std::string strAddress = "169.254.7." + std::to_string(2 + nIndex);
    if (nIndex < m_nCameraAddresses)
        return strAddress;
    if (nIndex != m_nCameraAddresses || !runInCamera({"ip", "addr", "add", strAddress + kPrefix, "dev", kCameraInterface}))
        return {};
    ++m_nCameraAddresses;
    return strAddress;
}

std::string VethLink::cameraNamespace() const
{
    return m_camera.path();
}

bool VethLink::run(const std::vector<std::string>& command)
{
    return runCommand(command, m_strWhy);
}

bool VethLink::runInCamera(const std::vector<std::string>& command)
{
    return m_camera.run(command, m_strWhy);
}
