// DeliveryGate: lets frame callbacks through while live and lets a stop wait for the one running.
#pragma once

#include "tisgrabber.h"

#include <condition_variable>
#include <mutex>

// The host's frame callback with its user data, copied out whole so a concurrent
// IC_SetCallbacks never yields one half of each registration.
struct FrameCallback {
    FRAME_READY_CALLBACK pfn = nullptr;
    void* pUserData = nullptr;
};

// The stream thread enters before each frame callback and leaves after it; host threads
// open and close. Closing waits for a callback in progress unless the closing thread is the
// one running it (CallbackScope tells), which is how IC_StopLive from inside the callback
// stays deadlock-free.
class DeliveryGate {
public:
    // pOwner: the grabber whose frame callbacks the stream runs inside its CallbackScope.
    explicit DeliveryGate(const void* pOwner)
        : m_pOwner(pOwner)
    {
    }

    // Threads: any.
    void setCallback(FrameCallback callback);

    // Threads: host, under the grabber's operation lock (a start).
    void open();
    // Answers whether the caller was inside a callback of this gate, so it must not wait
    // for the stream thread it is running on.
    // Threads: any; waits for a frame callback running on another thread.
    bool close();
    // Threads: any.
    bool isOpen() const;

    // Stream thread: answers false while closed or when no callback is registered.
    // Threads: stream.
    bool enter(FrameCallback& callback);
    // Threads: stream.
    void leave();

private:
    const void* const m_pOwner;
    // Guards every field below; taken by host threads and the stream thread, never held
    // while the host's callback runs.
    mutable std::mutex m_mutex;
    std::condition_variable m_idle;
    FrameCallback m_callback;
    bool m_bOpen = false;
    bool m_bRunning = false;
};
