// SPDX-License-Identifier: LGPL-2.1-or-later
// VethLink: a second network namespace for simulated cameras, joined to the process's own by a veth pair.
#pragma once

#include "heldnamespace.h"

#include <string>
#include <vector>

#include <sys/types.h>

// An Ethernet-like link for the stream: unlike loopback it has an MTU, a real receive path
// through the network stack and a peer in another namespace. Both ends carry link-local
// addresses of 169.254.0.0/16 and the namespaces have no other route, so nothing leaves them.
// Made from inside the process's own private network namespace; the camera's namespace is
// held by a child process and goes with it.
class VethLink {
public:
    static constexpr const char* kHostAddress = "169.254.7.1";
    static constexpr const char* kCameraAddress = "169.254.7.2";

    // Asymmetric: the camera's packets come back over a second veth pair whose host end has
    // no address, as on a host with two interfaces into one camera network. The host still
    // takes them (its address is its own on any interface), but a packet socket bound to
    // the interface that carries the address sees none of them.
    enum class Return { SameLink, SecondLink };

    // nQueues: receive and transmit queues of each end, each receive queue with a NAPI of its
    // own, as a NIC's; the camera's flows spread over them by their hash.
    explicit VethLink(int nMtu, Return path = Return::SameLink, int nQueues = 1);
    ~VethLink();
    VethLink(const VethLink&) = delete;
    VethLink& operator=(const VethLink&) = delete;

    // False, with the reason, when the link could not be made.
    bool isUp() const { return m_bUp; }
    const std::string& why() const { return m_strWhy; }
    // The link-local address of the camera's end for camera nIndex, 169.254.7.(2 + nIndex),
    // added when it is the next one; index 0 is kCameraAddress itself. Empty on failure.
    std::string addCameraAddress(int nIndex);
    // Sets the link up to receive as a real NIC does: NAPI with GRO on the host's end, its
    // polls batched (gro_flush_timeout 200 us, napi_defer_hard_irqs 2), TSO off on the camera's
    // end, so that trains of the camera's datagrams reach the host's sockets. False, with the
    // reason, where it cannot (ethtool missing, or the kernel refuses).
    bool receiveLikeANic();
    // The camera side's namespace, as nsenter --net= takes it.
    std::string cameraNamespace() const;
    int mtu() const { return m_nMtu; }

private:
    bool holdNamespace();
    bool addReturnLink();
    bool run(const std::vector<std::string>& command);
    bool runInCamera(const std::vector<std::string>& command);

    int m_nMtu;
    HeldNamespace m_camera;
    bool m_bUp = false;
    bool m_bReturnLink = false;
    int m_nCameraAddresses = 1;
    std::string m_strWhy;
};
