// CameraFrameFilter: tells which finished Aravis buffers of a run stand for frames of the camera's.
#pragma once

#include <arv.h>

#include <chrono>
#include <optional>

// Two kinds of buffer stand for no frame of the camera's. With several streams in a process,
// Aravis gives back buffers that no packet reached (frame id 0, nothing received). And its packet
// socket takes every packet of the interface until its filter is attached, so a run on it starts
// with failed buffers built from other streams' packets, some under another camera's frame id;
// such an id would anchor the run's numbering where the camera's own ids lie behind it, and no
// frame would reach the host until they caught up. So on the packet socket a run starts with its
// first complete frame, or once the start has had time to pass without one: a stream that never
// completes a frame is still counted.
class CameraFrameFilter {
public:
    explicit CameraFrameFilter(bool bPacketSocket);

    // Stream thread. False for a buffer to give back uncounted.
    bool standsForAFrame(ArvBuffer* pBuffer);

private:
    bool startHasPassed();

    bool m_bStarting;
    std::optional<std::chrono::steady_clock::time_point> m_firstFailure;
};
