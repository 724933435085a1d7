// SPDX-License-Identifier: LGPL-2.1-or-later
// LinkCapacity: how fast a network interface carries the streams, by setting, environment or the kernel's word.
#pragma once

#include <cstdint>
#include <string>

namespace LinkCapacity {

// Where a link's capacity came from.
enum class Source : uint32_t {
    Unknown = 0,     // none: the budget leaves the link's cameras alone
    Setting = 1,     // TIS_SetLinkSpeed
    Environment = 2, // TISGRABBER_LINK_SPEED
    Kernel = 3,      // /sys/class/net/NAME/speed of a network card
};

struct Capacity {
    uint64_t nBitsPerSecond = 0;
    Source source = Source::Unknown;
};

// A setting of the host's, before the environment: an empty name sets every interface's;
// 0 Mb/s forgets the setting.
// Threads: any.
void set(const std::string& strInterface, uint64_t nMegabitsPerSecond);

// The setting for the interface, else TISGRABBER_LINK_SPEED ("1000" for every interface, or
// "eth1=1000,eth2=100" by name, in Mb/s), else the speed the kernel reports for a network
// card (a virtual interface, a bridge, veth or loopback, has none that means anything).
// Threads: any.
Capacity of(const std::string& strInterface);

// Threads: any (pure).
const char* sourceName(Source source);

}
