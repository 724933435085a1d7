// Grabber: what one HGRABBER stands for: at most one open device, its stream and its callbacks.
#pragma once

#include "cameraproperty.h"
#include "closeddevice.h"
#include "colourformat.h"
#include "deliverygate.h"
#include "descriptionslot.h"
#include "devicesession.h"
#include "livestream.h"
#include "lossreport.h"
#include "packetsocketwatch.h"
#include "releaser.h"
#include "streamcounters.h"
#include "streamsettings.h"
#include "tisgrabber.h"
#include "triggersettings.h"

#include <arv.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

// Every public operation answers whether it succeeded and logs why it refused; the C calls
// (tisgrabber.cpp) turn that into IC_SUCCESS or IC_ERROR. A grabber
// whose device is closed holds no Aravis object.
class Grabber {
public:
    // Reclaims a grabber whose device was released on a thread of the library after a close
    // from inside its own callback, where no lease could reclaim it.
    using Reclaim = void (*)(HGRABBER hGrabber);

    // Threads: host, under the registry's lock (Registry::find).
    explicit Grabber(HGRABBER hGrabber, Reclaim pfnReclaim = nullptr);
    // Threads: a host thread outside every callback (the registry destroys it outside its lock); waits for its releases.
    ~Grabber();
    Grabber(const Grabber&) = delete;
    Grabber& operator=(const Grabber&) = delete;

    // Threads: any.
    enum class State {
        Closed,    // no device
        Open,      // a device, not live (a stream stopped inside its callback may still be there)
        Live,      // a device and a stream delivering
        Lost,      // the device's loss was reported; nothing is written to it any more
        Releasing, // no device; the one closed inside a callback is still being released
    };

    HGRABBER handle() const { return m_hGrabber; }
    // Holds nothing that a fresh grabber would not: no device, no stream, no callbacks. Any
    // thread; never waits for an operation in progress.
    // Threads: any; the registry asks under its lock.
    bool isBlank() const;

    // Threads: host, or inside a callback of another grabber (then it does not wait for a name being released).
    bool open(const char* szUniqueName);
    // Threads: host; inside this grabber's frame or lost callback it leaves the release to a thread of the library.
    bool close();
    // Threads: any; takes effect at once.
    bool setCallbacks(FRAME_READY_CALLBACK pfnFrame, void* pFrameData, DEVICE_LOST_CALLBACK pfnLost, void* pLostData);

    // Threads: host or inside a callback; under the operation lock.
    bool setFormat(int32_t nColourFormat);
    // Threads: any, the frame callback included; never touches the camera.
    bool imageDescription(ImageDescription& description) const;

    // Threads: host or inside a callback; under the operation lock.
    bool enableTrigger(bool bOn);
    // Threads: host; inside this grabber's frame callback only while live or with no stream left to release.
    bool startLive();
    // Threads: host or inside a callback; inside the frame callback the stream is left for the next host call to release.
    bool stopLive();
    // Threads: host or inside a callback; under the operation lock.
    bool softwareTrigger();

    // Threads: host or inside a callback; under the operation lock.
    bool propertyRange(PropertyKind kind, int32_t nId, int32_t& nMin, int32_t& nMax);
    bool setProperty(PropertyKind kind, int32_t nId, int32_t nValue);
    bool enableAutoProperty(PropertyKind kind, int32_t nId, bool bOn);

    // Runs the action on the open device's camera after the checks of every operation that
    // talks to the device; false without one, else the action's answer. For the library's
    // extras, which keep their logic to themselves.
    // Threads: host or inside a callback; under the operation lock.
    bool onOpenCamera(const char* szOperation, const std::function<bool(ArvCamera*)>& action);

private:
    struct LossWatch;

    // Heartbeat thread of Aravis.
    static void onControlLost(ArvDevice* pDevice, gpointer pUserData);
    // With the operation lock held.
    bool isLost() const;
    void forgetCallbacks();

    // With the operation lock held: the one place the grabber's state is read from its
    // session, the session's loss report, the gate and the release after a close inside a
    // callback.
    State state() const;
    // The one check before each operation that talks to the device: the camera to talk to, or
    // null (and a log line) unless the grabber is open or live; with the operation lock held.
    ArvCamera* usableCamera(const char* szOperation) const;
    // Runs the action on the property's features with the operation lock held; failure for
    // an unknown property or an unusable camera.
    template <typename Action>
    bool onProperty(const char* szOperation, PropertyKind kind, int32_t nId, Action action);
    bool writeTrigger(bool bOn);
    // With the operation lock held, from a host thread, acquisition stopped: no frame path runs
    // once it returns; the stream's release goes on behind (Releaser).
    void leaveStreamBehind();
    // With the operation lock held, from a host thread: AcquisitionStop goes on behind.
    void leaveAcquisitionStopBehind();
    std::unique_ptr<LiveStream> createStream();
    bool keepsStreamFor(ArvCamera* pCamera) const;
    bool releaseKeptStream(const char* szOperation);
    // With the operation lock held: what close leaves to write before the device's release.
    std::function<void()> farewell(bool bStopAcquisition) const;
    // The work a stop left behind on the device, taken under the operation lock and waited for
    // outside it.
    void waitForWorkBehind();
    // Host thread: the release of a device closed from inside a callback, which joins this
    // grabber's watch and the stream that reaches its gate, is over.
    void waitForReleaseInside();
    void releaseAfterCallback(ClosedDevice device, std::shared_ptr<Releaser::Ending> pBehind);
    void describeFromCamera();
    bool isLive() const;
    // Watch thread: Aravis's count of the packets it discarded on the current stream.
    uint64_t discardedPackets() const;
    // Watch thread: the packet socket delivered nothing; the stream starts again, on a fresh
    // packet socket or, with bOnUdp, on the UDP socket. The new stream's UDP socket, -1 when
    // none started.
    int restartStream(bool bOnUdp);
    void watchReceivePath();

    const HGRABBER m_hGrabber;
    const Reclaim m_pfnReclaim;

    // Serialises the host's operations on this grabber and guards the fields below it. Never
    // held while joining Aravis's heartbeat thread or a stream thread that may still deliver,
    // since the callbacks on those threads may call back into this grabber.
    mutable std::mutex m_opMutex;
    // The open device, empty while none is.
    DeviceSession m_session;
    // Whether the session is open (a stream exists only with it); written under the operation
    // lock, read without it by isBlank.
    std::atomic<bool> m_bHoldsDevice {false};
    // The end of what the last stop left to do on the device; whatever talks to the device
    // next waits for it.
    std::shared_ptr<Releaser::Ending> m_pBehind;
    // The end of the release of the device closed from inside a callback; null when none
    // could start. Waited for by host threads before the grabber closes, starts or goes.
    std::shared_ptr<Releaser::Ending> m_pReleaseInside;

    const std::shared_ptr<LostCallbackSlot> m_pLostCallback;

    DeliveryGate m_gate;
    DescriptionSlot m_description;
    // Started with a stream on the packet socket; stopped, outside m_opMutex, before any
    // stream is released.
    PacketSocketWatch m_watch;
};
