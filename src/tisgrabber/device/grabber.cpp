// SPDX-License-Identifier: LGPL-2.1-or-later
// Grabber: what one HGRABBER stands for: at most one open device, its stream and its callbacks.
#include "grabber.h"

#include "bandwidthbudget.h"
#include "callbackscope.h"
#include "controlprobe.h"
#include "deviceaddress.h"
#include "lastreference.h"
#include "logging.h"
#include "usabledescription.h"

#include <cstring>
#include <optional>
#include <utility>

namespace {

// GigE Vision device ids are vendor, model and serial of at most 32, 32 and 16 characters;
// anything far longer cannot name a device and would only cost a discovery round.
constexpr size_t kMaxNameLength = 512;

// How long close waits for the goodbye writes it leaves behind: a camera that answers takes them
// within milliseconds, so they are done when the call returns and the host may tear the camera
// down; one that does not costs the caller no more than this.
constexpr std::chrono::milliseconds kGoodbyeWait {80};

}

// The control-lost handler's data, freed by GLib once the handler is disconnected and no longer
// running. The report is armed last, with release, so that it is complete for the heartbeat
// thread in terms the race detectors see too (GLib's own locks around the handler are invisible
// to them).
struct Grabber::LossWatch {
    explicit LossWatch(std::shared_ptr<LossReport> pLossReport)
        : pReport(std::move(pLossReport))
    {
    }
    const std::shared_ptr<LossReport> pReport;
    std::atomic<bool> bArmed {false};
    // Raised, with release, as the handler returns, and read, with acquire, before the data is
    // freed (on the thread that disconnects the handler): the order GLib's closure reference
    // gives, in terms the race detectors see.
    std::atomic<bool> bHandled {false};
    // Raised by the first emission: the device is held past it once.
    std::atomic<bool> bDeviceHeld {false};

    // GLib's destroy notify.
    static void free(gpointer pData, GClosure* /*pClosure*/)
    {
        auto* pWatch = static_cast<LossWatch*>(pData);
        static_cast<void>(pWatch->bHandled.load(std::memory_order_acquire));
        delete pWatch;
    }
};

Grabber::Grabber(HGRABBER hGrabber, Reclaim pfnReclaim)
    : m_hGrabber(hGrabber)
    , m_pfnReclaim(pfnReclaim)
    , m_pLostCallback(std::make_shared<LostCallbackSlot>())
    , m_gate(hGrabber)
{
}

Grabber::~Grabber()
{
    close();
    waitForReleaseInside();
}

void Grabber::setState(State next)
{
    if (next != m_state && !isMove(m_state, next))
        qCWarning(lcGrabber, "grabber: no move from %s to %s", stateName(m_state), stateName(next));
    m_state = next;
    m_bHoldsDevice.store(holdsDevice(next));
}

Grabber::State Grabber::settledState()
{
    const bool bLost = m_session.pLoss != nullptr && m_session.pLoss->bLost.load();
    if (bLost && (m_state == State::Open || m_state == State::Live))
        setState(State::Lost);
    else if (m_state == State::Releasing && (m_pReleaseInside == nullptr || m_pReleaseInside->isOver()))
        setState(State::Closed);
    return m_state;
}

bool Grabber::isAccessAllowed(const char* szOperation, std::initializer_list<State> allowed)
{
    const State current = settledState();
    for (const State state : allowed) {
        if (state == current)
            return true;
    }
    switch (current) {
    case State::Closed:
    case State::Releasing:
        qCDebug(lcGrabber, "%s: no device open", szOperation);
        break;
    case State::Lost:
        qCDebug(lcGrabber, "%s: device %s is lost", szOperation, m_session.strName.c_str());
        break;
    case State::Open:
    case State::Live:
        qCDebug(lcGrabber, "%s: this grabber has %s open", szOperation, m_session.strName.c_str());
        break;
    }
    return false;
}

ArvCamera* Grabber::usableCamera(const char* szOperation)
{
    if (!isAccessAllowed(szOperation, {State::Open, State::Live}))
        return nullptr;
    // Aravis's objects are not for two threads at once, and the camera takes a start only
    // after the stop's AcquisitionStop.
    if (m_pBehind != nullptr) {
        m_pBehind->wait();
        m_pBehind.reset();
    }
    return m_session.pCamera;
}

bool Grabber::onOpenCamera(const char* szOperation, const std::function<bool(ArvCamera*)>& action)
{
    MutexLock op(m_opMutex);
    ArvCamera* pCamera = usableCamera(szOperation);
    return pCamera != nullptr && action(pCamera);
}

