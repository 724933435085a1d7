// SPDX-License-Identifier: LGPL-2.1-or-later
// The GStreamer peer: `aravissrc ! fakesink` per camera, in one process, counted at the sink.
#include "gstreamerrun.h"

#include <gst/gst.h>

#include "roundstats.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Opens a pipeline for each requested camera, lets them warm up, and takes the difference of frame
// and CPU counters across a timed sleep. The sinks' streaming threads report through one
// process-wide counter and a first-frame time per pipeline, which the main thread reads. A camera
// that fails to open or play cancels the window, yet the pipelines already kept are still stopped
// and released.
constexpr int kBuffers = 16;

// Streaming threads of the pipelines add, the main thread reads.
std::atomic<uint64_t> g_nFrames {0};

// One camera's pipeline: when it was opened and when its sink saw the first frame.
struct Pipeline {
    GstElement* pPipeline = nullptr;
    double dOpenAt = 0.0;
    std::atomic<double> dFirstFrameAt {0.0}; // written by its streaming thread
};

void onHandoff(GstElement*, GstBuffer*, GstPad*, gpointer pUserData)
{
    auto* pPipeline = static_cast<Pipeline*>(pUserData);
    // Zero stands for no frame yet, so later frames leave the time alone. A separate load and
    // store are enough because one streaming thread writes this field.
    if (pPipeline->dFirstFrameAt.load(std::memory_order_relaxed) == 0.0)
        pPipeline->dFirstFrameAt.store(wallSeconds(), std::memory_order_relaxed);
    g_nFrames.fetch_add(1, std::memory_order_relaxed);
}

std::string pipelineText(const PeerRequest& request, const std::string& strName)
{
    char aText[512];
    // fakesink emits no handoff signal unless signal-handoffs is set, so the count depends on it;
    // sync=false keeps the sink from holding frames back until their timestamps.
    std::snprintf(aText, sizeof aText,
                  "aravissrc camera-name=\"%s\" packet-size=%d num-arv-buffers=%d exposure=1000 ! "
                  "video/x-raw,format=%s,width=%d,height=%d,framerate=%d/1 ! fakesink name=sink sync=false signal-handoffs=true",
                  strName.c_str(), request.nPacketSize, kBuffers, request.bRgb ? "RGB" : "GRAY8", request.nWidth, request.nHeight,
                  static_cast<int>(request.dRate));
    return aText;
}

}

RunFigures runGstreamer(const PeerRequest& request)
{
    RunFigures figures;
    // Without CAP_NET_RAW Aravis can only take the UDP socket.
    figures.strPath = request.strPeer == "gstreamer-udp" ? "udp" : "default";
    figures.nIncomplete = 0;
    figures.nLost = -1;
    gst_init(nullptr, nullptr);
    figures.nBaselineRssKb = residentKb();
    std::vector<std::unique_ptr<Pipeline>> pipelines;
    bool bPlaying = true;
    for (const std::string& strName : request.cameras) {
        auto pEntry = std::make_unique<Pipeline>();
        pEntry->dOpenAt = wallSeconds();
        GError* error = nullptr;
        pEntry->pPipeline = gst_parse_launch(pipelineText(request, strName).c_str(), &error);
        if (pEntry->pPipeline == nullptr || error != nullptr) {
            std::fprintf(stderr, "gstreamer: %s\n", error != nullptr ? error->message : "no pipeline");
            g_clear_error(&error);
            bPlaying = false;
            continue;
        }
        GstElement* pSink = gst_bin_get_by_name(GST_BIN(pEntry->pPipeline), "sink");
        g_signal_connect(pSink, "handoff", G_CALLBACK(&onHandoff), pEntry.get());
        gst_object_unref(pSink);
        if (gst_element_set_state(pEntry->pPipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
            std::fprintf(stderr, "gstreamer: %s does not play\n", strName.c_str());
            bPlaying = false;
        }
        pipelines.push_back(std::move(pEntry));
    }
    if (bPlaying) {
        std::this_thread::sleep_for(std::chrono::duration<double>(request.dWarmUpSeconds));
        const uint64_t nFramesStart = g_nFrames.load();
        const double dMachineStart = machineBusySeconds();
        const double dBenchStart = benchAndKernelCpuSeconds(getppid());
        const double dSendersStart = processesRunSeconds(request.senders);
        const double dCpuStart = processCpuSeconds();
        const double dWallStart = wallSeconds();
        std::this_thread::sleep_for(std::chrono::duration<double>(request.dSeconds));
        figures.nFrames = g_nFrames.load() - nFramesStart;
        figures.dCpuSeconds = processCpuSeconds() - dCpuStart;
        figures.dSenderCpuSeconds = processesRunSeconds(request.senders) - dSendersStart;
        figures.dBenchCpuSeconds = benchAndKernelCpuSeconds(getppid()) - dBenchStart;
        figures.dMachineCpuSeconds = machineBusySeconds() - dMachineStart;
        figures.dSeconds = wallSeconds() - dWallStart;
        figures.nRssKb = residentKb();
        figures.nStreams = static_cast<uint32_t>(pipelines.size());
        // The fake camera's payload is the image alone.
        figures.nBufferBytes = static_cast<uint64_t>(kBuffers) * static_cast<uint64_t>(request.nWidth)
            * static_cast<uint64_t>(request.nHeight) * (request.bRgb ? 3 : 1);
        std::vector<double> delays;
        for (const auto& pEntry : pipelines) {
            if (pEntry->dFirstFrameAt.load() > 0.0)
                delays.push_back((pEntry->dFirstFrameAt.load() - pEntry->dOpenAt) * 1e3);
        }
        figures.dOpenToFrameMs = delays.empty() ? -1.0 : median(delays);
        figures.bValid = true;
    }
    for (const auto& pEntry : pipelines) {
        const double dStart = wallSeconds();
        gst_element_set_state(pEntry->pPipeline, GST_STATE_NULL);
        figures.dStopMs = std::max(figures.dStopMs, (wallSeconds() - dStart) * 1e3);
        gst_object_unref(pEntry->pPipeline);
    }
    return figures;
}
