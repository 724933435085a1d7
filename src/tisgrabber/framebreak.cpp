// FrameBreak: why a frame that the camera sent reached the host broken, as its receiver and the frame path tell.
#include "framebreak.h"

#include "streamcounters.h"

// A spoilt packet is the telling cause where a frame also lacks some.
FrameBreak breakOf(const GvspFrame& frame)
{
    if (frame.bComplete)
        return FrameBreak::None;
    return frame.bSpoilt ? FrameBreak::SpoiltPackets : FrameBreak::MissingPackets;
}

// Aravis gives a frame up as timed out when its packets stop coming.
FrameBreak breakOf(ArvBufferStatus status)
{
    switch (status) {
    case ARV_BUFFER_STATUS_SUCCESS: return FrameBreak::None;
    case ARV_BUFFER_STATUS_WRONG_PACKET_ID:
    case ARV_BUFFER_STATUS_SIZE_MISMATCH: return FrameBreak::SpoiltPackets;
    default: return FrameBreak::MissingPackets;
    }
}

void countBreak(FrameBreak why, StreamCounters& counters)
{
    switch (why) {
    case FrameBreak::None: return;
    case FrameBreak::MissingPackets: counters.nFramesMissingPackets.fetch_add(1, std::memory_order_relaxed); return;
    case FrameBreak::SpoiltPackets: counters.nFramesSpoiltPackets.fetch_add(1, std::memory_order_relaxed); return;
    case FrameBreak::UnlikeLeader: counters.nFramesUnlikeLeader.fetch_add(1, std::memory_order_relaxed); return;
    }
}
