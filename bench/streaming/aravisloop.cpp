// SPDX-License-Identifier: LGPL-2.1-or-later
// The plain peer: an Aravis stream callback per camera that takes each buffer, touches it and gives it back.
#include "aravisloop.h"

#include "cameraframefilter.h"
#include "framenumber.h"
#include "logging.h"
#include "socketbuffer.h"
#include "streamcounters.h"
#include "streamsettings.h"
#include "triggertiming.h"

#include <arv.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr guint kBuffers = 16;

struct LoopStream {
    ArvCamera* pCamera = nullptr;
    ArvStream* pStream = nullptr;
    double dOpenAt = 0.0;
    guint nPayload = 0;
    // Stream thread only, once acquisition started.
    CameraFrameFilter filter {false};
    FrameNumbering numbering;
    // Written by the stream thread, read by the main thread.
    std::atomic<uint64_t> nFrames {0};
    std::atomic<uint64_t> nIncomplete {0};
    std::atomic<int64_t> nLost {0};
    std::atomic<uint8_t> nTouched {0};
    std::atomic<double> dFirstFrameAt {0.0};
    std::atomic<double> dLastFrameAt {0.0}; // stored before nFrames counts the frame
};

// Stream thread.
void onStreamEvent(void* pUserData, ArvStreamCallbackType type, ArvBuffer*)
{
    if (type != ARV_STREAM_CALLBACK_TYPE_BUFFER_DONE)
        return;
    auto* pLoop = static_cast<LoopStream*>(pUserData);
    ArvBuffer* pBuffer = arv_stream_try_pop_buffer(pLoop->pStream);
    if (pBuffer == nullptr)
        return;
    const ArvBufferStatus status = arv_buffer_get_status(pBuffer);
    // As the library: only buffers that stand for a frame of the camera's are counted.
    if (pLoop->filter.standsForAFrame(pBuffer)) {
        const FrameNumbering::Step step = pLoop->numbering.next(arv_buffer_get_frame_id(pBuffer));
        pLoop->nLost.fetch_add(static_cast<int64_t>(step.nLost) - static_cast<int64_t>(step.nFound), std::memory_order_relaxed);
        if (step.bCounted && status == ARV_BUFFER_STATUS_SUCCESS) {
            size_t nSize = 0;
            const auto* pData = static_cast<const uint8_t*>(arv_buffer_get_data(pBuffer, &nSize));
            if (nSize > 0)
                pLoop->nTouched.store(static_cast<uint8_t>(pData[0] + pData[nSize - 1]), std::memory_order_relaxed);
            const double dNow = wallSeconds();
            if (pLoop->dFirstFrameAt.load(std::memory_order_relaxed) == 0.0)
                pLoop->dFirstFrameAt.store(dNow, std::memory_order_relaxed);
            pLoop->dLastFrameAt.store(dNow, std::memory_order_relaxed);
            pLoop->nFrames.fetch_add(1, std::memory_order_release);
        } else if (step.bCounted) {
            pLoop->nIncomplete.fetch_add(1, std::memory_order_relaxed);
        }
    }
    // Marked unknown, as the library does, so a buffer whose leader is lost keeps no stale id.
    arv_buffer_set_frame_id(pBuffer, FrameNumbering::kUnknownId);
    arv_stream_push_buffer(pLoop->pStream, pBuffer);
}

// Opens the camera and its stream; acquisition is not started yet.
bool open(LoopStream& loop, const std::string& strName, bool bPacketSocket)
{
    loop.dOpenAt = wallSeconds();
    GError* error = nullptr;
    loop.pCamera = arv_camera_new(strName.c_str(), &error);
    if (failed(error, "opening the camera") || loop.pCamera == nullptr)
        return false;
    StreamSettings settings = StreamSettings::choose(loop.pCamera);
    // Aravis's own stream, whatever TISGRABBER_RECEIVER says.
    settings.receiver = StreamSettings::Receiver::Aravis;
    settings.bPacketSocket = bPacketSocket;
    loop.filter = CameraFrameFilter(bPacketSocket);
    settings.applyToDevice(loop.pCamera);
    loop.pStream = arv_camera_create_stream(loop.pCamera, &onStreamEvent, &loop, &error);
    if (failed(error, "creating the stream") || loop.pStream == nullptr)
        return false;
    StreamCounters counters;
    settings.applyToStream(loop.pStream, findStreamSocket(ARV_GV_STREAM(loop.pStream)), &counters);
    loop.nPayload = arv_camera_get_payload(loop.pCamera, &error);
    failed(error, "reading the payload size");
    for (guint i = 0; i < kBuffers; ++i) {
        ArvBuffer* pBuffer = arv_buffer_new(loop.nPayload, nullptr);
        arv_buffer_set_frame_id(pBuffer, FrameNumbering::kUnknownId);
        arv_stream_push_buffer(loop.pStream, pBuffer);
    }
    arv_camera_set_acquisition_mode(loop.pCamera, ARV_ACQUISITION_MODE_CONTINUOUS, &error);
    return !failed(error, "setting continuous acquisition");
}

bool startAcquisition(LoopStream& loop)
{
    GError* error = nullptr;
    arv_camera_start_acquisition(loop.pCamera, &error);
    return !failed(error, "starting acquisition");
}

bool start(LoopStream& loop, const std::string& strName, bool bPacketSocket)
{
    return open(loop, strName, bPacketSocket) && startAcquisition(loop);
}

