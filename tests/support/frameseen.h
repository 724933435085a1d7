// SPDX-License-Identifier: LGPL-2.1-or-later
// FrameSeen: what an observer finds in the camera object while OnCameraFrame runs.
#pragma once

#include "icameraobject.h"

#include <cstdint>

struct FrameSeen {
    uint32_t nFrameNumber;
    uint8_t* pFrameData;
    int32_t nWidth;
    int32_t nHeight;
    int32_t nBitsPerPixel;
    bool bBusy;
};

inline FrameSeen SeeFrame(const ICameraObject* pCamera)
{
    return {pCamera->m_nFrameNumber.load(), pCamera->m_pFrameData.load(), pCamera->m_nWidth.load(),
            pCamera->m_nHeight.load(), pCamera->m_nBitsPerPixel.load(), pCamera->IsBusy()};
}
