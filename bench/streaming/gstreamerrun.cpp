// The GStreamer peer: `aravissrc ! fakesink` per camera, in one process, counted at the sink.
#include "gstreamerrun.h"

#include <gst/gst.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

// Streaming threads of the pipelines add, the main thread reads.
std::atomic<uint64_t> g_nFrames {0};

void onHandoff(GstElement*, GstBuffer*, GstPad*, gpointer)
{
    g_nFrames.fetch_add(1, std::memory_order_relaxed);
}

std::string pipelineText(const PeerRequest& request, const std::string& strName)
{
    char aText[512];
    std::snprintf(aText, sizeof aText,
                  "aravissrc camera-name=\"%s\" packet-size=%d num-arv-buffers=16 exposure=1000 ! "
                  "video/x-raw,format=%s,width=%d,height=%d,framerate=%d/1 ! fakesink name=sink sync=false signal-handoffs=true",
                  strName.c_str(), request.nPacketSize, request.bRgb ? "RGB" : "GRAY8", request.nWidth, request.nHeight,
                  static_cast<int>(request.dRate));
    return aText;
}

}

RunFigures runGstreamer(const PeerRequest& request)
{
    RunFigures figures;
    // Without CAP_NET_RAW Aravis can only take the UDP socket.
    figures.strPath = request.strPeer == "gstreamer-udp" ? "udp" : "aravis-default";
    figures.nIncomplete = 0;
    figures.nLost = -1;
    gst_init(nullptr, nullptr);
    std::vector<GstElement*> pipelines;
    bool bPlaying = true;
    for (const std::string& strName : request.cameras) {
        GError* error = nullptr;
        GstElement* pPipeline = gst_parse_launch(pipelineText(request, strName).c_str(), &error);
        if (pPipeline == nullptr || error != nullptr) {
            std::fprintf(stderr, "gstreamer: %s\n", error != nullptr ? error->message : "no pipeline");
            g_clear_error(&error);
            bPlaying = false;
            continue;
        }
        GstElement* pSink = gst_bin_get_by_name(GST_BIN(pPipeline), "sink");
        g_signal_connect(pSink, "handoff", G_CALLBACK(&onHandoff), nullptr);
        gst_object_unref(pSink);
        if (gst_element_set_state(pPipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
            std::fprintf(stderr, "gstreamer: %s does not play\n", strName.c_str());
            bPlaying = false;
        }
        pipelines.push_back(pPipeline);
    }
    if (bPlaying) {
        std::this_thread::sleep_for(std::chrono::duration<double>(request.dWarmUpSeconds));
        const uint64_t nFramesStart = g_nFrames.load();
        const double dCpuStart = processCpuSeconds();
        const double dWallStart = wallSeconds();
        std::this_thread::sleep_for(std::chrono::duration<double>(request.dSeconds));
        figures.nFrames = g_nFrames.load() - nFramesStart;
        figures.dCpuSeconds = processCpuSeconds() - dCpuStart;
        figures.dSeconds = wallSeconds() - dWallStart;
        figures.nRssKb = residentKb();
        figures.bValid = true;
    }
    for (GstElement* pPipeline : pipelines) {
        const double dStart = wallSeconds();
        gst_element_set_state(pPipeline, GST_STATE_NULL);
        figures.dStopMs = std::max(figures.dStopMs, (wallSeconds() - dStart) * 1e3);
        gst_object_unref(pPipeline);
    }
    return figures;
}
