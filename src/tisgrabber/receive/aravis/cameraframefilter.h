// SPDX-License-Identifier: LGPL-2.1-or-later
// CameraFrameFilter: tells which finished Aravis buffers of a run stand for frames of the camera's.
#pragma once

#include <arv.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// Two kinds of buffer stand for no frame of the camera's. With several streams in a process,
// Aravis gives back buffers that no packet reached (frame id 0, nothing received). And its packet
// socket takes every packet of the interface until its filter is attached, so a run on it starts
// with failed buffers built from other streams' packets, some under another camera's frame id;
// such an id would anchor the run's numbering where the camera's own ids lie behind it, and no
// frame would reach the host until they caught up. So on the packet socket a run starts with its
// first complete frame, or once the start has had time to pass without one: a stream that never
// completes a frame is still counted.
//
// The failed buffers before that first complete frame are held back, by id, not dropped: the
// camera's frames broken at the start are among them. Once the first complete frame shows where
// the camera's ids lie, those whose ids lie just before it are the camera's.
class CameraFrameFilter {
public:
    // The camera's frames before the run's first complete one, to be counted before it.
    struct HeldStart {
        uint64_t nFirstId = 0;         // the run's first frame: a start for the numbering
        std::vector<uint64_t> frameIds; // failed buffers that stand for frames from there on, in order
    };

    // Threads: the stream thread that owns it, or its creator before the thread starts.
    explicit CameraFrameFilter(bool bPacketSocket);

    // Stream thread. False for a buffer to give back uncounted (for now: see takeHeldStart).
    // Threads: stream (each of the members below).
    bool standsForAFrame(ArvBuffer* pBuffer);
    // The same, from what the buffer tells: its status, frame id and the bytes it received.
    // Threads: stream.
    bool standsForAFrame(ArvBufferStatus status, uint64_t nFrameId, size_t nReceived);

    // Stream thread: true once standsForAFrame has let the run's first complete frame through
    // after failed buffers, until takeHeldStart.
    // Threads: stream.
    bool holdsStart() const { return m_bHoldsStart; }
    // Stream thread, once, when holdsStart: the held buffers that are the camera's. The id of
    // the first packet the camera sent the stream, where known, tells where its run begins;
    // without it, the held ids just before the first complete frame's do. Buffers without an
    // id are the camera's only as long as there are ids in the run that no buffer came for.
    // Threads: stream.
    HeldStart takeHeldStart(std::optional<uint64_t> firstPacketId);

private:
    bool startHasPassed();
    void hold(uint64_t nFrameId);
    uint64_t runStartFor(std::optional<uint64_t> firstPacketId) const;

    bool m_bStarting;
    bool m_bHoldsStart = false;
    std::optional<std::chrono::steady_clock::time_point> m_firstFailure;
    // The failed buffers' frame ids in order of arrival, the first kMaxHeld of them; and how
    // many failed buffers there were in all.
    std::vector<uint64_t> m_heldIds;
    uint64_t m_nHeld = 0;
    uint64_t m_nFirstCompleteId = 0;
};
