// SPDX-License-Identifier: LGPL-2.1-or-later
// PacketSizeSearch: the largest stream packet that passes from the camera to the host, found with the camera's test packets.
#pragma once

#include <arv.h>

#include <cstdint>
#include <functional>

// A switch or a link on the way may carry less than the host's interface: jumbo packets that
// the host's MTU allows are then dropped on the way, and no frame arrives whole. A GigE Vision
// camera fires one test packet of its stream packet size when asked (the "fire test packet"
// bit of its packet size register), with the IP header's do-not-fragment flag where asked, so
// the host can try sizes and take the largest that arrives.
namespace PacketSizeSearch {

// IP's smallest datagram that every link carries.
constexpr uint32_t kSmallest = 576;

// Whether a test packet of this size (IP and UDP headers counted) reached the host.
using Probe = std::function<bool(uint32_t nSize)>;

// The largest of nSmallest + k x nIncrement up to nLargest that passes, by binary search: one
// probe where nLargest passes, 0 where not even nSmallest does (no test packet arrives at
// all). Assumes that a size passes where a larger one does.
// Threads: any.
uint32_t largestPassing(uint32_t nSmallest, uint32_t nLargest, uint32_t nIncrement, const Probe& probe);

// Whether the camera's description offers test packets.
// Threads: host or inside a callback, under the grabber's operation lock (open).
bool offered(ArvCamera* pCamera);

// Fires the camera's test packets with do-not-fragment at sizes from the camera's grid
// (nMin + k x nIncrement) between kSmallest and nLargest, to a socket of the search's own on
// the interface that reaches the camera; leaves the packet size register's flags and the
// stream channel's destination as found. 0 when no test packet arrived. Each size that does
// not pass waits kProbeWait; the whole search stays within a few hundred milliseconds.
// Threads: as offered().
uint32_t find(ArvCamera* pCamera, uint32_t nMin, uint32_t nLargest, uint32_t nIncrement);

}
