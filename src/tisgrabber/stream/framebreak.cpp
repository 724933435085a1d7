// SPDX-License-Identifier: LGPL-2.1-or-later
// FrameBreak: why a frame that the camera sent reached the host broken, as its receiver and the frame path tell.
#include "framebreak.h"

#include "streamcounters.h"

void countBreak(FrameBreak why, StreamCounters& counters)
{
    switch (why) {
    case FrameBreak::None: return;
    case FrameBreak::MissingPackets: counters.nFramesMissingPackets.fetch_add(1, std::memory_order_relaxed); return;
    case FrameBreak::SpoiltPackets: counters.nFramesSpoiltPackets.fetch_add(1, std::memory_order_relaxed); return;
    case FrameBreak::UnlikeLeader: counters.nFramesUnlikeLeader.fetch_add(1, std::memory_order_relaxed); return;
    }
}
