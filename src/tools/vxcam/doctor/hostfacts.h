// SPDX-License-Identifier: LGPL-2.1-or-later
// HostFacts: the host's settings that decide whether a camera's stream arrives: its IPv4 interfaces, sysctls and capabilities.
#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

#include <cstdint>

struct HostInterface {
    QString strName;
    uint32_t nAddress = 0; // host order
    int nPrefix = 0;       // bits of the subnet mask
    int nMtu = 0;
    int nSpeedMbps = -1;   // as ethtool tells it; -1 where the link tells none
    // The capacity the grabber library's bandwidth budget takes for the link (TIS_GetLinkSpeed:
    // its setting, TISGRABBER_LINK_SPEED, a network card's speed); 0 where it knows none.
    uint64_t nLinkMbps = 0;
    QString strLinkSource; // where nLinkMbps came from, in words
    int nRpFilter = 0;     // effective: the larger of the interface's and "all"'s
    int nRpFilterOwn = 0;
    int nRpFilterAll = 0;
    int nGro = -1;         // 1 on, 0 off, -1 unknown
    bool bLoopback = false;

    bool holds(uint32_t nOther) const;
};

struct HostFacts {
    QList<HostInterface> interfaces;
    uint64_t nRmemMax = 0;
    bool bNetAdmin = false; // CAP_NET_ADMIN: SO_RCVBUFFORCE past rmem_max
    bool bNetRaw = false;   // CAP_NET_RAW: Aravis's packet socket
    int nLocalPortFirst = 32768; // ip_local_port_range: where the stream's port is chosen
    int nLocalPortLast = 60999;
    QString strReceiver; // TISGRABBER_RECEIVER, as set

    // Read from the kernel (getifaddrs, /proc, interface and ethtool ioctls). Threads: any.
    static HostFacts read();
    // The interface the kernel routes the address through, or -1.
    int routeTo(uint32_t nAddress) const;
    // The interface whose subnet holds the address, or -1.
    int subnetOf(uint32_t nAddress) const;
};

QString addressText(uint32_t nAddress);
