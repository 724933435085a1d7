// Grabber: what one HGRABBER stands for: at most one open device, its stream and its callbacks.
#include "grabber.h"

#include "bandwidthbudget.h"
#include "callbackscope.h"
#include "controlprobe.h"
#include "genicamnode.h"
#include "library.h"
#include "logging.h"
#include "opendevices.h"
#include "socketbuffer.h"
#include "usabledescription.h"

#include <chrono>
#include <cstring>
#include <optional>
#include <utility>

namespace {

// GigE Vision device ids are vendor, model and serial of at most 32, 32 and 16 characters;
// anything far longer cannot name a device and would only cost a discovery round.
constexpr size_t kMaxNameLength = 512;

// How long stop and close wait for the goodbye writes they leave behind: a camera that answers
// takes them within milliseconds, so they are done when the call returns and the host may tear
// the camera down; one that does not costs the caller no more than this.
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
}

Grabber::State Grabber::state() const
{
    if (!m_session.isOpen())
        return m_pReleaseInside != nullptr && !m_pReleaseInside->isOver() ? State::Releasing : State::Closed;
    if (isLost())
        return State::Lost;
    return isLive() ? State::Live : State::Open;
}

ArvCamera* Grabber::usableCamera(const char* szOperation) const
{
    switch (state()) {
    case State::Closed:
    case State::Releasing:
        qCDebug(lcGrabber, "%s: no device open", szOperation);
        return nullptr;
    case State::Lost:
        qCDebug(lcGrabber, "%s: device %s is lost", szOperation, m_session.strName.c_str());
        return nullptr;
    case State::Open:
    case State::Live:
        break;
    }
    // Aravis's objects are not for two threads at once, and the camera takes a start only
    // after the stop's AcquisitionStop.
    if (m_pBehind != nullptr)
        m_pBehind->wait();
    return m_session.pCamera;
}

bool Grabber::isLost() const
{
    return m_session.pLoss != nullptr && m_session.pLoss->bLost.load();
}

bool Grabber::isLive() const
{
    return m_session.pLive != nullptr && m_gate.isOpen();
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
    // A device closed from inside one of its callbacks is free once that callback has returned.
    if (!CallbackScope::insideAny())
        OpenDevices::waitWhileReleasing(strName);

    std::lock_guard<std::mutex> lock(m_opMutex);
    if (m_session.isOpen()) {
        qCDebug(lcGrabber, "open %s: this grabber has %s open", strName.c_str(), m_session.strName.c_str());
        return false;
    }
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
        const auto aravisLock = Library::lockAravis();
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
    const std::string strUnusable = unusableDescription(pCamera);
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
    m_bHoldsDevice = true;
    describeFromCamera();
    qCDebug(lcGrabber, "opened %s", strName.c_str());
    return true;
}

