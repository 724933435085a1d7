// LiveStream: one run of a device's stream, from creation to release, and its frame path.
#pragma once

#include "cameraframefilter.h"
#include "framepath.h"
#include "streamsettings.h"
#include "tisgrabber.h"

#include <arv.h>

#include <atomic>
#include <memory>

class StreamSource;

// Kept from the first start to a format change or the close: a stop pauses it and the next start
// resumes it, so neither pays for the stream's set-up (a packet socket's ring takes some 100 ms).
class LiveStream {
public:
    // Creates the stream with its buffers; acquisition is the caller's to start. Null on failure.
    // Threads: host or watch, under the grabber's operation lock.
    static std::unique_ptr<LiveStream> create(ArvCamera* pCamera, const StreamSettings& settings, const StreamSink& sink);

    // Joins the stream thread, so no frame path runs once it returns; never from that thread.
    // After a device loss this waits out one register timeout inside Aravis (see
    // Releaser).
    // Threads: never the stream thread: host (a stale stream), watch, or a release thread.
    ~LiveStream();
    LiveStream(const LiveStream&) = delete;
    LiveStream& operator=(const LiveStream&) = delete;

    // Threads: any.
    ArvStream* stream() const { return m_pStream.load(std::memory_order_acquire); }
    // The frame size its buffers were made for.
    // Threads: any.
    uint32_t payloadBytes() const { return m_nPayload; }
    // Once the stream has completed a frame, its receive path is known to work.
    // Threads: any.
    bool hasCompletedAFrame() const { return m_bCompletedAFrame.load(std::memory_order_relaxed); }
    // Packets Aravis's thread has set aside so far: late, or for a frame it had no buffer for.
    // Threads: watch, under the grabber's operation lock.
    uint64_t discardedPackets() const;

    // Joins the stream thread without a word to the device, so no frame path runs once it
    // returns and the release that follows touches neither the sink nor a grabber; from host
    // threads one at a time, never from the stream thread.
    // Threads: host, never the stream thread.
    void stopReceiving();

    // With delivery closed: what the stream receives from here on is given back uncounted.
    // Threads: host, or the stream thread inside its frame callback; under the operation lock.
    void pause();
    // Before acquisition starts again: the next frame begins a new run.
    // Threads: host, or the stream thread inside its frame callback; under the operation lock.
    void resume();

private:
    LiveStream(ArvCamera* pCamera, const StreamSink& sink, bool bPacketSocket, uint32_t nPayload);

    // Stream thread.
    static void onStreamEvent(void* pUserData, ArvStreamCallbackType type, ArvBuffer* pBuffer);
    // Stream thread: counts, numbers and delivers each finished buffer waiting, then gives it back.
    void onBufferDone();
    // Stream thread, the steps of onBufferDone.
    void beginRunIfResumed();
    void account(ArvBuffer* pBuffer);
    void accountHeldStart();

    ArvCamera* m_pCamera;
    const uint32_t m_nPayload;
    // Set once after creation, before acquisition starts; read by the stream thread.
    std::atomic<ArvStream*> m_pStream {nullptr};
    // Cleared once the stream thread was stopped for good; the thread that the teardown
    // restarts, and joins again, never reaches the frame path or the sink.
    std::atomic<bool> m_bReceiving {true};
    std::atomic<bool> m_bPaused {false};
    // Raised by each resume; the stream thread begins a run when it sees a new one.
    std::atomic<uint32_t> m_nRun {0};
    std::atomic<bool> m_bCompletedAFrame {false};
    // Stream thread only.
    uint32_t m_nRunSeen = 0;
    CameraFrameFilter m_filter;
    FramePath m_path;
    // Keeps the stream to the camera's packets; stopped before the stream is released.
    std::unique_ptr<StreamSource> m_pSource;
};
