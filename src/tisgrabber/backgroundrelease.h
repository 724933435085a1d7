// BackgroundRelease: what a stop or close leaves to do on a device, run on threads of the library.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// A stop or close says goodbye to the camera: AcquisitionStop, and Aravis's writes when it
// releases a stream (the stream channel's port) and a device (the control privilege). On a
// camera that does not answer, or is gone, each waits out the control protocol's timeout,
// 2.5 s apiece. So stop and close only join the stream's thread and leave these writes to a
// thread of the library; the next thing that talks to the device waits for them: the grabber's
// next operation on it, or (the device's name stays held in OpenDevices until the release is
// done) an open of the same name, so that no goodbye write reaches a camera opened again.
namespace BackgroundRelease {

// The end of one piece of work left behind.
class Ending {
public:
    void wait() const;
    // Whether the work was over by the deadline.
    bool waitUntil(std::chrono::steady_clock::time_point deadline) const;
    bool isOver() const;
    void markOver();

private:
    // Guards m_bOver; the worker marks, host threads wait.
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_over;
    bool m_bOver = false;
};

// Runs the job on a thread of the library once pAfter (when there is one) is over; answers the
// job's end, for the work that must follow it. Without a thread the job runs here. Never from
// a thread the job joins (a device's stream or heartbeat thread).
std::shared_ptr<Ending> run(std::shared_ptr<Ending> pAfter, std::function<void()> job);

// Waits until every job started so far is done; before Aravis shuts down.
void waitForAll();

}
