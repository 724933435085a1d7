// PacketSocketWatch: notices a packet socket that delivers no frame while packets reach the stream's UDP port.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

struct StreamCounters;

// A packet socket can open and still see nothing of the camera's traffic (bound to another
// interface than the packets arrive on, a ring the kernel refused); the UDP socket, which
// nobody reads then, still fills. Runs on a thread of its own from the start of acquisition
// until the stream's first frame, or until the fallback it calls.
class PacketSocketWatch {
public:
    // How long the stream may take for its first frame once packets reach the UDP port. With
    // eight full HD cameras in one loaded process a working packet socket took over 1 s for
    // its first frame (a 1 s limit fell back eight times in one benchmark run); a broken one
    // costs this once per open.
    static constexpr int kFirstFrameTimeoutMs = 3000;

    PacketSocketWatch() = default;
    ~PacketSocketWatch();
    PacketSocketWatch(const PacketSocketWatch&) = delete;
    PacketSocketWatch& operator=(const PacketSocketWatch&) = delete;

    // Watches the stream's UDP socket fd and its counters; fallBack runs on the watch thread.
    // False when a previous watch was asked to stop but not joined yet.
    bool start(int fdUdp, const StreamCounters* pCounters, std::function<void()> fallBack);
    // Any thread, the watch thread included; returns at once.
    void requestStop();
    // Never from the watch thread: requests the stop and joins.
    void stop();
    bool stopRequested() const { return m_bStop.load(); }

private:
    void watch(int fdUdp, const StreamCounters* pCounters, const std::function<void()>& fallBack);
    bool waitForStop(int fdUdp, int nTimeoutMs) const;

    std::thread m_thread;
    std::atomic<bool> m_bStop {false};
    std::atomic<int> m_fdStop {-1}; // an eventfd that wakes the watch thread
};
