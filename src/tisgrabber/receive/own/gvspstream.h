// SPDX-License-Identifier: LGPL-2.1-or-later
// GvspStream: a device's stream received by the library's own GVSP receiver.
#pragma once

#include "livestream.h"
#include "packettally.h"

#include <arv.h>

#include <atomic>
#include <cstdint>
#include <memory>

class GvspReceiver;
struct GvspFrame;

// The stream channel is the library's: a UDP socket of its own on the interface that reaches
// the camera, whose port and address it writes to the camera's stream channel registers, and
// whose packets GvspReceiver writes straight into the frames. The receiver's thread is the
// receive thread; it takes any frame id at the start of a run, so a camera that numbers each
// start's frames anew loses none on a kept stream.
class GvspStream : public LiveStream {
public:
    // Null, with a line saying why, when the stream channel cannot be set up.
    // Threads: host or watch, under the grabber's operation lock.
    static std::unique_ptr<GvspStream> create(ArvCamera* pCamera, const StreamSettings& settings, const StreamSink& sink);

    // Stops the receiver, then closes the camera's stream channel.
    // Threads: never the receive thread.
    ~GvspStream() override;

    // Threads: host, never the receive thread (as LiveStream::stopReceiving).
    void stopReceiving() override;
    // Threads: watch, under the grabber's operation lock.
    uint64_t discardedPackets() const override;

private:
    GvspStream(ArvCamera* pCamera, const StreamSink& sink, uint32_t nPayload);

    // The receiver drops what it reads while paused, and takes the next frame as a run's first
    // once resumed, whatever its id.
    void onPause() override;
    void onResume() override;
    // Receive thread.
    void onFrame(const GvspFrame& frame);
    // The receiver's packet counts into the open's (foreign packets it counts there itself).
    // Receive thread, and whoever pauses or stops the receiver.
    void countPackets();

    ArvCamera* m_pCamera;
    std::unique_ptr<GvspReceiver> m_pReceiver;
    // The same receiver for its own thread: set, with release, once start() has returned, so a
    // frame that comes before finds none rather than a pointer being written.
    std::atomic<GvspReceiver*> m_pStarted {nullptr};
    // Whoever stops the receiver, one thread at a time.
    bool m_bStopped = false;
    // What of the receiver's packet counts the open's counters hold already.
    PacketTallyGrowth m_packets;
};
