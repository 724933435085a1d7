// SPDX-License-Identifier: LGPL-2.1-or-later
// The peers the bench compares, in each round's order, and which of them runs which case.
#pragma once

#include "imagecase.h"

#include <string>
#include <vector>

// module-udp and gstreamer-udp run in a process without CAP_NET_RAW, which cannot open a
// packet socket, as a host without that capability does. The module peers ask the library for
// a receiver through TISGRABBER_RECEIVER: module-packet and module-udp for Aravis's packet and
// UDP socket, module for the library's default.
inline const char* const kPeers[] = {"aravis-udp", "aravis-packet", "gstreamer-udp", "gstreamer", "module-udp", "module-packet", "module"};
// The peers of the stop and trigger runs: GStreamer neither stops a camera alone nor sends
// single triggers.
inline const char* const kIdlePeers[] = {"aravis-udp", "aravis-packet", "module-udp", "module-packet", "module"};
// The peers under callgrind: the plain loop and the module on each receive path.
inline const char* const kInstrumentedPeers[] = {"aravis-udp", "module-udp", "aravis-packet", "module-packet", "module"};
// The module peers, each beside the plain loop on Aravis's receive path it asks for; the
// library's default receiver compares with the plain packet-socket loop.
struct ModulePeer {
    const char* szModule;
    const char* szPlain;
};
inline const ModulePeer kModulePeers[] = {{"module-udp", "aravis-udp"}, {"module-packet", "aravis-packet"}, {"module", "aravis-packet"}};

// GStreamer on Aravis's default UDP buffer delivered one frame in ten of 640 x 480 and none
// larger, and its stop then took up to 40 s a round.
bool runsCase(const std::string& strPeer, const ImageCase& image);
// Whether --peers chose the peer; an empty choice is every peer.
bool isChosen(const std::vector<std::string>& chosen, const std::string& strPeer);
