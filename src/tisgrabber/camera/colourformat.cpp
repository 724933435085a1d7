// SPDX-License-Identifier: LGPL-2.1-or-later
// Colour formats of the library and the camera pixel formats that give them.
#include "colourformat.h"

#include "tisgrabber.h"

std::vector<const char*> pixelFormatsFor(int32_t nColourFormat)
{
    switch (nColourFormat) {
    case IC_COLORFORMAT_Y800:
        return {"Mono8"};
    // Both colour requests get the camera's 8-bit RGB, the one colour format GigE cameras
    // commonly stream; the description then tells the host it is 24 bits.
    case IC_COLORFORMAT_RGB24:
    case IC_COLORFORMAT_RGB32:
        return {"RGB8", "RGB8Packed"};
    case IC_COLORFORMAT_Y16:
        return {"Mono16"};
    default:
        return {};
    }
}

uint64_t imageBytes(int32_t nWidth, int32_t nHeight, ArvPixelFormat pixelFormat)
{
    const uint64_t nBits = ARV_PIXEL_FORMAT_BIT_PER_PIXEL(pixelFormat);
    if (nWidth <= 0 || nHeight <= 0 || nBits == 0)
        return 0;
    const uint64_t nRowBytes = (static_cast<uint64_t>(nWidth) * nBits + 7) / 8;
    const uint64_t nRows = static_cast<uint64_t>(nHeight);
    if (nRowBytes > UINT64_MAX / nRows)
        return UINT64_MAX;
    return nRowBytes * nRows;
}

ImageDescription describe(int32_t nWidth, int32_t nHeight, ArvPixelFormat pixelFormat)
{
    ImageDescription description;
    description.nWidth = nWidth;
    description.nHeight = nHeight;
    description.nBitsPerPixel = static_cast<int32_t>(ARV_PIXEL_FORMAT_BIT_PER_PIXEL(pixelFormat));
    switch (pixelFormat) {
    case ARV_PIXEL_FORMAT_MONO_8:
        description.nColourFormat = IC_COLORFORMAT_Y800;
        break;
    case ARV_PIXEL_FORMAT_RGB_8_PACKED:
        description.nColourFormat = IC_COLORFORMAT_RGB24;
        break;
    case ARV_PIXEL_FORMAT_RGBA_8_PACKED:
        description.nColourFormat = IC_COLORFORMAT_RGB32;
        break;
    case ARV_PIXEL_FORMAT_MONO_16:
        description.nColourFormat = IC_COLORFORMAT_Y16;
        break;
    default:
        description.nColourFormat = IC_COLORFORMAT_NONE;
        break;
    }
    return description;
}
