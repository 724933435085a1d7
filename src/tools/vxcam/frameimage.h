// SPDX-License-Identifier: LGPL-2.1-or-later
// CFrameImage: one frame's pixels copied out of the grabber library's buffer, with its geometry.
#pragma once

#include "icameraobject.h"

#include <QtCore/QByteArray>

#include <cstdint>

// Rows are packed, top row first. Gray frames hold 8 or 16 bits per pixel (16-bit samples in
// the machine's byte order); colour frames hold 24 (R, G, B) or 32 (R, G, B, A) bits, the
// grabber library's RGB24 and RGB32.
struct CFrameImage {
    QByteArray baPixels;
    int32_t nWidth = 0;
    int32_t nHeight = 0;
    int32_t nBitsPerPixel = 0;
    uint32_t nFrameNumber = 0;

    bool isEmpty() const { return baPixels.isEmpty(); }
    int bytesPerPixel() const { return (nBitsPerPixel + 7) / 8; }
    qint64 byteCount() const { return qint64(nWidth) * nHeight * bytesPerPixel(); }

    // Grabber library thread, inside OnCameraFrame: the frame the camera object now describes.
    // Reuses the buffer it already holds, so a steady stream allocates nothing.
    void copyFrom(const ICameraObject& camera);
};
