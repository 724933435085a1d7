// SPDX-License-Identifier: LGPL-2.1-or-later
// SwitchedLink: simulated cameras in network namespaces of their own behind a bridge that plays a switch, its port to the host shaped like a switch port with a small buffer.
#pragma once

#include "heldnamespace.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Each camera's namespace has one veth link into the switch's namespace, where a bridge joins
// them and the host's link. The switch's port to the host sends at most the port's rate, as a
// token bucket (tc's tbf) whose queue holds a small buffer: what comes faster than the port
// sends and overflows the buffer is dropped, as a switch drops the bursts of several cameras
// that meet at one port. The port's MTU may be below the host's and the cameras': a bridge
// drops the frames that do not fit the port it sends them out of. Link-local addresses of
// 169.254.8.0/16 and no route out, so nothing leaves the namespaces.
class SwitchedLink {
public:
    static constexpr const char* kHostAddress = "169.254.8.1";

    struct Shape {
        int nHostMtu = 1500;   // the host's interface
        int nPortMtu = 1500;   // the switch's port to the host
        int nCameraMtu = 1500; // the cameras' interfaces and the switch's ports to them
        uint64_t nMegabitsPerSecond = 0; // the port to the host; 0 leaves it unshaped
        uint32_t nBufferBytes = 96 * 1024; // what the port queues before it drops
        uint32_t nBurstBytes = 16 * 1024;  // what the port sends at once after a pause
    };

    SwitchedLink(int nCameras, const Shape& shape);
    ~SwitchedLink();
    SwitchedLink(const SwitchedLink&) = delete;
    SwitchedLink& operator=(const SwitchedLink&) = delete;

    // False, with the reason, when the network could not be made.
    bool isUp() const { return m_bUp; }
    const std::string& why() const { return m_strWhy; }
    // 169.254.8.(2 + nIndex), on its own namespace's interface.
    static std::string cameraAddress(int nIndex);
    std::string cameraNamespace(int nIndex) const;
    // Packets the port to the host dropped since the network was made (the queue's drops).
    uint64_t droppedAtHostPort() const;

private:
    bool addCamera(int nIndex);

    Shape m_shape;
    HeldNamespace m_switch;
    std::vector<std::unique_ptr<HeldNamespace>> m_cameras;
    bool m_bUp = false;
    std::string m_strWhy;
};
