// SPDX-License-Identifier: LGPL-2.1-or-later
// GvspFrame: a frame the GVSP receiver hands on, whole or not, with what its packets claimed.
#pragma once

#include <cstddef>
#include <cstdint>

struct GvspFrame {
    uint64_t nBlockId = 0;         // from the packets' headers
    bool bLeader = false;          // the leader arrived and parsed
    bool bComplete = false;        // leader, every payload packet 1..N and the trailer arrived, none cut short or too long
    uint32_t nPayloadType = 0;     // leader's (low 14 bits + chunk bit as on the wire)
    uint32_t nPixelFormat = 0, nWidth = 0, nHeight = 0; // leader's claims, unchecked
    uint8_t* pData = nullptr;      // the frame buffer
    size_t nBytes = 0;             // bytes of image data the payload packets filled, from the start (for a complete frame: the sum of all payload packets' data)
    uint32_t nMissingPackets = 0;  // payload packets that never came
    bool bSpoilt = false;          // a packet came that broke the frame: cut short, outside the frame, unreadable
    bool bTrailer = false;         // the trailer arrived and parsed
    uint32_t nActualHeight = 0;    // the trailer's height, 0 when it sent none
    size_t nBufferBytes = 0;       // pData's size: the camera's payload size
    uint64_t nTimestamp = 0;       // the leader's, in the camera's ticks
};
