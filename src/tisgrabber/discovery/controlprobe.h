// SPDX-License-Identifier: LGPL-2.1-or-later
// ControlProbe: asks a GigE Vision device, before Aravis opens it, whether another application controls it.
#pragma once

#include <string>

// Aravis's open tries twice to take control of a device another application holds, waiting out
// its 2.5 s timeout each time, and then opens it without control. One read of the control
// channel privilege register from a socket of our own tells within a fraction of a second, and
// disturbs no one: a read needs no privilege.
namespace ControlProbe {

enum class Answer {
    Free,
    // The privilege register names a holder, or the device refused the read (exclusive access).
    ControlledElsewhere,
    // No usable answer in time; Aravis's own open then decides.
    Unknown,
};

// The device's address from Aravis's last discovery list, or the name itself where it is an
// IPv4 address, else from a discovery of the library's own (up to 300 ms); empty when none.
// Threads: the opening thread (host, or inside a callback), under the grabber's operation lock; takes the library's lock for Aravis's list.
std::string addressOf(const std::string& strId);

// One READREG of the privilege register to the device's control port, with one retry.
// Threads: as addressOf.
Answer ask(const std::string& strAddress);

}