// Returns without a word to the camera: the stream thread is joined, and what is left to write
// (AcquisitionStop, the trigger as found, Aravis's goodbyes at release) goes on behind, after
// whatever a stop left there, while the name stays held. From inside one of this grabber's
// callbacks the close stops delivery and acquisition at once and leaves the release, which joins
// the callback's thread, to a thread of its own.
bool Grabber::close()
{
    const auto deadline = std::chrono::steady_clock::now() + kGoodbyeWait;
    const bool bInsideCallback = CallbackScope::inside(m_hGrabber);
    if (!bInsideCallback)
        waitForReleaseInside();
    m_gate.close();
    if (bInsideCallback)
        m_watch.requestStop();
    else
        m_watch.stop();

    ClosedDevice device;
    std::shared_ptr<Releaser::Ending> pBehind;
    {
        std::lock_guard<std::mutex> lock(m_opMutex);
        const State current = state();
        if (current == State::Closed || current == State::Releasing)
            return false;
        const bool bLost = current == State::Lost;
        const bool bAcquiring = m_session.bAcquiring && !bLost;
        if (bAcquiring && bInsideCallback) {
            GError* error = nullptr;
            arv_camera_stop_acquisition(m_session.pCamera, &error);
            failed(error, "stopping acquisition");
        }
        if (!bLost)
            device.farewell = farewell(bAcquiring && !bInsideCallback);
        m_session.pLoss->bClosed = true;
        pBehind = BandwidthBudget::forget(m_session.strName, std::move(m_pBehind));
        device.session = std::move(m_session);
        m_bHoldsDevice = false;
        m_description.clear();
    }
    OpenDevices::markReleasing(device.session.strName);
    if (bInsideCallback) {
        qCDebug(lcGrabber, "close %s: inside a callback, released once it returns", device.session.strName.c_str());
        releaseAfterCallback(std::move(device), std::move(pBehind));
        forgetCallbacks();
        return true;
    }
    if (device.session.pLive != nullptr)
        device.session.pLive->stopReceiving();
    auto pDevice = std::make_shared<ClosedDevice>(std::move(device));
    const auto pReleased = Releaser::run(std::move(pBehind), [pDevice] { pDevice->release(); });
    forgetCallbacks();
    if (pReleased != nullptr)
        pReleased->waitUntil(deadline);
    return true;
}

// On a callback's thread, from close: the release joins this thread, so it runs on one of the
// Releaser's once the callback has returned, after what a stop left behind and after an
// earlier release of this kind (an open and a close again inside the same callback).
void Grabber::releaseAfterCallback(ClosedDevice device, std::shared_ptr<Releaser::Ending> pBehind)
{
    const std::string strName = device.session.strName;
    // The watch outlives the release: the grabber's destruction waits for the release.
    device.pWatch = &m_watch;
    device.onReleased = [pfnReclaim = m_pfnReclaim, hGrabber = m_hGrabber] {
        if (pfnReclaim != nullptr)
            pfnReclaim(hGrabber);
    };
    auto pDevice = std::make_shared<ClosedDevice>(std::move(device));
    std::lock_guard<std::mutex> lock(m_opMutex);
    auto job = [pPrevious = m_pReleaseInside, pDevice] {
        if (pPrevious != nullptr)
            pPrevious->wait();
        pDevice->release();
    };
    std::string strNoThread;
    m_pReleaseInside = Releaser::run(std::move(pBehind), std::move(job), Releaser::WithoutThread::Leave, &strNoThread);
    if (m_pReleaseInside == nullptr)
        qCWarning(lcGrabber, "close %s: no thread to release the device on (%s); it stays claimed", strName.c_str(),
                  strNoThread.c_str());
}

