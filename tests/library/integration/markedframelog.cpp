// SPDX-License-Identifier: LGPL-2.1-or-later
// MarkedFrameLog: each delivered frame checked against the image description and the camera's marks.
#include "markedframelog.h"

#include "fakecamera.h"
#include "tisgrabber.h"

void MarkedFrameLog::record(const FrameRecorder::Frame& frame, size_t nPayload)
{
    int32_t nWidth = 0, nHeight = 0, nBits = 0, nFormat = 0;
    const bool bDescribed = IC_GetImageDescription(frame.hGrabber, &nWidth, &nHeight, &nBits, &nFormat) == IC_SUCCESS;
    // A failed description gives size 0, which no non-empty payload equals; 64 x 64 at 8 bits
    // gives 4096.
    const size_t nSize = bDescribed ? size_t(nWidth) * size_t(nHeight) * size_t(nBits) / 8 : 0;
    Seen seen {frame.nNumber, 0, false};
    // Sizes are compared first: on a mismatch the pixels are never read and nSerial stays 0.
    seen.bWhole = nSize == nPayload && FakeCamera::isWholeMarkedFrame(frame.pData, nSize, seen.nSerial);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_seen.push_back(seen);
}

std::vector<MarkedFrameLog::Seen> MarkedFrameLog::seen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The copy is made before the lock is released, so later records cannot disturb it.
    return m_seen;
}
