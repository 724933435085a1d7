// SPDX-License-Identifier: LGPL-2.1-or-later
// Grabber's acquisition: start, stop, format and trigger, and the stream kept from one start to the next.
#include "grabber.h"

#include "aravisstream.h"
#include "bandwidthbudget.h"
#include "callbackscope.h"
#include "genicamnode.h"
#include "gvspstream.h"
#include "logging.h"

#include <cstring>

namespace {

// How long a stop, and a start that failed, wait for the AcquisitionStop they leave behind (as
// close does for its goodbyes).
constexpr std::chrono::milliseconds kStopWait {80};

// The stream of the receiver the settings name, with its buffers; acquisition is the caller's
// to start. Null on failure.
std::unique_ptr<LiveStream> streamOf(ArvCamera* pCamera, const StreamSettings& settings, const StreamSink& sink)
{
    if (settings.receiver == StreamSettings::Receiver::Gvsp)
        return GvspStream::create(pCamera, settings, sink);
    return AravisStream::create(pCamera, settings, sink);
}

}

bool Grabber::startLive()
{
    if (CallbackScope::inside(m_hGrabber))
        return startInsideCallback();
    MutexLock sequence(m_sequence);
    return startFromHost();
}

bool Grabber::startFromHost()
{
    const Deadline deadline = std::chrono::steady_clock::now() + kStopWait;
    // A watch left from an earlier run, the release of a device closed inside a callback and
    // the work behind end first, each waited for with the operation lock given up.
    waitForReleaseInside();
    m_watch.stop();
    if (const auto pBehind = workBehind())
        pBehind->wait();
    // So does a frame callback still running from before the stop (a stop inside it returns at
    // once): resuming Aravis's stream on its UDP socket holds the stream thread that runs it,
    // under the operation lock the callback's own calls take. Shut, the gate lets no other in.
    if (!m_gate.isOpen())
        m_gate.waitIdle();
    std::shared_ptr<Releaser::Ending> pStopped;
    {
        MutexLock op(m_opMutex);
        if (usableCamera("start live") == nullptr)
            return false;
        if (isLive())
            return true;
        if (!keepsStreamFor(m_session.pCamera)) {
            renewStream("start live");
            if (usableCamera("start live") == nullptr)
                return false;
            if (isLive())
                return true;
        }
        // Read before acquisition starts: a new stream's first complete frame can be another
        // stream's, taken before the packet socket's filter, which is what the watch is for.
        const bool bProven = m_session.pLive != nullptr && m_session.pLive->hasCompletedAFrame();
        if (goLive(false)) {
            if (!bProven)
                watchReceivePath();
            return true;
        }
        pStopped = m_pBehind;
    }
    // No frame reaches the host once the failed start has answered.
    m_gate.waitIdle();
    if (pStopped != nullptr)
        pStopped->waitUntil(deadline);
    return false;
}

// The stream thread's own callback may resume the kept stream, never make it anew (its thread
// cannot be joined here); the packet socket's watch is for the host's starts.
bool Grabber::startInsideCallback()
{
    MutexLock op(m_opMutex);
    if (usableCamera("start live") == nullptr)
        return false;
    if (isLive())
        return true;
    if (!keepsStreamFor(m_session.pCamera)) {
        qCDebug(lcGrabber, "start live: refused inside a callback, as the stream kept from the last stop must be made anew");
        return false;
    }
    return goLive(true);
}

bool Grabber::goLive(bool bInsideCallback)
{
    const bool bResumed = m_session.pLive != nullptr;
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
        m_gate.shut();
        m_session.pLive->pause();
        // The camera may have started though its answer was lost: it is left as found.
        if (bInsideCallback) {
            arv_camera_stop_acquisition(m_session.pCamera, &error);
            failed(error, "stopping acquisition");
        } else {
            leaveAcquisitionStopBehind();
        }
        return false;
    }
    setState(State::Live);
    qCDebug(lcGrabber, "live on %s%s", m_session.strName.c_str(), bResumed ? ", the stream kept from the last stop" : "");
    return true;
}

