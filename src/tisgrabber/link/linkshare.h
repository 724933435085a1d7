// SPDX-License-Identifier: LGPL-2.1-or-later
// LinkShare: the bandwidth budget's rule, how the cameras that stream through one link share it.
#pragma once

#include <cstdint>
#include <vector>

// Each camera sends a frame as a burst at its link's line rate; bursts of several cameras
// that meet in a switch overflow its buffer. The rule spreads each camera's packets with its
// stream channel packet delay so that the sum of their rates stays below the link:
//
// - a camera alone gets no delay;
// - otherwise the usable part of the link (kUsableShare of its capacity) is shared in
//   proportion to each camera's need (its frame's bits on the wire times its frame rate), so
//   where the needs fit every camera gets at least its need and its frame takes at most its
//   frame period; where they do not fit each gets the same fraction of its need;
// - a camera's delay is the time a packet takes at its share less the time it takes at the
//   link's line rate (the camera's own port is taken to run at the link's speed), in the
//   camera's timestamp ticks.
namespace LinkShare {

// What is left for the micro-bursts of packets that meet, and for the host's other traffic.
constexpr double kUsableShare = 0.9;
// Ethernet's preamble, header, frame check and inter-frame gap around each IP packet.
constexpr uint32_t kEthernetWireBytes = 38;

struct Camera {
    uint64_t nPayloadBytes = 0;
    double dFramesPerSecond = 0.0; // 0 (or no positive number): unknown, counted as the mean need of the others
    uint32_t nPacketBytes = 0;     // as the stream channel's packet size: IP and UDP headers counted
    uint64_t nTickHz = 0;          // the camera's timestamp ticks a second; 0: no delay can be set
};

struct Share {
    uint64_t nNeedBitsPerSecond = 0;
    uint64_t nShareBitsPerSecond = 0;
    uint32_t nDelayTicks = 0;
};

struct Division {
    std::vector<Share> shares; // in the order of the cameras
    uint64_t nNeedBitsPerSecond = 0; // of all of them
    bool bFits = true;
};

// Bits a frame of this camera puts on the wire: leader, payload packets, trailer.
// Threads: any.
uint64_t frameWireBits(const Camera& camera);
// Threads: any.
Division divide(uint64_t nLinkBitsPerSecond, const std::vector<Camera>& cameras);

}
