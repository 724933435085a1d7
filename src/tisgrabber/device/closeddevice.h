// SPDX-License-Identifier: LGPL-2.1-or-later
// ClosedDevice: what a close takes out of a grabber, for the Releaser to release.
#pragma once

#include "devicesession.h"

#include <functional>

// Releasing joins the stream thread and drops the last reference to the camera, which joins
// Aravis's heartbeat thread: it waits for any callback still running on either, so it must
// not run on one of them.
struct ClosedDevice {
    // The whole session the grabber had open.
    DeviceSession session;
    // Writes to the camera before its release; none after a loss.
    std::function<void()> farewell;
    // The grabber's, run last: the release is over.
    std::function<void()> onReleased;

    // Runs the farewell, frees the stream and the camera, gives the name free for the next
    // open and calls onReleased.
    // Threads: a thread of the Releaser; never the stream or heartbeat thread it joins.
    void release();
};
