// SPDX-License-Identifier: LGPL-2.1-or-later
// Releaser: the one place that ends what a stop, a close or a loss leaves of a device, on threads of the library.
#pragma once

#include "mutex.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

// A stop or close says goodbye to the camera: AcquisitionStop, and Aravis's writes when it
// releases a stream (the stream channel's port) and a device (the control privilege). On a
// camera that does not answer, or is gone, each waits out the control protocol's timeout,
// 2.5 s apiece. And releasing a stream or a camera joins Aravis's stream or heartbeat thread,
// which a close from inside a callback runs on. So stop and close only join what they may and
// leave the rest to a thread of the library; the next thing that talks to the device waits for
// it: the grabber's next operation on it, or (the device's name stays held in OpenDevices until
// the release is done) an open of the same name, so that no goodbye write reaches a camera
// opened again. IC_CloseLibrary and the process's exit wait for every job.
namespace Releaser {

// The end of one job.
class Ending {
public:
    // Threads: any but the job's own, and never one the job joins.
    void wait() const TS_EXCLUDES(m_mutex);
    // Whether the job was over by the deadline.
    // Threads: as wait().
    bool waitUntil(std::chrono::steady_clock::time_point deadline) const TS_EXCLUDES(m_mutex);
    // Threads: any.
    bool isOver() const TS_EXCLUDES(m_mutex);
    // Threads: the job's.
    void markOver() TS_EXCLUDES(m_mutex);

private:
    // Guards m_bOver; the job marks, other threads wait, under a grabber's operation lock too:
    // a leaf, nothing is taken under it.
    mutable Mutex m_mutex;
    mutable ConditionVariable m_over;
    bool m_bOver TS_GUARDED_BY(m_mutex) = false;
};

// Where no thread can be made.
enum class WithoutThread {
    RunHere, // the job runs on the calling thread
    Leave,   // the job would join the calling thread: it is left undone, what it holds kept
};

// Runs the job on a thread of the library once pAfter (when there is one) is over; answers the
// job's end, for the work that must follow it. Null when the job was left, with the reason in
// pstrNoThread where one is given.
// Threads: any; with RunHere never one the job joins (a device's stream or heartbeat thread).
std::shared_ptr<Ending> run(std::shared_ptr<Ending> pAfter, std::function<void()> job, WithoutThread without = WithoutThread::RunHere,
                            std::string* pstrNoThread = nullptr);

// Waits until every job started so far is done; before Aravis shuts down.
// Threads: host, outside every callback.
void waitForAll();

}
