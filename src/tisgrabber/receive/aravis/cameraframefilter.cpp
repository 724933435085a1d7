// SPDX-License-Identifier: LGPL-2.1-or-later
// CameraFrameFilter: empty buffers left out always, failed ones on the packet socket held back until the run's first complete frame.
#include "cameraframefilter.h"

#include "framenumber.h"

#include <algorithm>

namespace {

// Aravis gives up on a frame whose packets stopped 100 ms ago; the other streams' packets of a
// start are worked off within that (seen: up to about 120 ms after the first).
constexpr std::chrono::milliseconds kStartLimit {500};
// Ids of failed buffers kept for the first complete frame: the camera's frames beyond them are
// counted as lost by the gap they leave.
constexpr size_t kMaxHeld = 256;
// Without the first packet's id, only held ids this close before the first complete frame's are
// taken for the camera's: as far as the numbering tells ids apart.
constexpr uint64_t kMaxBehindWithoutFirstPacket = 64;

bool isEmpty(ArvBufferStatus status, uint64_t nFrameId, size_t nReceived)
{
    return status != ARV_BUFFER_STATUS_SUCCESS && nFrameId == 0 && nReceived == 0;
}

}

CameraFrameFilter::CameraFrameFilter(bool bPacketSocket)
    : m_bStarting(bPacketSocket)
{
}

bool CameraFrameFilter::standsForAFrame(ArvBuffer* pBuffer)
{
    size_t nReceived = 0;
    arv_buffer_get_data(pBuffer, &nReceived);
    return standsForAFrame(arv_buffer_get_status(pBuffer), arv_buffer_get_frame_id(pBuffer), nReceived);
}

bool CameraFrameFilter::standsForAFrame(ArvBufferStatus status, uint64_t nFrameId, size_t nReceived)
{
    // Aborted buffers are the frames in flight when the stream is released: a stop, not a fault.
    if (status == ARV_BUFFER_STATUS_ABORTED || isEmpty(status, nFrameId, nReceived))
        return false;
    if (!m_bStarting)
        return true;
    if (status == ARV_BUFFER_STATUS_SUCCESS) {
        m_bStarting = false;
        m_nFirstCompleteId = nFrameId;
        m_bHoldsStart = m_nHeld > 0;
        return true;
    }
    if (startHasPassed()) {
        m_bStarting = false;
        m_heldIds.clear();
        return true;
    }
    hold(nFrameId);
    return false;
}

CameraFrameFilter::HeldStart CameraFrameFilter::takeHeldStart(std::optional<uint64_t> firstPacketId)
{
    HeldStart start;
    start.nFirstId = runStartFor(firstPacketId);
    const uint64_t nRunAhead = FrameNumbering::idsAhead(start.nFirstId, m_nFirstCompleteId);
    // The ids of the run before the first complete frame: held buffers of the camera, frames
    // lost whole, or frames whose buffer came without an id.
    const auto inRun = [this, nRunAhead](uint64_t nId) {
        const uint64_t nBehind = FrameNumbering::idsAhead(nId, m_nFirstCompleteId);
        return nBehind > 0 && nBehind <= nRunAhead;
    };
    uint64_t nWithoutBuffer = nRunAhead;
    for (const uint64_t nId : m_heldIds) {
        if (nId != FrameNumbering::kUnknownId && inRun(nId) && nWithoutBuffer > 0)
            --nWithoutBuffer;
    }
    for (const uint64_t nId : m_heldIds) {
        if (nId != FrameNumbering::kUnknownId) {
            if (inRun(nId))
                start.frameIds.push_back(nId);
        } else if (nWithoutBuffer > 0) {
            --nWithoutBuffer;
            start.frameIds.push_back(nId);
        }
    }
    m_heldIds.clear();
    m_heldIds.shrink_to_fit();
    m_bHoldsStart = false;
    return start;
}

// Each of the camera's frames before the first complete one left a failed buffer, unless it was
// lost whole, so its run begins no further back than there were failed buffers; an id further
// back, or ahead, is another stream's.
uint64_t CameraFrameFilter::runStartFor(std::optional<uint64_t> firstPacketId) const
{
    if (firstPacketId) {
        const uint64_t nAhead = FrameNumbering::idsAhead(*firstPacketId, m_nFirstCompleteId);
        if (*firstPacketId == m_nFirstCompleteId || (nAhead > 0 && nAhead <= m_nHeld))
            return *firstPacketId;
    }
    const uint64_t nMaxBehind = std::min(m_nHeld, kMaxBehindWithoutFirstPacket);
    uint64_t nFirstId = m_nFirstCompleteId;
    uint64_t nFurthest = 0;
    for (const uint64_t nId : m_heldIds) {
        const uint64_t nAhead = FrameNumbering::idsAhead(nId, m_nFirstCompleteId);
        if (nId != FrameNumbering::kUnknownId && nAhead > nFurthest && nAhead <= nMaxBehind) {
            nFurthest = nAhead;
            nFirstId = nId;
        }
    }
    return nFirstId;
}

void CameraFrameFilter::hold(uint64_t nFrameId)
{
    ++m_nHeld;
    if (m_heldIds.size() < kMaxHeld)
        m_heldIds.push_back(nFrameId);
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
