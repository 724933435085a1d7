// SPDX-License-Identifier: LGPL-2.1-or-later
// AravisStream: a device's stream received by Aravis, on its packet socket or its UDP socket.
#pragma once

#include "cameraframefilter.h"
#include "livestream.h"
#include "sourceport.h"
#include "packettally.h"
#include "tisgrabber.h"

#include <arv.h>

#include <atomic>
#include <memory>

class StreamSource;

// Aravis's stream thread is the receive thread: it finishes each buffer, and the frame path runs
// on it. Limit: Aravis keeps the last frame id of a stream and drops ids up to 100 behind it as
// late, so a kept stream loses the first frames of a camera that numbers each start's frames
// anew, after a run of fewer than 100 frames (the library's own receiver does not).
class AravisStream : public LiveStream {
public:
    // Creates the stream with its buffers; acquisition is the caller's to start. Null on failure.
    // Threads: host or watch, under the grabber's operation lock.
    static std::unique_ptr<AravisStream> create(ArvCamera* pCamera, const StreamSettings& settings, const StreamSink& sink);

    // Joins the stream thread, so no frame path runs once it returns; never from that thread.
    // After a device loss this waits out one register timeout inside Aravis (see
    // Releaser).
    // Threads: never the stream thread: host (a stale stream), watch, or a release thread.
    ~AravisStream() override;

    // Threads: host or watch, under the grabber's operation lock.
    int unreadSocket() const override;
    // Threads: watch, under the grabber's operation lock.
    uint64_t discardedPackets() const override;

    // Joins the stream thread without a word to the device, so no frame path runs once it
    // returns and the release that follows touches neither the sink nor a grabber; from host
    // threads one at a time, never from the stream thread.
    // Threads: host, never the stream thread.
    void stopReceiving() override;

private:
    // Threads: any.
    ArvStream* stream() const { return m_pStream.load(std::memory_order_acquire); }

    AravisStream(ArvCamera* pCamera, const StreamSink& sink, bool bPacketSocket, uint32_t nPayload);

    // Stream thread.
    static void onStreamEvent(void* pUserData, ArvStreamCallbackType type, ArvBuffer* pBuffer);
    // Stream thread: counts, numbers and delivers each finished buffer waiting, then gives it back.
    void onBufferDone();
    // Under the operation lock, from the host or inside the frame callback: the run takes the
    // camera's source port anew.
    void onResume() override;
    // Stream thread, the steps of onBufferDone.
    void newRun() override;
    void account(ArvBuffer* pBuffer);
    void accountHeldStart();

    ArvCamera* m_pCamera;
    const bool m_bPacketSocket;
    // Set once after creation, before acquisition starts; read by the stream thread.
    std::atomic<ArvStream*> m_pStream {nullptr};
    // Aravis's own descriptor of the stream's UDP socket, found as the stream was made, before
    // any copy of it (the packet socket's watch keeps one, bound to the same port, and closes
    // it when it likes); set before m_pStream, read after it. -1 when none was found.
    int m_fdStream = -1;
    // Cleared once the stream thread was stopped for good; the thread that the teardown
    // restarts, and joins again, never reaches the frame path or the sink.
    std::atomic<bool> m_bReceiving {true};
    PacketTallyGrowth m_packets;
    // Stream thread only.
    CameraFrameFilter m_filter;
    // When a buffer of the camera's packets last came: the stream thread notes, the source reads.
    SourcePort::Change::Heard m_heard;
    // Keeps the stream to the camera's packets; stopped before the stream is released.
    std::unique_ptr<StreamSource> m_pSource;
};
