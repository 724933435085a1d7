// SPDX-License-Identifier: LGPL-2.1-or-later
// Grabber: what one HGRABBER stands for: at most one open device, its stream and its callbacks.
#pragma once

#include "cameraproperty.h"
#include "closeddevice.h"
#include "colourformat.h"
#include "deliverygate.h"
#include "descriptionslot.h"
#include "devicesession.h"
#include "grabberstate.h"
#include "library.h"
#include "livestream.h"
#include "lossreport.h"
#include "mutex.h"
#include "opendevices.h"
#include "packetsocketwatch.h"
#include "releaser.h"
#include "streamcounters.h"
#include "streamsettings.h"
#include "tisgrabber.h"
#include "triggersettings.h"

#include <arv.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

// Every public operation answers whether it succeeded and logs why it refused; the C calls
// (tisgrabber.cpp) turn that into IC_SUCCESS or IC_ERROR. A grabber whose device is closed holds
// no Aravis object. The operations that change the state (open, close, start, stop, format) come
// in two forms: from a thread outside this grabber's callbacks, which may wait for the grabber's
// threads and so holds the sequence lock; and from inside one of its callbacks, which never
// waits for the thread it runs on and leaves what would to a later call or to the Releaser.
class Grabber {
public:
    using State = GrabberState;
    // Reclaims a grabber whose device was released on a thread of the library after a close
    // from inside its own callback, where no lease could reclaim it.
    using Reclaim = void (*)(HGRABBER hGrabber);

    // Threads: any, under the registry's lock (Registry::find).
    explicit Grabber(HGRABBER hGrabber, Reclaim pfnReclaim = nullptr);
    // Waits for its releases.
    // Threads: a host thread outside every callback (the registry destroys it outside its lock).
    ~Grabber();
    Grabber(const Grabber&) = delete;
    Grabber& operator=(const Grabber&) = delete;

    // Threads: any.
    HGRABBER handle() const { return m_hGrabber; }
    // Holds nothing that a fresh grabber would not: no device, no callbacks. Never waits for an
    // operation in progress.
    // Threads: any; the registry asks under its lock.
    bool isBlank() const TS_EXCLUDES(m_pLostCallback->mutex);

    // The operations, each from any thread; what each does from where is the table "Operation
    // by calling thread" of docs/threads.md.
    // Threads: any; inside a callback of another grabber it does not wait for a name being released.
    bool open(const char* szUniqueName) TS_EXCLUDES(m_sequence, m_opMutex);
    // Threads: any; inside this grabber's callbacks it leaves the release to a thread of the library.
    bool close() TS_EXCLUDES(m_sequence, m_opMutex);
    // Takes effect at once, without the operation lock.
    // Threads: any.
    bool setCallbacks(FRAME_READY_CALLBACK pfnFrame, void* pFrameData, DEVICE_LOST_CALLBACK pfnLost, void* pLostData);
    // Threads: any; inside this grabber's callbacks a change that needs the kept stream made anew is refused.
    bool setFormat(int32_t nColourFormat) TS_EXCLUDES(m_sequence, m_opMutex);
    // Never touches the camera.
    // Threads: any, the frame callback included.
    bool imageDescription(ImageDescription& description) const;
    // Threads: any.
    bool enableTrigger(bool bOn) TS_EXCLUDES(m_opMutex);
    // Threads: any; inside this grabber's callbacks a start that needs the kept stream made anew is refused.
    bool startLive() TS_EXCLUDES(m_sequence, m_opMutex);
    // Threads: any; inside this grabber's frame callback it does not wait for that callback.
    bool stopLive() TS_EXCLUDES(m_sequence, m_opMutex);
    // Threads: any.
    bool softwareTrigger() TS_EXCLUDES(m_opMutex);
    // Threads: any.
    bool propertyRange(PropertyKind kind, int32_t nId, int32_t& nMin, int32_t& nMax) TS_EXCLUDES(m_opMutex);
    bool setProperty(PropertyKind kind, int32_t nId, int32_t nValue) TS_EXCLUDES(m_opMutex);
    bool enableAutoProperty(PropertyKind kind, int32_t nId, bool bOn) TS_EXCLUDES(m_opMutex);

