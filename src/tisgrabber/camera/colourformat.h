// SPDX-License-Identifier: LGPL-2.1-or-later
// Colour formats of the library and the camera pixel formats that give them.
#pragma once

#include <arv.h>

#include <cstdint>
#include <vector>

struct ImageDescription {
    int32_t nWidth = 0;
    int32_t nHeight = 0;
    int32_t nBitsPerPixel = 0;
    int32_t nColourFormat = 5;
};

// The camera pixel formats that deliver a colour format, preferred first; empty for a
// colour format the library does not know. NONE asks for no change and is not looked up.
// Threads: any (pure).
std::vector<const char*> pixelFormatsFor(int32_t nColourFormat);

// The bytes a frame of this geometry and pixel format needs, each row rounded up to whole
// bytes, so that a host reading it row by row stays inside it; 0 for a geometry or pixel
// format that says nothing of its size. Saturates rather than wraps for absurd claims.
// Threads: any (pure).
uint64_t imageBytes(int32_t nWidth, int32_t nHeight, ArvPixelFormat pixelFormat);

// What frames of this geometry and pixel format are, in the library's terms; a pixel
// format with no colour format of its own is NONE with its real bits per pixel.
// Threads: any (pure).
ImageDescription describe(int32_t nWidth, int32_t nHeight, ArvPixelFormat pixelFormat);