// Where the library's own receiver cannot set up its stream channel, Aravis's stream receives,
// for the rest of the open.
std::unique_ptr<LiveStream> Grabber::createStream()
{
    const StreamSink sink {m_hGrabber, &m_gate, m_session.pCounters, &m_description};
    std::unique_ptr<LiveStream> pLive = streamOf(m_session.pCamera, m_session.settings, sink);
    if (pLive != nullptr || m_session.settings.receiver != StreamSettings::Receiver::Gvsp)
        return pLive;
    qCWarning(lcGrabber, "start live %s: the library's own receiver could not start; receiving through Aravis's stream",
              m_session.strName.c_str());
    m_session.settings.fallBackToAravis(m_session.pCamera);
    return streamOf(m_session.pCamera, m_session.settings, sink);
}

// Whether the kept stream's buffers still fit the camera's frames.
bool Grabber::keepsStreamFor(ArvCamera* pCamera) const
{
    if (m_session.pLive == nullptr)
        return true;
    GError* error = nullptr;
    const guint nPayload = arv_camera_get_payload(pCamera, &error);
    return !failed(error, "reading the payload size") && nPayload == m_session.pLive->payloadBytes();
}

void Grabber::renewStream(const char* szOperation)
{
    std::unique_ptr<LiveStream> pStale = std::move(m_session.pLive);
    qCDebug(lcGrabber, "%s: the stream kept from the last stop is made anew", szOperation);
    {
        MutexUnlock unlocked(m_opMutex);
        pStale->stopReceiving();
    }
    leaveStreamBehind(std::move(pStale));
}

void Grabber::leaveStreamBehind(std::unique_ptr<LiveStream> pJoined)
{
    // The job is the only holder of the stream and resets it itself, so that the release (which
    // writes the stream channel's port) runs on the library's thread.
    std::shared_ptr<LiveStream> pLive(std::move(pJoined));
    m_pBehind = Releaser::run(m_pBehind, [pLive = std::move(pLive)]() mutable { pLive.reset(); });
}

std::shared_ptr<const std::atomic<bool>> Grabber::leaveAcquisitionStopBehind()
{
    auto* pCamera = static_cast<ArvCamera*>(g_object_ref(m_session.pCamera));
    std::shared_ptr<const LossReport> pLoss = m_session.pLoss;
    auto pAnswered = std::make_shared<std::atomic<bool>>(false);
    m_pBehind = Releaser::run(m_pBehind, [pCamera, pLoss, pAnswered] {
        if (!pLoss->bLost.load()) {
            GError* error = nullptr;
            arv_camera_stop_acquisition(pCamera, &error);
            pAnswered->store(!failed(error, "stopping acquisition"));
        }
        g_object_unref(pCamera);
    });
    return pAnswered;
}

std::shared_ptr<Releaser::Ending> Grabber::workBehind() const
{
    MutexLock op(m_opMutex);
    return m_pBehind;
}

// The stream stays for the next start: the stop shuts delivery, pauses the stream and leaves
// AcquisitionStop behind; from inside the stream's own callback it writes it at once.
bool Grabber::stopLive()
{
    if (CallbackScope::inside(m_hGrabber))
        return stopInsideCallback();
    MutexLock sequence(m_sequence);
    return stopFromHost();
}

bool Grabber::stopFromHost()
{
    const Deadline deadline = std::chrono::steady_clock::now() + kStopWait;
    std::shared_ptr<Releaser::Ending> pStopped;
    {
        MutexLock op(m_opMutex);
        if (!isAccessAllowed("stop live", {State::Open, State::Live, State::Lost}))
            return false;
        if (pauseDelivery()) {
            leaveAcquisitionStopBehind();
            pStopped = m_pBehind;
        }
    }
    m_gate.waitIdle();
    m_watch.stop();
    if (pStopped != nullptr)
        pStopped->waitUntil(deadline);
    return true;
}

bool Grabber::stopInsideCallback()
{
    {
        MutexLock op(m_opMutex);
        if (!isAccessAllowed("stop live", {State::Open, State::Live, State::Lost}))
            return false;
        if (pauseDelivery()) {
            GError* error = nullptr;
            arv_camera_stop_acquisition(m_session.pCamera, &error);
            failed(error, "stopping acquisition");
        }
    }
    // Inside the lost callback a frame callback may still run on the stream thread; once the
    // stop has returned, none does.
    m_gate.waitIdle();
    return true;
}

