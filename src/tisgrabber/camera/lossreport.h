// SPDX-License-Identifier: LGPL-2.1-or-later
// LossReport: the loss of one open's device, shared by the grabber and the device's control-lost handler.
#pragma once

#include "mutex.h"
#include "tisgrabber.h"

#include <atomic>
#include <memory>
#include <string>

// The host's device-lost callback, shared by the grabber and the loss reports of its opens.
struct LostCallbackSlot {
    struct Callback {
        DEVICE_LOST_CALLBACK pfn = nullptr;
        void* pUserData = nullptr;
    };
    // Guards both fields; taken by host threads and the heartbeat thread, for the copy only.
    Mutex mutex;
    Callback callback TS_GUARDED_BY(mutex);
    // Whether the host's last IC_SetCallbacks left anything registered.
    bool bSet TS_GUARDED_BY(mutex) = false;
};

// Shared with the device's control-lost handler, so that Aravis's heartbeat thread never
// touches the grabber, which may be reclaimed (Registry) while the handler is still connected
// or running. Once it says lost, no register is touched, as each access would wait out the
// control protocol's timeout.
struct LossReport {
    // Threads: any, under the grabber's operation lock (open).
    LossReport(HGRABBER hOwner, std::string strDeviceName, std::shared_ptr<LostCallbackSlot> pSlot);

    // Marks the device lost and calls the host's callback once per open. Marks it lost after
    // a close too: the writes a close leaves behind stop then.
    // Threads: heartbeat.
    void report();

    const HGRABBER hGrabber;
    const std::string strName;
    const std::shared_ptr<LostCallbackSlot> pCallback;
    std::atomic<bool> bLost {false};
    std::atomic<bool> bReported {false};
    // Set by close: a report that still comes concerns a device the grabber no longer has.
    std::atomic<bool> bClosed {false};
};