bool Grabber::open(const char* szUniqueName)
{
    if (szUniqueName == nullptr || szUniqueName[0] == '\0') {
        // Aravis would open the first device it finds for an empty id.
        qCDebug(lcGrabber, "open: no device name");
        return false;
    }
    const size_t nLength = strnlen(szUniqueName, kMaxNameLength + 1);
    if (nLength > kMaxNameLength) {
        qCDebug(lcGrabber, "open: a device name of more than %zu bytes names no device", kMaxNameLength);
        return false;
    }
    const std::string strName = Library::openTarget(std::string(szUniqueName, nLength));
    if (strName.empty())
        return false;
    if (CallbackScope::inside(m_hGrabber)) {
        MutexLock op(m_opMutex);
        return isAccessAllowed(("open " + strName).c_str(), {State::Closed, State::Releasing}) && openDevice(strName);
    }
    // A device closed from inside one of its callbacks is free once that callback has returned.
    if (!CallbackScope::insideAny())
        OpenDevices::waitWhileReleasing(strName);
    MutexLock sequence(m_sequence);
    return openFromHost(strName);
}

bool Grabber::openFromHost(const std::string& strName)
{
    MutexLock op(m_opMutex);
    return isAccessAllowed(("open " + strName).c_str(), {State::Closed, State::Releasing}) && openDevice(strName);
}

bool Grabber::openDevice(const std::string& strName)
{
    auto pCounters = std::make_shared<StreamCounters>();
    if (!OpenDevices::claim(strName, m_hGrabber, pCounters)) {
        qCDebug(lcGrabber, "open %s: open in another grabber", strName.c_str());
        return false;
    }
    // Aravis would wait 5 s on a device another application holds, to then open it without control.
    const std::string strAddress = ControlProbe::addressOf(strName);
    if (!strAddress.empty() && ControlProbe::ask(strAddress) == ControlProbe::Answer::ControlledElsewhere) {
        qCWarning(lcGrabber, "open %s: another application controls the device", strName.c_str());
        OpenDevices::release(strName);
        return false;
    }
    GError* error = nullptr;
    ArvCamera* pCamera = nullptr;
    {
        MutexLock aravisLock(Library::g_mutex);
        pCamera = arv_camera_new(strName.c_str(), &error);
    }
    const bool bExplained = error != nullptr;
    if (failed(error, ("opening " + strName).c_str()) || pCamera == nullptr) {
        // Aravis answers so, without an error, for a device whose GenICam description does not parse.
        if (!bExplained)
            qCWarning(lcGrabber, "open %s: no camera could be made of the device, its GenICam description cannot be read",
                      strName.c_str());
        OpenDevices::release(strName);
        return false;
    }
    if (!arv_camera_is_gv_device(pCamera)) {
        qCDebug(lcGrabber, "open %s: the device is not a GigE Vision device", strName.c_str());
        g_object_unref(pCamera);
        OpenDevices::release(strName);
        return false;
    }
    if (!arv_gv_device_is_controller(ARV_GV_DEVICE(arv_camera_get_device(pCamera)))) {
        qCWarning(lcGrabber, "open %s: another application controls the device", strName.c_str());
        g_object_unref(pCamera);
        OpenDevices::release(strName);
        return false;
    }
    std::string strUnusable = unusableDescription(pCamera);
    if (strUnusable.empty())
        strUnusable = unstreamableAddress(pCamera);
    if (!strUnusable.empty()) {
        qCWarning(lcGrabber, "open %s: the camera cannot stream, %s", strName.c_str(), strUnusable.c_str());
        g_object_unref(pCamera);
        OpenDevices::release(strName);
        return false;
    }

    DeviceSession session;
    session.pCamera = pCamera;
    session.strName = strName;
    session.pCounters = std::move(pCounters);
    session.pLoss = std::make_shared<LossReport>(m_hGrabber, strName, m_pLostCallback);
    session.settings = StreamSettings::choose(pCamera);
    session.settings.applyToDevice(pCamera);
    session.foundTrigger = TriggerSettings::read(arv_camera_get_device(pCamera));
    auto* pWatch = new LossWatch(session.pLoss);
    pWatch->bArmed.store(true, std::memory_order_release);
    session.nLostHandler = g_signal_connect_data(arv_camera_get_device(pCamera), "control-lost", G_CALLBACK(&Grabber::onControlLost),
                                                 pWatch, &LossWatch::free, GConnectFlags(0));
    m_session = std::move(session);
    setState(State::Open);
    describeFromCamera();
    qCDebug(lcGrabber, "opened %s", strName.c_str());
    return true;
}