    // Runs the action on the open device's camera after the checks of every operation that
    // talks to the device; false without one, else the action's answer. For the library's
    // extras, which keep their logic to themselves.
    // Threads: any; under the operation lock.
    bool onOpenCamera(const char* szOperation, const std::function<bool(ArvCamera*)>& action) TS_EXCLUDES(m_opMutex);

private:
    struct LossWatch;
    using Deadline = std::chrono::steady_clock::time_point;

    // Heartbeat thread of Aravis: marks the loss in the report, never touches the grabber.
    static void onControlLost(ArvDevice* pDevice, gpointer pUserData);

    // The one place the state changes.
    void setState(State next) TS_REQUIRES(m_opMutex);
    // The state once what other threads reported meanwhile is taken in: the device's loss
    // (the heartbeat thread's report) and the end of a release after a close inside a callback.
    State settledState() TS_REQUIRES(m_opMutex);
    // The one check before each operation: whether the settled state is one of those allowed,
    // with a line saying why not.
    bool isAccessAllowed(const char* szOperation, std::initializer_list<State> allowed) TS_REQUIRES(m_opMutex);
    // The camera of an open or live grabber, once the work left behind on it is done; null
    // (and a line) otherwise.
    ArvCamera* usableCamera(const char* szOperation) TS_REQUIRES(m_opMutex);
    bool isLive() const TS_REQUIRES(m_opMutex) { return m_state == State::Live; }

    bool openFromHost(const std::string& strName) TS_REQUIRES(m_sequence) TS_EXCLUDES(m_opMutex);
    bool openDevice(const std::string& strName) TS_REQUIRES(m_opMutex);
    bool closeFromHost() TS_REQUIRES(m_sequence) TS_EXCLUDES(m_opMutex);
    bool closeInsideCallback() TS_EXCLUDES(m_sequence, m_opMutex);
    // Takes the session out, with delivery shut and the callbacks forgotten: the close's one step.
    ClosedDevice takeSession(bool bInsideCallback) TS_REQUIRES(m_opMutex);
    bool startFromHost() TS_REQUIRES(m_sequence) TS_EXCLUDES(m_opMutex);
    bool startInsideCallback() TS_EXCLUDES(m_sequence, m_opMutex);
    // Resumes the kept stream or makes a new one, opens delivery and starts acquisition; on
    // failure shuts delivery and leaves AcquisitionStop behind, as the camera may have started.
    bool goLive(bool bInsideCallback) TS_REQUIRES(m_opMutex);
    bool stopFromHost() TS_REQUIRES(m_sequence) TS_EXCLUDES(m_opMutex);
    bool stopInsideCallback() TS_EXCLUDES(m_sequence, m_opMutex);
    // Shuts delivery and pauses the stream; answers whether acquisition was running, so that
    // AcquisitionStop is to be written.
    bool pauseDelivery() TS_REQUIRES(m_opMutex);
    bool setFormatFromHost(int32_t nColourFormat) TS_REQUIRES(m_sequence) TS_EXCLUDES(m_opMutex);
    bool setFormatInsideCallback(int32_t nColourFormat) TS_EXCLUDES(m_sequence, m_opMutex);
    enum class FormatStep { Done, Failed, NeedsNewStream, Change };
    // What setting the format takes: nothing, a refusal, the kept stream made anew first, or the change.
    FormatStep formatStep(int32_t nColourFormat, const std::vector<const char*>& formats) TS_REQUIRES(m_opMutex);
    bool changeFormat(int32_t nColourFormat, const std::vector<const char*>& formats) TS_REQUIRES(m_opMutex);

