// SPDX-License-Identifier: LGPL-2.1-or-later
// CallbackScope: which grabber's callback, if any, the calling thread is running.
#pragma once

// Calls made from inside a callback must not join the thread they run on; the grabber, its
// delivery gate, the registry and the library ask this, and only this, before any call that
// would.
class CallbackScope {
public:
    enum class Kind {
        Frame, // on the stream thread, between the delivery gate's enter and leave
        Lost,  // on the heartbeat thread
    };

    // Threads: stream (frame callback) and heartbeat (lost callback), around the host's callback.
    explicit CallbackScope(const void* pGrabber, Kind kind = Kind::Frame);
    ~CallbackScope();
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;

    // Threads: any; answers for the calling thread.
    // Either kind of the grabber's callback.
    static bool inside(const void* pGrabber);
    static bool insideFrame(const void* pGrabber);
    static bool insideAny();

private:
    const void* m_pPrevious;
    Kind m_previousKind;
};