// Returns without a word to the camera: the stream thread is joined, and what is left to write
// (AcquisitionStop, the trigger as found, Aravis's goodbyes at release) goes on behind, after
// whatever a stop left there, while the name stays held.
bool Grabber::close()
{
    if (CallbackScope::inside(m_hGrabber))
        return closeInsideCallback();
    MutexLock sequence(m_sequence);
    return closeFromHost();
}

bool Grabber::closeFromHost()
{
    const Deadline deadline = std::chrono::steady_clock::now() + kGoodbyeWait;
    waitForReleaseInside();
    std::optional<ClosedDevice> device;
    std::shared_ptr<Releaser::Ending> pBehind;
    {
        MutexLock op(m_opMutex);
        if (isAccessAllowed("close", {State::Open, State::Live, State::Lost})) {
            device = takeSession(false);
            pBehind = std::move(m_pBehind);
            setState(State::Closed);
        }
    }
    // Whatever the state: a callback still running, or a watch, left by a close inside a
    // callback end here too.
    m_gate.waitIdle();
    m_watch.stop();
    if (!device)
        return false;
    if (device->session.pLive != nullptr)
        device->session.pLive->stopReceiving();
    auto pDevice = std::make_shared<ClosedDevice>(std::move(*device));
    const auto pReleased = Releaser::run(std::move(pBehind), [pDevice] { pDevice->release(); });
    if (pReleased != nullptr)
        pReleased->waitUntil(deadline);
    return true;
}

// From inside one of this grabber's callbacks the close stops delivery and acquisition at once
// and leaves the release, which joins the callback's thread, to a thread of its own.
bool Grabber::closeInsideCallback()
{
    {
        MutexLock op(m_opMutex);
        if (!isAccessAllowed("close", {State::Open, State::Live, State::Lost}))
            return false;
        if (isLive()) {
            GError* error = nullptr;
            arv_camera_stop_acquisition(m_session.pCamera, &error);
            failed(error, "stopping acquisition");
        }
        ClosedDevice device = takeSession(true);
        qCDebug(lcGrabber, "close %s: inside a callback, released once it returns", device.session.strName.c_str());
        releaseAfterCallback(std::move(device), std::move(m_pBehind));
        setState(State::Releasing);
    }
    // Inside the lost callback a frame callback may still run on the stream thread; once the
    // close has returned, none does.
    m_gate.waitIdle();
    return true;
}

ClosedDevice Grabber::takeSession(bool bInsideCallback)
{
    const bool bLost = m_state == State::Lost;
    m_gate.shut();
    m_watch.requestStop();
    ClosedDevice device;
    if (!bLost)
        device.farewell = farewell(isLive() && !bInsideCallback);
    m_session.pLoss->bClosed = true;
    m_pBehind = BandwidthBudget::forget(m_session.strName, std::move(m_pBehind));
    device.session = std::move(m_session);
    OpenDevices::markReleasing(device.session.strName);
    m_description.clear();
    forgetCallbacks();
    return device;
}

// On a callback's thread: the release joins this thread, so it runs on one of the Releaser's
// once the callback has returned, after what a stop left behind and after an earlier release of
// this kind (an open and a close again inside the same callback).
void Grabber::releaseAfterCallback(ClosedDevice device, std::shared_ptr<Releaser::Ending> pBehind)
{
    const std::string strName = device.session.strName;
    device.onReleased = [pfnReclaim = m_pfnReclaim, hGrabber = m_hGrabber] {
        if (pfnReclaim != nullptr)
            pfnReclaim(hGrabber);
    };
    auto pDevice = std::make_shared<ClosedDevice>(std::move(device));
    auto job = [pPrevious = m_pReleaseInside, pDevice] {
        if (pPrevious != nullptr)
            pPrevious->wait();
        pDevice->release();
    };
    std::string strNoThread;
    m_pReleaseInside = Releaser::run(std::move(pBehind), std::move(job), Releaser::WithoutThread::Leave, &strNoThread);
    if (m_pReleaseInside == nullptr)
        qCWarning(lcGrabber, "close %s: no thread to release the device on (%s); it stays claimed", strName.c_str(), strNoThread.c_str());
}

void Grabber::waitForReleaseInside()
{
    std::shared_ptr<Releaser::Ending> pRelease;
    {
        MutexLock op(m_opMutex);
        pRelease = m_pReleaseInside;
    }
    if (pRelease != nullptr)
        pRelease->wait();
}

