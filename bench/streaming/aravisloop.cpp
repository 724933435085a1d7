// The plain peer: an Aravis stream callback per camera that takes each buffer, touches it and gives it back.
#include "aravisloop.h"

#include "cameraframefilter.h"
#include "framenumber.h"
#include "logging.h"
#include "streamcounters.h"
#include "streamsettings.h"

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
    // Stream thread only, once acquisition started.
    CameraFrameFilter filter {false};
    FrameNumbering numbering;
    // Written by the stream thread, read by the main thread.
    std::atomic<uint64_t> nFrames {0};
    std::atomic<uint64_t> nIncomplete {0};
    std::atomic<int64_t> nLost {0};
    std::atomic<uint8_t> nTouched {0};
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
            pLoop->nFrames.fetch_add(1, std::memory_order_relaxed);
        } else if (step.bCounted) {
            pLoop->nIncomplete.fetch_add(1, std::memory_order_relaxed);
        }
    }
    // Marked unknown, as the library does, so a buffer whose leader is lost keeps no stale id.
    arv_buffer_set_frame_id(pBuffer, FrameNumbering::kUnknownId);
    arv_stream_push_buffer(pLoop->pStream, pBuffer);
}

bool start(LoopStream& loop, const std::string& strName, bool bPacketSocket)
{
    GError* error = nullptr;
    loop.pCamera = arv_camera_new(strName.c_str(), &error);
    if (failed(error, "opening the camera") || loop.pCamera == nullptr)
        return false;
    StreamSettings settings = StreamSettings::choose(loop.pCamera);
    settings.bPacketSocket = bPacketSocket;
    loop.filter = CameraFrameFilter(bPacketSocket);
    settings.applyToDevice(loop.pCamera);
    loop.pStream = arv_camera_create_stream(loop.pCamera, &onStreamEvent, &loop, &error);
    if (failed(error, "creating the stream") || loop.pStream == nullptr)
        return false;
    StreamCounters counters;
    settings.applyToStream(loop.pStream, &counters);
    const guint nPayload = arv_camera_get_payload(loop.pCamera, &error);
    failed(error, "reading the payload size");
    for (guint i = 0; i < kBuffers; ++i) {
        ArvBuffer* pBuffer = arv_buffer_new(nPayload, nullptr);
        arv_buffer_set_frame_id(pBuffer, FrameNumbering::kUnknownId);
        arv_stream_push_buffer(loop.pStream, pBuffer);
    }
    arv_camera_set_acquisition_mode(loop.pCamera, ARV_ACQUISITION_MODE_CONTINUOUS, &error);
    failed(error, "setting continuous acquisition");
    arv_camera_start_acquisition(loop.pCamera, &error);
    return !failed(error, "starting acquisition");
}

// The plain loop's stop: acquisition off, then the stream released, which joins its thread.
double stop(LoopStream& loop)
{
    const double dStart = wallSeconds();
    GError* error = nullptr;
    if (loop.pCamera != nullptr) {
        arv_camera_stop_acquisition(loop.pCamera, &error);
        failed(error, "stopping acquisition");
    }
    // The callback may still run while the stream is released; it finds the stream until then.
    g_object_unref(loop.pStream);
    loop.pStream = nullptr;
    const double dMs = (wallSeconds() - dStart) * 1e3;
    g_clear_object(&loop.pCamera);
    return dMs;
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

}

// Starts and stops of the first camera, after a pause in which a few frames arrive; the median stop.
RunFigures cycleAravisLoop(const PeerRequest& request, bool bPacketSocket)
{
    RunFigures figures;
    figures.strPath = bPacketSocket ? "packet" : "udp";
    std::vector<double> stops;
    for (int i = 0; i < request.nStopCycles; ++i) {
        LoopStream loop;
        if (!start(loop, request.cameras.front(), bPacketSocket))
            return figures;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        figures.nFrames += loop.nFrames.load();
        stops.push_back(stop(loop));
    }
    figures.dStopMs = medianOf(stops);
    figures.bValid = true;
    return figures;
}

RunFigures runAravisLoop(const PeerRequest& request, bool bPacketSocket)
{
    if (request.nStopCycles > 0)
        return cycleAravisLoop(request, bPacketSocket);
    RunFigures figures;
    figures.strPath = bPacketSocket ? "packet" : "udp";
    std::vector<std::unique_ptr<LoopStream>> loops;
    bool bStarted = true;
    for (const std::string& strName : request.cameras) {
        loops.push_back(std::make_unique<LoopStream>());
        bStarted = start(*loops.back(), strName, bPacketSocket) && bStarted;
    }
    if (bStarted) {
        measureWindow(request.dWarmUpSeconds, request.dSeconds, [&loops] { return framesOfEach(loops); },
                      [&loops] { return sentOf(loops); }, figures);
    }
    for (auto& pLoop : loops) {
        figures.dStopMs = std::max(figures.dStopMs, stop(*pLoop));
        figures.nIncomplete += pLoop->nIncomplete.load();
        figures.nLost += pLoop->nLost.load();
    }
    return figures;
}
