// LiveStream: one run of a device's stream, from creation to release, and its frame path.
#pragma once

#include "cameraframefilter.h"
#include "framenumber.h"
#include "streamsettings.h"
#include "tisgrabber.h"

#include <arv.h>

#include <atomic>
#include <memory>

class DeliveryGate;
class DescriptionSlot;
class StreamSource;
struct FrameCallback;
struct StreamCounters;

// Where the stream thread hands what it learns; all of it outlives the stream.
struct StreamSink {
    HGRABBER hGrabber = nullptr;
    DeliveryGate* pGate = nullptr;
    StreamCounters* pCounters = nullptr;
    DescriptionSlot* pDescription = nullptr;
};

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
    // Packets Aravis's thread has set aside so far: late, or for a frame it had no buffer for.
    // Threads: watch, under the grabber's operation lock.
    uint64_t discardedPackets() const;

    // Joins the stream thread without a word to the device, so no frame path runs once it
    // returns and the release that follows touches neither the sink nor a grabber; from host
    // threads one at a time, never from the stream thread.
    // Threads: host, never the stream thread.
    void stopReceiving();

private:
    LiveStream(ArvCamera* pCamera, const StreamSink& sink, bool bPacketSocket);

    // Stream thread.
    static void onStreamEvent(void* pUserData, ArvStreamCallbackType type, ArvBuffer* pBuffer);
    // Stream thread: counts, numbers and delivers each finished buffer waiting, then gives it back.
    void onBufferDone();
    // Stream thread, the steps of onBufferDone.
    void account(ArvBuffer* pBuffer, ArvBufferStatus status);
    void accountHeldStart();
    bool countStep(const FrameNumbering::Step& step);
    bool holdsItsImage(ArvBuffer* pBuffer, size_t nReceived);
    void describeOnce(ArvBuffer* pBuffer);
    void deliver(const FrameCallback& callback, uint8_t* pData, uint32_t nNumber);

    ArvCamera* m_pCamera;
    StreamSink m_sink;
    // Set once after creation, before acquisition starts; read by the stream thread.
    std::atomic<ArvStream*> m_pStream {nullptr};
    // Cleared once the stream thread was stopped for good; the thread that the teardown
    // restarts, and joins again, never reaches the frame path or the sink.
    std::atomic<bool> m_bReceiving {true};
    // Stream thread only.
    CameraFrameFilter m_filter;
    FrameNumbering m_numbering;
    bool m_bDescribed = false;
    // Frames held back for the image they lack are told once a run, not once a frame.
    bool m_bWarnedShort = false;
    bool m_bThrowReported = false;
    // Keeps the stream to the camera's packets; stopped before the stream is released.
    std::unique_ptr<StreamSource> m_pSource;
};