bool Grabber::pauseDelivery()
{
    m_gate.shut();
    m_watch.requestStop();
    if (m_session.pLive != nullptr)
        m_session.pLive->pause();
    if (!isLive())
        return false;
    BandwidthBudget::leave(m_session.strName);
    setState(State::Open);
    return true;
}

bool Grabber::setFormat(int32_t nColourFormat)
{
    if (CallbackScope::inside(m_hGrabber))
        return setFormatInsideCallback(nColourFormat);
    MutexLock sequence(m_sequence);
    return setFormatFromHost(nColourFormat);
}

bool Grabber::setFormatFromHost(int32_t nColourFormat)
{
    const std::vector<const char*> formats = pixelFormatsFor(nColourFormat);
    MutexLock op(m_opMutex);
    for (;;) {
        switch (formatStep(nColourFormat, formats)) {
        case FormatStep::Done:
            return true;
        case FormatStep::Failed:
            return false;
        case FormatStep::NeedsNewStream:
            // Checked again once the stream is joined: a callback may have acted meanwhile.
            renewStream("set format");
            continue;
        case FormatStep::Change:
            return changeFormat(nColourFormat, formats);
        }
    }
}

bool Grabber::setFormatInsideCallback(int32_t nColourFormat)
{
    const std::vector<const char*> formats = pixelFormatsFor(nColourFormat);
    MutexLock op(m_opMutex);
    switch (formatStep(nColourFormat, formats)) {
    case FormatStep::Done:
        return true;
    case FormatStep::Failed:
        return false;
    case FormatStep::NeedsNewStream:
        qCDebug(lcGrabber, "set format: refused inside a callback, as the stream kept from the last stop must be made anew");
        return false;
    case FormatStep::Change:
        break;
    }
    return changeFormat(nColourFormat, formats);
}

Grabber::FormatStep Grabber::formatStep(int32_t nColourFormat, const std::vector<const char*>& formats)
{
    ArvCamera* pCamera = usableCamera("set format");
    if (pCamera == nullptr)
        return FormatStep::Failed;
    if (nColourFormat == IC_COLORFORMAT_NONE)
        return FormatStep::Done;
    if (formats.empty()) {
        qCDebug(lcGrabber, "set format: colour format %d is unknown", nColourFormat);
        return FormatStep::Failed;
    }
    GError* error = nullptr;
    const char* szCurrent = arv_camera_get_pixel_format_as_string(pCamera, &error);
    if (failed(error, "reading the pixel format"))
        return FormatStep::Failed;
    for (const char* szFormat : formats) {
        if (szCurrent != nullptr && std::strcmp(szCurrent, szFormat) == 0)
            return FormatStep::Done;
    }
    // The payload size, and with it the stream's buffers, would change under a running stream.
    if (isLive()) {
        qCDebug(lcGrabber, "set format: refused while live");
        return FormatStep::Failed;
    }
    return m_session.pLive != nullptr ? FormatStep::NeedsNewStream : FormatStep::Change;
}

bool Grabber::changeFormat(int32_t nColourFormat, const std::vector<const char*>& formats)
{
    ArvCamera* pCamera = m_session.pCamera;
    for (const char* szFormat : formats) {
        if (!offersEntry(arv_camera_get_device(pCamera), "PixelFormat", szFormat))
            continue;
        GError* error = nullptr;
        arv_camera_set_pixel_format_from_string(pCamera, szFormat, &error);
        if (failed(error, "setting the pixel format"))
            return false;
        describeFromCamera();
        return true;
    }
    qCDebug(lcGrabber, "set format: the camera cannot give colour format %d", nColourFormat);
    return false;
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
    MutexLock op(m_opMutex);
    if (usableCamera("enable trigger") == nullptr)
        return false;
    m_session.bTriggerChanged = true;
    if (writeTrigger(bOn))
        return true;
    if (!isLive())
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
