// SPDX-License-Identifier: LGPL-2.1-or-later
// PacketSocketWatch: notices a packet socket that delivers no frame while the camera's packets reach the stream.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

struct StreamCounters;

// A packet socket can open and still see nothing of the camera's traffic (bound to another
// interface than the packets arrive on, a ring the kernel refused); the UDP socket, which
// nobody reads then, still fills. Or it sees the camera's packets and Aravis discards them:
// until its filter is on, the packet socket takes every stream on the interface, and a frame
// id of another camera's that lies up to 100 ahead of this camera's makes Aravis drop this
// camera's frames as late until its own ids pass it. Runs on a thread of its own from the
// start of acquisition until the stream's first complete frame, or until the fallback it calls.
class PacketSocketWatch {
public:
    // How long the stream may take for its first frame once packets reach the UDP port,
    // while Aravis discards none of them. A broken packet socket costs this once per open.
    static constexpr int kFirstFrameTimeoutMs = 3000;
    // How long after the camera's first packet Aravis may still be working through what the
    // socket took before its filter; packets it discards after that are the camera's.
    static constexpr int kSettleMs = 100;
    // Aravis drops at most 100 frames as late: a camera that sends them within this time is
    // better off waiting them out than with a fresh stream, which costs its set-up: 40 ms for a
    // lone stream on the loopback, up to 170 ms for the ring alone beside seven others.
    static constexpr int kLateForLongMs = 300;
    // Fresh streams tried on the packet socket before the timeout above decides: a fresh
    // stream opens while the other streams still send, and can take their ids again.
    static constexpr int kFreshStreams = 2;

    struct Actions {
        // Packets the current stream's Aravis thread has discarded so far.
        std::function<uint64_t()> discardedPackets;
        // Releases the stream and starts a new one on the packet socket; a copy of its UDP
        // socket, the watch's to close, or -1 when there is none to watch.
        std::function<int()> restartFresh;
        // Releases the stream and starts a new one on the UDP socket.
        std::function<void()> fallBack;
    };

    // Threads: any.
    PacketSocketWatch();
    // Threads: never the watch thread.
    ~PacketSocketWatch();
    PacketSocketWatch(const PacketSocketWatch&) = delete;
    PacketSocketWatch& operator=(const PacketSocketWatch&) = delete;

    // Watches the stream's UDP socket and its counters, which it holds on to (a copy of the
    // socket, a share of the counters) until it ends, so it may outlive the stream; the actions
    // run on the watch thread. False when a previous watch was asked to stop but not joined yet.
    // Threads: host, under the grabber's sequence and operation locks (a start).
    bool start(int fdUdp, std::shared_ptr<const StreamCounters> pCounters, Actions actions);
    // Returns at once.
    // Threads: any, under the grabber's operation lock (a stop or close, the watch's own actions).
    void requestStop();
    // Requests the stop and joins.
    // Threads: host, under the grabber's sequence lock only (the watch's actions take the
    // operation lock); never the watch thread.
    void stop();
    // Threads: any.
    bool stopRequested() const { return m_bStop.load(); }

private:
    // Done: a frame came, or a stop.
    enum class Verdict { Done, Discarding, Silent };

    struct Frames {
        uint64_t nCompleted = 0;
        uint64_t nSeen = 0; // completed and broken
    };
    static Frames framesOf(const StreamCounters* pCounters);

    void watch(int fdUdp, const std::shared_ptr<const StreamCounters>& pCounters, Frames atStart, const Actions& actions);
    Verdict watchStream(int fdUdp, const StreamCounters* pCounters, Frames atStart, const Actions& actions, bool bMayRestart) const;
    bool waitForStop(int fdUdp, int nTimeoutMs) const;

    std::thread m_thread;
    std::atomic<bool> m_bStop {false};
    // An eventfd that wakes the watch thread, open for the watch's whole life, so that a stop
    // requested while another thread joins never writes to a closed descriptor.
    const int m_fdStop;
};
