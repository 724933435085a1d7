// SPDX-License-Identifier: LGPL-2.1-or-later
// LiveStream: one stream of an open device, from creation to release, whoever receives it.
#pragma once

#include "framepath.h"
#include "streamsettings.h"

#include <arv.h>

#include <atomic>
#include <cstdint>
#include <memory>

// Kept from the first start to a format change or the close: a stop pauses it and the next start
// resumes it, so neither pays for the stream's set-up (a packet socket's ring takes some 100 ms).
// Its receive thread runs the frame path (FramePath) and the host's frame callback; a paused
// stream gives back what it receives uncounted.
class LiveStream {
public:
    // Joins the receive thread and releases the stream; never from that thread.
    // Threads: never the receive thread: host (a stale stream), watch, or a release thread.
    virtual ~LiveStream() = default;
    LiveStream(const LiveStream&) = delete;
    LiveStream& operator=(const LiveStream&) = delete;

    // Joins the receive thread without a word to the device, so no frame path runs once it
    // returns and the release that follows touches neither the sink nor a grabber; from host
    // threads one at a time, never from the receive thread.
    // Threads: host, never the receive thread.
    virtual void stopReceiving() = 0;
    // The UDP socket that shows whether the camera's packets reach the host while another
    // socket receives them (Aravis's packet socket); -1 when none does.
    // Threads: host or watch, under the grabber's operation lock.
    virtual int unreadSocket() const { return -1; }
    // Packets the receiver has set aside so far: late, or for a frame it had no buffer for.
    // Threads: watch, under the grabber's operation lock.
    virtual uint64_t discardedPackets() const { return 0; }

    // The frame size its buffers were made for.
    // Threads: any.
    uint32_t payloadBytes() const { return m_nPayload; }
    // Once the stream has completed a frame, its receive path is known to work.
    // Threads: any.
    bool hasCompletedAFrame() const { return m_bCompletedAFrame.load(std::memory_order_relaxed); }

    // With delivery closed: what the stream receives from here on is given back uncounted.
    // Threads: host, or the receive thread inside its frame callback; under the operation lock.
    void pause();
    // Before acquisition starts again: the next frame begins a new run.
    // Threads: host, or the receive thread inside its frame callback; under the operation lock.
    void resume();

protected:
    LiveStream(const StreamSink& sink, uint32_t nPayload);

    // Receive thread: false while paused; at the first frame of a resumed run, begins the run
    // (newRun, then the frame path's).
    bool takesFrames();
    // Receive thread.
    void account(const ReceivedFrame& frame);
    virtual void newRun() {}
    // Under the operation lock, as pause and resume are called.
    virtual void onPause() {}
    virtual void onResume() {}

private:
    const uint32_t m_nPayload;
    std::atomic<bool> m_bPaused {false};
    // Raised by each resume; the receive thread begins a run when it sees a new one.
    std::atomic<uint32_t> m_nRun {0};
    std::atomic<bool> m_bCompletedAFrame {false};
    // Receive thread only.
    uint32_t m_nRunSeen = 0;

protected:
    // Receive thread only.
    FramePath m_path;
};
