// The floor: a plain Aravis stream loop on the camera, popping and returning buffers.
#include "aravisloop.h"

#include "framenumber.h"
#include "logging.h"
#include "streamcounters.h"
#include "streamsettings.h"

#include <arv.h>

namespace {

constexpr guint kBuffers = 16;
constexpr guint64 kPopTimeoutUs = 1000000;

}

double setTopFrameRate(const std::string& strName)
{
    GError* error = nullptr;
    ArvCamera* pCamera = arv_camera_new(strName.c_str(), &error);
    if (failed(error, "opening the camera") || pCamera == nullptr)
        return 0.0;
    double dMin = 0.0;
    double dMax = 0.0;
    arv_camera_get_frame_rate_bounds(pCamera, &dMin, &dMax, &error);
    if (!failed(error, "reading the frame rate bounds"))
        arv_camera_set_frame_rate(pCamera, dMax, &error);
    const double dRate = failed(error, "setting the frame rate") ? 0.0 : dMax;
    g_object_unref(pCamera);
    return dRate;
}

RunFigures runAravisLoop(const std::string& strName, double dWarmUpSeconds, double dSeconds)
{
    RunFigures figures;
    figures.szName = "(a) plain Aravis stream loop";
    GError* error = nullptr;
    ArvCamera* pCamera = arv_camera_new(strName.c_str(), &error);
    if (failed(error, "opening the camera") || pCamera == nullptr)
        return figures;
    const StreamSettings settings = StreamSettings::choose(pCamera);
    settings.applyToDevice(pCamera);
    ArvStream* pStream = arv_camera_create_stream(pCamera, nullptr, nullptr, &error);
    if (failed(error, "creating the stream") || pStream == nullptr) {
        g_object_unref(pCamera);
        return figures;
    }
    StreamCounters counters;
    settings.applyToStream(pStream, &counters);
    const guint nPayload = arv_camera_get_payload(pCamera, &error);
    failed(error, "reading the payload size");
    for (guint i = 0; i < kBuffers; ++i)
        arv_stream_push_buffer(pStream, arv_buffer_new(nPayload, nullptr));
    arv_camera_set_acquisition_mode(pCamera, ARV_ACQUISITION_MODE_CONTINUOUS, &error);
    failed(error, "setting continuous acquisition");
    arv_camera_start_acquisition(pCamera, &error);
    failed(error, "starting acquisition");

    FrameNumbering numbering;
    const double dStart = wallSeconds();
    double dWindowStart = 0.0;
    double dCpuStart = 0.0;
    bool bInWindow = false;
    for (double dNow = dStart; dNow < dStart + dWarmUpSeconds + dSeconds; dNow = wallSeconds()) {
        if (!bInWindow && dNow >= dStart + dWarmUpSeconds) {
            bInWindow = true;
            dWindowStart = dNow;
            dCpuStart = processCpuSeconds();
        }
        ArvBuffer* pBuffer = arv_stream_timeout_pop_buffer(pStream, kPopTimeoutUs);
        if (pBuffer == nullptr)
            continue;
        figures.nLost += numbering.next(arv_buffer_get_frame_id(pBuffer)).nSkipped;
        if (arv_buffer_get_status(pBuffer) != ARV_BUFFER_STATUS_SUCCESS)
            ++figures.nIncomplete;
        else if (bInWindow)
            ++figures.nFrames;
        arv_stream_push_buffer(pStream, pBuffer);
    }
    figures.dCpuSeconds = processCpuSeconds() - dCpuStart;
    figures.dSeconds = wallSeconds() - dWindowStart;

    arv_camera_stop_acquisition(pCamera, &error);
    failed(error, "stopping acquisition");
    g_object_unref(pStream);
    g_object_unref(pCamera);
    return figures;
}
