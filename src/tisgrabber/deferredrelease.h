// ClosedDevice and DeferredRelease: what a close takes out of a grabber, released at once or, for
// a close from inside one of the grabber's own callbacks, on a thread of the library afterwards.
#pragma once

#include "livestream.h"
#include "packetsocketwatch.h"

#include <arv.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// Releasing joins the stream thread and drops the last reference to the camera, which joins
// Aravis's heartbeat thread: it waits for any callback still running on either, so it must
// not run on one of them.
struct ClosedDevice {
    // A watch that a close from inside a callback could only ask to stop; joined first.
    PacketSocketWatch* pWatch = nullptr;
    // The grabber to reclaim once the release has ended, where no lease can.
    HGRABBER hReclaim = nullptr;
    std::unique_ptr<LiveStream> pLive;
    ArvCamera* pCamera = nullptr;
    gulong nLostHandler = 0;
    std::string strName;
    // Writes to the camera before its release; none after a loss.
    std::function<void()> farewell;

    // Runs the farewell, frees the stream and the camera and gives the name free for the next open.
    void release();
};

// One grabber's release in progress. Started on a callback thread by a close from inside the
// callback; waited for by host threads before the grabber closes or goes.
class DeferredRelease {
public:
    DeferredRelease() = default;
    ~DeferredRelease();
    DeferredRelease(const DeferredRelease&) = delete;
    DeferredRelease& operator=(const DeferredRelease&) = delete;

    // The release runs on a thread of its own once an earlier one has ended.
    void start(ClosedDevice device);
    // Returns once the release started last has ended; never from a callback it waits for.
    void wait();

private:
    // Guards m_thread: a callback thread starts, host threads wait.
    std::mutex m_mutex;
    std::thread m_thread;
};
