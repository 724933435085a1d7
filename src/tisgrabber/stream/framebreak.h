// SPDX-License-Identifier: LGPL-2.1-or-later
// FrameBreak: why a frame that the camera sent reached the host broken, as its receiver and the frame path tell.
#pragma once

struct StreamCounters;

enum class FrameBreak {
    None,
    MissingPackets, // packets never came, after any resend: the link, the socket or the camera lost them
    SpoiltPackets,  // a packet came that does not fit the frame: cut short, outside the frame, unreadable
    UnlikeLeader,   // every packet came, but the data does not hold the image the leader claims
};

// Adds the frame to the open's count of its reason.
// Threads: stream (the counters are atomics).
void countBreak(FrameBreak why, StreamCounters& counters);