// The plain loop's stop keeps its stream, as a host that starts again soon would: acquisition
// off, nothing else.
double stop(LoopStream& loop)
{
    const double dStart = wallSeconds();
    GError* error = nullptr;
    if (loop.pCamera != nullptr) {
        arv_camera_stop_acquisition(loop.pCamera, &error);
        failed(error, "stopping acquisition");
    }
    return (wallSeconds() - dStart) * 1e3;
}

// The callback may still run while the stream is released; it finds the stream until then
// (g_clear_object would clear the pointer first).
void release(LoopStream& loop)
{
    if (loop.pStream != nullptr)
        g_object_unref(loop.pStream);
    loop.pStream = nullptr;
    g_clear_object(&loop.pCamera);
}

std::vector<uint64_t> framesOfEach(const std::vector<std::unique_ptr<LoopStream>>& loops)
{
    std::vector<uint64_t> frames;
    for (const auto& pLoop : loops)
        frames.push_back(pLoop->nFrames.load(std::memory_order_relaxed));
    return frames;
}

// Every frame id the streams have accounted for: delivered, broken or never seen.
uint64_t sentOf(const std::vector<std::unique_ptr<LoopStream>>& loops)
{
    int64_t nSent = 0;
    for (const auto& pLoop : loops) {
        nSent += static_cast<int64_t>(pLoop->nFrames.load(std::memory_order_relaxed) + pLoop->nIncomplete.load(std::memory_order_relaxed))
            + pLoop->nLost.load(std::memory_order_relaxed);
    }
    return static_cast<uint64_t>(std::max<int64_t>(nSent, 0));
}

double openToFrameMs(const std::vector<std::unique_ptr<LoopStream>>& loops)
{
    std::vector<double> delays;
    for (const auto& pLoop : loops) {
        const double dFirst = pLoop->dFirstFrameAt.load(std::memory_order_relaxed);
        if (dFirst > 0.0)
            delays.push_back((dFirst - pLoop->dOpenAt) * 1e3);
    }
    return delays.empty() ? -1.0 : median(delays);
}

// One stream, kept over all cycles: starts and stops of acquisition, after a pause in which a
// few frames arrive; the median stop.
RunFigures cycleAravisLoop(const PeerRequest& request, bool bPacketSocket)
{
    RunFigures figures;
    figures.strPath = bPacketSocket ? "packet" : "udp";
    LoopStream loop;
    std::vector<double> stops;
    bool bOpen = open(loop, request.cameras.front(), bPacketSocket);
    for (int i = 0; bOpen && i < request.nStopCycles; ++i) {
        bOpen = startAcquisition(loop);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stops.push_back(stop(loop));
    }
    figures.nFrames = loop.nFrames.load();
    figures.dStopMs = medianOf(stops);
    figures.bValid = bOpen;
    release(loop);
    return figures;
}

RunFigures triggerAravisLoop(const PeerRequest& request, bool bPacketSocket)
{
    RunFigures figures;
    figures.strPath = bPacketSocket ? "packet" : "udp";
    LoopStream loop;
    GError* error = nullptr;
    bool bReady = open(loop, request.cameras.front(), bPacketSocket);
    if (bReady) {
        arv_camera_set_trigger(loop.pCamera, "Software", &error);
        bReady = !failed(error, "setting the software trigger") && startAcquisition(loop);
    }
    if (bReady) {
        timeTriggers(
            request.nTriggers, request.dTriggerPeriodSeconds,
            [&loop] {
                GError* pError = nullptr;
                arv_camera_software_trigger(loop.pCamera, &pError);
                return !failed(pError, "triggering");
            },
            [&loop] { return loop.nFrames.load(std::memory_order_acquire); },
            [&loop] { return loop.dLastFrameAt.load(std::memory_order_relaxed); }, figures);
        figures.nFrames = loop.nFrames.load();
        figures.bValid = true;
        stop(loop);
        // The camera free-running again for the peer after this one.
        arv_camera_clear_triggers(loop.pCamera, &error);
        failed(error, "clearing the triggers");
    }
    release(loop);
    return figures;
}

}

RunFigures runAravisLoop(const PeerRequest& request, bool bPacketSocket)
{
    if (request.nStopCycles > 0)
        return cycleAravisLoop(request, bPacketSocket);
    if (request.nTriggers > 0)
        return triggerAravisLoop(request, bPacketSocket);
    RunFigures figures;
    figures.strPath = bPacketSocket ? "packet" : "udp";
    figures.nBaselineRssKb = residentKb();
    std::vector<std::unique_ptr<LoopStream>> loops;
    bool bStarted = true;
    for (const std::string& strName : request.cameras) {
        loops.push_back(std::make_unique<LoopStream>());
        bStarted = start(*loops.back(), strName, bPacketSocket) && bStarted;
    }
    if (bStarted) {
        measureWindow(request.dWarmUpSeconds, request.dSeconds, [&loops] { return framesOfEach(loops); },
                      [&loops] { return sentOf(loops); }, request.senders, figures);
        figures.dOpenToFrameMs = openToFrameMs(loops);
        figures.nBufferBytes = static_cast<uint64_t>(kBuffers) * loops.front()->nPayload;
    }
    for (auto& pLoop : loops) {
        figures.dStopMs = std::max(figures.dStopMs, stop(*pLoop));
        release(*pLoop);
        figures.nIncomplete += pLoop->nIncomplete.load();
        figures.nLost += pLoop->nLost.load();
    }
    return figures;
}
