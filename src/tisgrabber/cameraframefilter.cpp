// CameraFrameFilter: empty buffers left out always, failed ones on the packet socket until the run's first complete frame.
#include "cameraframefilter.h"

namespace {

// Aravis gives up on a frame whose packets stopped 100 ms ago; the other streams' packets of a
// start are worked off within that (seen: up to about 120 ms after the first).
constexpr std::chrono::milliseconds kStartLimit {500};

bool isEmpty(ArvBuffer* pBuffer, ArvBufferStatus status)
{
    size_t nReceived = 0;
    arv_buffer_get_data(pBuffer, &nReceived);
    return status != ARV_BUFFER_STATUS_SUCCESS && arv_buffer_get_frame_id(pBuffer) == 0 && nReceived == 0;
}

}

CameraFrameFilter::CameraFrameFilter(bool bPacketSocket)
    : m_bStarting(bPacketSocket)
{
}

bool CameraFrameFilter::standsForAFrame(ArvBuffer* pBuffer)
{
    const ArvBufferStatus status = arv_buffer_get_status(pBuffer);
    // Aborted buffers are the frames in flight when the stream is released: a stop, not a fault.
    if (status == ARV_BUFFER_STATUS_ABORTED || isEmpty(pBuffer, status))
        return false;
    if (!m_bStarting)
        return true;
    if (status == ARV_BUFFER_STATUS_SUCCESS || startHasPassed()) {
        m_bStarting = false;
        return true;
    }
    return false;
}

// Timed from the first failed buffer, not from the stream's creation: a camera may be slow to
// send its first frame.
bool CameraFrameFilter::startHasPassed()
{
    const auto now = std::chrono::steady_clock::now();
    if (!m_firstFailure)
        m_firstFailure = now;
    return now - *m_firstFailure >= kStartLimit;
}
