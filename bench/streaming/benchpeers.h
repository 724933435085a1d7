// The peers the bench compares, in each round's order, and which of them runs which case.
#pragma once

#include "imagecase.h"

#include <string>

// module-udp and gstreamer-udp run in a process without CAP_NET_RAW, which cannot open a
// packet socket, as a host without that capability does.
inline const char* const kPeers[] = {"aravis-udp", "aravis-packet", "gstreamer-udp", "gstreamer", "module-udp", "module"};
// The peers under callgrind: the plain loop and the module on each receive path.
inline const char* const kInstrumentedPeers[] = {"aravis-udp", "module-udp", "aravis-packet", "module"};

// GStreamer on Aravis's default UDP buffer delivered one frame in ten of 640 x 480 and none
// larger, and its stop then took up to 40 s a round.
bool runsCase(const std::string& strPeer, const ImageCase& image);