void Grabber::waitForReleaseInside()
{
    std::shared_ptr<Releaser::Ending> pRelease;
    {
        std::lock_guard<std::mutex> lock(m_opMutex);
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

void Grabber::leaveStreamBehind()
{
    std::shared_ptr<LiveStream> pLive(std::move(m_session.pLive));
    // Joined under the operation lock: with the gate closed the stream thread runs no callback
    // and takes no lock of ours.
    pLive->stopReceiving();
    // The job is the only holder of the stream and resets it itself, so that the release
    // (which writes the stream channel's port) runs on the library's thread.
    m_pBehind = Releaser::run(m_pBehind, [pLive = std::move(pLive)]() mutable { pLive.reset(); });
}

void Grabber::waitForWorkBehind()
{
    std::shared_ptr<Releaser::Ending> pBehind;
    {
        std::lock_guard<std::mutex> lock(m_opMutex);
        pBehind = m_pBehind;
    }
    if (pBehind != nullptr)
        pBehind->wait();
}

bool Grabber::setCallbacks(FRAME_READY_CALLBACK pfnFrame, void* pFrameData, DEVICE_LOST_CALLBACK pfnLost, void* pLostData)
{
    m_gate.setCallback({pfnFrame, pFrameData});
    std::lock_guard<std::mutex> lock(m_pLostCallback->mutex);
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
    std::lock_guard<std::mutex> lock(m_pLostCallback->mutex);
    return !m_pLostCallback->bSet;
}

void Grabber::onControlLost(ArvDevice* /*pDevice*/, gpointer pUserData)
{
    auto* pWatch = static_cast<LossWatch*>(pUserData);
    if (pWatch->bArmed.load(std::memory_order_acquire))
        pWatch->pReport->report();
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

bool Grabber::setFormat(int32_t nColourFormat)
{
    std::lock_guard<std::mutex> lock(m_opMutex);
    ArvCamera* pCamera = usableCamera("set format");
    if (pCamera == nullptr)
        return false;
    if (nColourFormat == IC_COLORFORMAT_NONE)
        return true;
    const std::vector<const char*> formats = pixelFormatsFor(nColourFormat);
    if (formats.empty()) {
        qCDebug(lcGrabber, "set format: colour format %d is unknown", nColourFormat);
        return false;
    }
    GError* error = nullptr;
    const char* szCurrent = arv_camera_get_pixel_format_as_string(pCamera, &error);
    if (failed(error, "reading the pixel format"))
        return false;
    for (const char* szFormat : formats) {
        if (szCurrent != nullptr && std::strcmp(szCurrent, szFormat) == 0)
            return true;
    }
    // The payload size, and with it the stream's buffers, would change under a running stream.
    if (isLive()) {
        qCDebug(lcGrabber, "set format: refused while live");
        return false;
    }
    if (!releaseKeptStream("set format"))
        return false;
    for (const char* szFormat : formats) {
        if (!offersEntry(arv_camera_get_device(pCamera), "PixelFormat", szFormat))
            continue;
        arv_camera_set_pixel_format_from_string(pCamera, szFormat, &error);
        if (failed(error, "setting the pixel format"))
            return false;
        describeFromCamera();
        return true;
    }
    qCDebug(lcGrabber, "set format: the camera cannot give colour format %d", nColourFormat);
    return false;
}

bool Grabber::imageDescription(ImageDescription& description) const
{
    return m_description.get(description);
}

bool Grabber::writeTrigger(bool bOn)
{
    ArvDevice* pDevice = arv_camera_get_device(m_session.pCamera);
    GError* error = nullptr;
    // Cameras without a selector have the one frame trigger only.
    if (offersEntry(pDevice, "TriggerSelector", "FrameStart")) {
        arv_device_set_string_feature_value(pDevice, "TriggerSelector", "FrameStart", &error);
        if (failed(error, "selecting the frame start trigger"))
            return false;
    }
    if (bOn) {
        arv_device_set_string_feature_value(pDevice, "TriggerSource", "Software", &error);
        if (failed(error, "selecting the software trigger source"))
            return false;
    }
    arv_device_set_string_feature_value(pDevice, "TriggerMode", bOn ? "On" : "Off", &error);
    return !failed(error, "switching the trigger mode");
}

bool Grabber::enableTrigger(bool bOn)
{
    std::lock_guard<std::mutex> lock(m_opMutex);
    if (usableCamera("enable trigger") == nullptr)
        return false;
    m_session.bTriggerChanged = true;
    if (writeTrigger(bOn))
        return true;
    if (!m_session.bAcquiring)
        return false;
    // Many cameras lock their trigger features during acquisition.
    qCDebug(lcGrabber, "enable trigger: retrying with acquisition stopped");
    GError* error = nullptr;
    arv_camera_stop_acquisition(m_session.pCamera, &error);
    if (failed(error, "stopping acquisition"))
        return false;
    const bool bWritten = writeTrigger(bOn);
    arv_camera_start_acquisition(m_session.pCamera, &error);
    return !failed(error, "restarting acquisition") && bWritten;
}

bool Grabber::startLive()
{
    // A release still running may be joining this grabber's watch.
    if (!CallbackScope::inside(m_hGrabber)) {
        waitForReleaseInside();
        m_watch.stop();
        waitForWorkBehind();
    }
    std::lock_guard<std::mutex> lock(m_opMutex);
    if (usableCamera("start live") == nullptr)
        return false;
    if (isLive())
        return true;
    if (!keepsStreamFor(m_session.pCamera) && !releaseKeptStream("start live"))
        return false;
    const bool bResumed = m_session.pLive != nullptr;
    // Read before acquisition starts: a new stream's first complete frame can be another
    // stream's, taken before the packet socket's filter, which is what the watch is for.
    const bool bProven = bResumed && m_session.pLive->hasCompletedAFrame();
    if (bResumed)
        m_session.pLive->resume();
    else
        m_session.pLive = createStream();
    if (m_session.pLive == nullptr)
        return false;
    GError* error = nullptr;
    arv_camera_set_acquisition_mode(m_session.pCamera, ARV_ACQUISITION_MODE_CONTINUOUS, &error);
    failed(error, "setting continuous acquisition");
    BandwidthBudget::join(m_session.strName, m_session.pCamera, m_session.settings, m_session.pCounters, m_session.pLoss);
    m_gate.open();
    arv_camera_start_acquisition(m_session.pCamera, &error);
    if (failed(error, "starting acquisition")) {
        BandwidthBudget::leave(m_session.strName);
        m_gate.close();
        m_session.pLive->pause();
        return false;
    }
    m_session.bAcquiring = true;
    // A kept stream that completed a frame in an earlier run is known to receive.
    if (!bProven)
        watchReceivePath();
    qCDebug(lcGrabber, "live on %s%s", m_session.strName.c_str(), bResumed ? ", the stream kept from the last stop" : "");
    return true;
}

// With the operation lock held. Where the library's own receiver cannot set up its stream
// channel, Aravis's stream receives, for the rest of the open.
std::unique_ptr<LiveStream> Grabber::createStream()
{
    const StreamSink sink {m_hGrabber, &m_gate, m_session.pCounters.get(), &m_description};
    std::unique_ptr<LiveStream> pLive = LiveStream::create(m_session.pCamera, m_session.settings, sink);
    if (pLive != nullptr || m_session.settings.receiver != StreamSettings::Receiver::Gvsp)
        return pLive;
    qCWarning(lcGrabber, "start live %s: the library's own receiver could not start; receiving through Aravis's stream",
              m_session.strName.c_str());
    m_session.settings.fallBackToAravis(m_session.pCamera);
    return LiveStream::create(m_session.pCamera, m_session.settings, sink);
}

// With the operation lock held: whether the kept stream's buffers still fit the camera's frames.
bool Grabber::keepsStreamFor(ArvCamera* pCamera) const
{
    if (m_session.pLive == nullptr)
        return true;
    GError* error = nullptr;
    const guint nPayload = arv_camera_get_payload(pCamera, &error);
    return !failed(error, "reading the payload size") && nPayload == m_session.pLive->payloadBytes();
}

// With the operation lock held and delivery closed. Inside the stream's own callback its thread
// cannot be joined, so the stream stays and the operation is refused.
bool Grabber::releaseKeptStream(const char* szOperation)
{
    if (m_session.pLive == nullptr)
        return true;
    if (CallbackScope::inside(m_hGrabber)) {
        qCDebug(lcGrabber, "%s: refused inside a callback, as the stream kept from the last stop must be made anew", szOperation);
        return false;
    }
    leaveStreamBehind();
    return true;
}

// With the operation lock held, acquisition just started.
void Grabber::watchReceivePath()
{
    if (!m_session.settings.bPacketSocket)
        return;
    PacketSocketWatch::Actions actions {[this] { return discardedPackets(); }, [this] { return restartStream(false); },
                                        [this] { restartStream(true); }};
    if (!m_watch.start(m_session.pLive->unreadSocket(), m_session.pCounters.get(), std::move(actions)))
        qCDebug(lcGrabber, "start live: the packet socket of the previous run is still watched; this run is not");
}

// Watch thread.
uint64_t Grabber::discardedPackets() const
{
    std::lock_guard<std::mutex> lock(m_opMutex);
    return m_session.pLive != nullptr ? m_session.pLive->discardedPackets() : 0;
}

// Watch thread. Never holds the operation lock while it joins the old stream's thread, whose
// frame callback may call into this grabber; gives up wherever a stop came in between.
int Grabber::restartStream(bool bOnUdp)
{
    const char* szOperation = bOnUdp ? "receiving through the UDP socket" : "starting a fresh stream";
    std::unique_ptr<LiveStream> pOld;
    {
        std::lock_guard<std::mutex> lock(m_opMutex);
        if (m_watch.stopRequested() || !isLive() || usableCamera(szOperation) == nullptr)
            return -1;
        GError* error = nullptr;
        arv_camera_stop_acquisition(m_session.pCamera, &error);
        failed(error, "stopping acquisition");
        pOld = std::move(m_session.pLive);
    }
    pOld.reset();

    std::lock_guard<std::mutex> lock(m_opMutex);
    if (m_watch.stopRequested() || m_session.pLive != nullptr || !m_gate.isOpen() || usableCamera(szOperation) == nullptr)
        return -1;
    if (bOnUdp) {
        m_session.settings.fallBackToUdp(m_session.pCamera);
        m_session.pCounters->nPacketSocketFallbacks.fetch_add(1, std::memory_order_relaxed);
    } else {
        m_session.pCounters->nFreshStreams.fetch_add(1, std::memory_order_relaxed);
    }
    m_session.pLive = createStream();
    if (m_session.pLive == nullptr)
        return -1;
    GError* error = nullptr;
    arv_camera_start_acquisition(m_session.pCamera, &error);
    if (failed(error, "restarting acquisition"))
        return -1;
    return m_session.pLive->unreadSocket();
}

// The stream stays for the next start: the stop closes delivery, pauses the stream and leaves
// AcquisitionStop behind; from inside the stream's own callback it writes it at once.
bool Grabber::stopLive()
{
    const auto deadline = std::chrono::steady_clock::now() + kGoodbyeWait;
    const bool bInsideCallback = m_gate.close();
    if (bInsideCallback)
        m_watch.requestStop();
    else
        m_watch.stop();
    std::shared_ptr<Releaser::Ending> pStopped;
    {
        std::lock_guard<std::mutex> lock(m_opMutex);
        const State current = state();
        if (current == State::Closed || current == State::Releasing)
            return false;
        if (m_session.pLive == nullptr || !m_session.bAcquiring)
            return true;
        m_session.pLive->pause();
        m_session.bAcquiring = false;
        BandwidthBudget::leave(m_session.strName);
        if (isLost())
            return true;
        if (bInsideCallback) {
            GError* error = nullptr;
            arv_camera_stop_acquisition(m_session.pCamera, &error);
            failed(error, "stopping acquisition");
            return true;
        }
        leaveAcquisitionStopBehind();
        pStopped = m_pBehind;
    }
    if (pStopped != nullptr)
        pStopped->waitUntil(deadline);
    return true;
}

void Grabber::leaveAcquisitionStopBehind()
{
    auto* pCamera = static_cast<ArvCamera*>(g_object_ref(m_session.pCamera));
    std::shared_ptr<const LossReport> pLoss = m_session.pLoss;
    m_pBehind = Releaser::run(m_pBehind, [pCamera, pLoss] {
        if (!pLoss->bLost.load()) {
            GError* error = nullptr;
            arv_camera_stop_acquisition(pCamera, &error);
            failed(error, "stopping acquisition");
        }
        g_object_unref(pCamera);
    });
}

bool Grabber::softwareTrigger()
{
    std::lock_guard<std::mutex> lock(m_opMutex);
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
    std::lock_guard<std::mutex> lock(m_opMutex);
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
