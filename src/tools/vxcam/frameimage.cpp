// SPDX-License-Identifier: LGPL-2.1-or-later
// CFrameImage: the copy out of the camera object's frame fields.
#include "frameimage.h"

#include <cstring>

void CFrameImage::copyFrom(const ICameraObject& camera)
{
    nWidth = camera.m_nWidth.load(std::memory_order_relaxed);
    nHeight = camera.m_nHeight.load(std::memory_order_relaxed);
    nBitsPerPixel = camera.m_nBitsPerPixel.load(std::memory_order_relaxed);
    nFrameNumber = camera.m_nFrameNumber.load(std::memory_order_relaxed);
    const uint8_t* pData = camera.m_pFrameData.load(std::memory_order_relaxed);
    // Uses the geometry just loaded: 640x480 at 24 bits gives 640 * 480 * 3 = 921600 bytes.
    const qint64 nBytes = byteCount();
    // The INT32_MAX bound keeps the cast to int exact. A refused frame ends with empty pixels but
    // keeps its geometry and number, so isEmpty() is the test.
    if (pData == nullptr || nWidth <= 0 || nHeight <= 0 || nBitsPerPixel <= 0 || nBytes > INT32_MAX) {
        baPixels.clear();
        return;
    }
    baPixels.resize(static_cast<int>(nBytes));
    std::memcpy(baPixels.data(), pData, static_cast<size_t>(nBytes));
}
