// SPDX-License-Identifier: LGPL-2.1-or-later
// CDisplayImage: the frame wrapped as a QImage of its own format, converted once to RGB32.
#include "displayimage.h"

namespace {

QImage::Format formatOf(int32_t nBitsPerPixel)
{
    switch (nBitsPerPixel) {
    case 8: return QImage::Format_Grayscale8;
    case 16: return QImage::Format_Grayscale16;
    // The grabber library hands colour frames over in the camera's own order: R, G, B (, A).
    case 24: return QImage::Format_RGB888;
    case 32: return QImage::Format_RGBX8888;
    default: return QImage::Format_Invalid;
    }
}

} // namespace

// RGB32 is the format the painter scales fastest; the conversion also copies the pixels.
QImage CDisplayImage::fromFrame(const CFrameImage& frame)
{
    const QImage::Format nFormat = formatOf(frame.nBitsPerPixel);
    if (frame.isEmpty() || nFormat == QImage::Format_Invalid || frame.baPixels.size() != frame.byteCount())
        return QImage();
    const QImage wrapped(reinterpret_cast<const uchar*>(frame.baPixels.constData()), frame.nWidth, frame.nHeight,
                         frame.nWidth * frame.bytesPerPixel(), nFormat);
    return wrapped.convertToFormat(QImage::Format_RGB32);
}
