// SPDX-License-Identifier: LGPL-2.1-or-later
// DeliveryGate: lets frame callbacks through while live and lets a stop wait for the one running.
#pragma once

#include "mutex.h"
#include "tisgrabber.h"

// The host's frame callback with its user data, copied out whole so a concurrent
// IC_SetCallbacks never yields one half of each registration.
struct FrameCallback {
    FRAME_READY_CALLBACK pfn = nullptr;
    void* pUserData = nullptr;
};

// The stream thread enters before each frame callback and leaves after it; the grabber opens
// and shuts it. Waiting for the callback in progress is apart from shutting, so the grabber can
// shut under its operation lock and wait with every lock of its own given up; a wait returns
// at once when the waiting thread is the one running the callback (CallbackScope tells), which
// is how IC_StopLive from inside the callback stays deadlock-free.
class DeliveryGate {
public:
    // pOwner: the grabber whose frame callbacks the stream runs inside its CallbackScope.
    // Threads: any, as the grabber is made.
    explicit DeliveryGate(const void* pOwner)
        : m_pOwner(pOwner)
    {
    }

    // Threads: any.
    void setCallback(FrameCallback callback) TS_EXCLUDES(m_mutex);

    // Threads: any, under the grabber's operation lock (a start).
    void open() TS_EXCLUDES(m_mutex);
    // No callback starts once it returns; one in progress goes on.
    // Threads: any, under the grabber's operation lock or not.
    void shut() TS_EXCLUDES(m_mutex);
    // Waits for a frame callback in progress on another thread; answers whether the caller is
    // the thread inside it, which it must not wait for.
    // Threads: any, with no lock held that the frame callback's calls take.
    bool waitIdle() TS_EXCLUDES(m_mutex);
    // shut, then waitIdle.
    // Threads: as waitIdle.
    bool close() TS_EXCLUDES(m_mutex);
    // Threads: any.
    bool isOpen() const TS_EXCLUDES(m_mutex);

    // Answers false while shut or when no callback is registered.
    // Threads: stream.
    bool enter(FrameCallback& callback) TS_EXCLUDES(m_mutex);
    // Threads: stream.
    void leave() TS_EXCLUDES(m_mutex);

private:
    friend class Grabber;

    const void* const m_pOwner;
    // Guards every field below; taken by host threads and the stream thread, never held
    // while the host's callback runs.
    mutable Mutex m_mutex;
    ConditionVariable m_idle;
    FrameCallback m_callback TS_GUARDED_BY(m_mutex);
    bool m_bOpen TS_GUARDED_BY(m_mutex) = false;
    bool m_bRunning TS_GUARDED_BY(m_mutex) = false;
};
