// SPDX-License-Identifier: LGPL-2.1-or-later
// CViewReconnect: the view's wait for a lost device to come back, on a thread of its own, as grab --reconnect waits.
#pragma once

#include "devicereturn.h"

#include <atomic>
#include <thread>

class CCameraModule;
class CHostCamera;

// The window keeps painting and answering while the device is away: the wait (CDeviceReturn,
// with its back-off, a discovery round per look and the open) runs on a thread of its own,
// and the GUI thread asks at each look whether it is over. While it runs, that thread alone
// calls the camera object; the GUI thread reads only the observer. Ended by Ctrl-C, or by a
// cancel (the window closing), which waits for the look in progress (a discovery round, an
// open) to end.
class CViewReconnect {
public:
    CViewReconnect(CCameraModule& module, CHostCamera& camera);
    ~CViewReconnect();
    CViewReconnect(const CViewReconnect&) = delete;
    CViewReconnect& operator=(const CViewReconnect&) = delete;

    // GUI thread, the camera closed: begins the wait.
    void start();
    // GUI thread: true once the wait is over, with its outcome; the thread is joined then.
    bool isOver(CDeviceReturn::Outcome* pOutcome);
    // GUI thread: ends a wait in progress and joins its thread.
    void cancel();

private:
    CCameraModule& m_module;
    CHostCamera& m_camera;
    std::thread m_thread;
    std::atomic<bool> m_bCancel {false};
    std::atomic<bool> m_bOver {false};
    std::atomic<int> m_nOutcome {CDeviceReturn::Outcome_Interrupted};
};