std::function<void()> Grabber::farewell(bool bStopAcquisition) const
{
    ArvCamera* pCamera = m_session.pCamera;
    std::shared_ptr<const LossReport> pLoss = m_session.pLoss;
    std::optional<TriggerSettings> trigger;
    if (m_session.bTriggerChanged)
        trigger = m_session.foundTrigger;
    // The camera lives until the release that follows; once it is lost, or a write failed (it
    // does not answer), each further write would only wait out the same timeout.
    return [pCamera, pLoss, bStopAcquisition, trigger] {
        bool bAnswering = true;
        if (bStopAcquisition && !pLoss->bLost.load()) {
            GError* error = nullptr;
            arv_camera_stop_acquisition(pCamera, &error);
            bAnswering = !failed(error, "stopping acquisition");
        }
        if (trigger.has_value() && bAnswering && !pLoss->bLost.load())
            trigger->restore(arv_camera_get_device(pCamera));
    };
}

bool Grabber::setCallbacks(FRAME_READY_CALLBACK pfnFrame, void* pFrameData, DEVICE_LOST_CALLBACK pfnLost, void* pLostData)
{
    m_gate.setCallback({pfnFrame, pFrameData});
    MutexLock lock(m_pLostCallback->mutex);
    m_pLostCallback->callback = {pfnLost, pLostData};
    m_pLostCallback->bSet = pfnFrame != nullptr || pFrameData != nullptr || pfnLost != nullptr || pLostData != nullptr;
    return true;
}

// The callbacks belong to the device's session: a host registers them after each open, and a
// closed grabber that holds nothing can be reclaimed (Registry).
void Grabber::forgetCallbacks()
{
    setCallbacks(nullptr, nullptr, nullptr, nullptr);
}

// Never takes the operation lock: the registry asks with its own lock held, and the watch
// thread may hold the operation lock for seconds on a camera that does not answer.
bool Grabber::isBlank() const
{
    if (m_bHoldsDevice.load())
        return false;
    MutexLock lock(m_pLostCallback->mutex);
    return !m_pLostCallback->bSet;
}

void Grabber::onControlLost(ArvDevice* pDevice, gpointer pUserData)
{
    auto* pWatch = static_cast<LossWatch*>(pUserData);
    if (pWatch->bArmed.load(std::memory_order_acquire)) {
        // Before the host's lost callback, which may close the device: its last reference must
        // not be the one this emission holds.
        if (!pWatch->bDeviceHeld.exchange(true))
            LastReference::holdOn(pDevice);
        pWatch->pReport->report();
    }
    pWatch->bHandled.store(true, std::memory_order_release);
}

void Grabber::describeFromCamera()
{
    GError* error = nullptr;
    gint nX = 0;
    gint nY = 0;
    gint nWidth = 0;
    gint nHeight = 0;
    arv_camera_get_region(m_session.pCamera, &nX, &nY, &nWidth, &nHeight, &error);
    if (failed(error, "reading the image size"))
        return;
    const ArvPixelFormat pixelFormat = arv_camera_get_pixel_format(m_session.pCamera, &error);
    if (failed(error, "reading the pixel format"))
        return;
    m_description.set(describe(nWidth, nHeight, pixelFormat));
}

bool Grabber::imageDescription(ImageDescription& description) const
{
    return m_description.get(description);
}

bool Grabber::softwareTrigger()
{
    MutexLock op(m_opMutex);
    ArvCamera* pCamera = usableCamera("software trigger");
    if (pCamera == nullptr)
        return false;
    GError* error = nullptr;
    arv_camera_software_trigger(pCamera, &error);
    return !failed(error, "firing the software trigger");
}

template <typename Action>
bool Grabber::onProperty(const char* szOperation, PropertyKind kind, int32_t nId, Action action)
{
    MutexLock op(m_opMutex);
    ArvCamera* pCamera = usableCamera(szOperation);
    if (pCamera == nullptr)
        return false;
    const CameraProperty* pProperty = CameraProperty::find(kind, nId);
    if (pProperty == nullptr) {
        qCDebug(lcGrabber, "%s: %s property %d is unknown", szOperation, kind == PropertyKind::Camera ? "camera" : "video", nId);
        return false;
    }
    return action(*pProperty, arv_camera_get_device(pCamera));
}

bool Grabber::propertyRange(PropertyKind kind, int32_t nId, int32_t& nMin, int32_t& nMax)
{
    return onProperty("property range", kind, nId,
                      [&](const CameraProperty& property, ArvDevice* pDevice) { return property.range(pDevice, nMin, nMax); });
}

bool Grabber::setProperty(PropertyKind kind, int32_t nId, int32_t nValue)
{
    return onProperty("set property", kind, nId,
                      [&](const CameraProperty& property, ArvDevice* pDevice) { return property.set(pDevice, nValue); });
}

bool Grabber::enableAutoProperty(PropertyKind kind, int32_t nId, bool bOn)
{
    return onProperty("automatic property", kind, nId,
                      [&](const CameraProperty& property, ArvDevice* pDevice) { return property.enableAuto(pDevice, bOn); });
}