    // The kept stream, taken out under the lock, is joined with every lock of the grabber but
    // the sequence lock given up, since its frame callback may still be running (it may have
    // shut the gate itself) and call into this grabber; then it is released behind.
    void renewStream(const char* szOperation) TS_REQUIRES(m_sequence, m_opMutex);
    bool keepsStreamFor(ArvCamera* pCamera) const TS_REQUIRES(m_opMutex);
    std::unique_ptr<LiveStream> createStream() TS_REQUIRES(m_opMutex);
    // Behind: after the work already behind, on a thread of the library. No job behind takes a
    // lock of this grabber or joins a thread that may, as the next operation waits for them with
    // the operation lock held.
    // Answers whether the camera took the write, once the job is over.
    std::shared_ptr<const std::atomic<bool>> leaveAcquisitionStopBehind() TS_REQUIRES(m_opMutex);
    void leaveStreamBehind(std::unique_ptr<LiveStream> pJoined) TS_REQUIRES(m_opMutex);
    std::shared_ptr<Releaser::Ending> workBehind() const TS_EXCLUDES(m_opMutex);
    // What close leaves to write before the device's release.
    std::function<void()> farewell(bool bStopAcquisition) const TS_REQUIRES(m_opMutex);
    void releaseAfterCallback(ClosedDevice device, std::shared_ptr<Releaser::Ending> pBehind) TS_REQUIRES(m_opMutex);
    // Host thread: the release of a device closed inside a callback is over.
    void waitForReleaseInside() TS_EXCLUDES(m_opMutex);
    void describeFromCamera() TS_REQUIRES(m_opMutex);
    void forgetCallbacks();
    bool writeTrigger(bool bOn) TS_REQUIRES(m_opMutex);
    template <typename Action>
    bool onProperty(const char* szOperation, PropertyKind kind, int32_t nId, Action action) TS_EXCLUDES(m_opMutex);

    // Watch thread (grabberwatch.cpp).
    void watchReceivePath() TS_REQUIRES(m_sequence, m_opMutex);
    uint64_t discardedPackets() const TS_EXCLUDES(m_opMutex);
    // The packet socket delivered nothing: the stream starts again, on a fresh packet socket
    // or, with bOnUdp, on the UDP socket. A copy of the new stream's UDP socket, -1 when none
    // started.
    int restartStream(bool bOnUdp) TS_EXCLUDES(m_opMutex);
    // Waits for the job's end while no stop of the watch is asked for; false when one was.
    bool waitWhileWatched(const std::shared_ptr<Releaser::Ending>& pEnding) const;

    const HGRABBER m_hGrabber;
    const Reclaim m_pfnReclaim;

    // Serialises the operations that change the state and come from outside this grabber's
    // callbacks; held across the waits for this grabber's threads (the frame callback, the
    // stream and watch threads, a release after a close inside a callback), none of which takes it.
    Mutex m_sequence TS_ACQUIRED_BEFORE(m_opMutex);
    // Guards the state, the session and the work behind; held for the state's check and
    // change and for the camera's control traffic, by every operation, the watch's actions and
    // from inside the callbacks. Never held while waiting for a thread that may take it.
    mutable Mutex m_opMutex TS_ACQUIRED_BEFORE(m_gate.m_mutex, m_description.m_mutex, m_pLostCallback->mutex, Library::g_mutex,
                                               OpenDevices::g_mutex);
    State m_state TS_GUARDED_BY(m_opMutex) = State::Closed;
    // Whether the state holds a device, for isBlank, which must not wait for the operation lock.
    std::atomic<bool> m_bHoldsDevice {false};
    // The open device, empty while none is.
    DeviceSession m_session TS_GUARDED_BY(m_opMutex);
    // The end of what stops and format changes left to do on the device; whatever talks to the
    // device next waits for it.
    std::shared_ptr<Releaser::Ending> m_pBehind TS_GUARDED_BY(m_opMutex);
    // The end of the release of the device closed from inside a callback; null when none could
    // start. Waited for by host threads before the grabber opens, closes, starts or goes.
    std::shared_ptr<Releaser::Ending> m_pReleaseInside TS_GUARDED_BY(m_opMutex);

    const std::shared_ptr<LostCallbackSlot> m_pLostCallback;

    DeliveryGate m_gate;
    DescriptionSlot m_description;
    // Started by a start from a host thread on the packet socket; asked to stop under the
    // operation lock, joined under the sequence lock only.
    PacketSocketWatch m_watch;
};
