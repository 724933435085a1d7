// CallbackScope: which grabber's callback, if any, the calling thread is running.
#pragma once

// Calls made from inside a callback must not join the thread they run on; the grabber
// asks this before any call that would.
class CallbackScope {
public:
    // Threads: stream (frame callback) and heartbeat (lost callback), around the host's callback.
    explicit CallbackScope(const void* pGrabber);
    ~CallbackScope();
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;

    // Threads: any; answers for the calling thread.
    static bool inside(const void* pGrabber);
    static bool insideAny();

private:
    const void* m_pPrevious;
};
