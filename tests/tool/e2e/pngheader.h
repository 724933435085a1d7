// SPDX-License-Identifier: LGPL-2.1-or-later
// PngHeader: the size and pixel depth a PNG file declares, read from its header as any viewer reads it.
#pragma once

#include <QtCore/QString>

struct PngHeader {
    bool bValid = false;
    int nWidth = 0;
    int nHeight = 0;
    int nBitsPerPixel = 0; // bit depth times channels
    bool bColour = false;

    static PngHeader read(const QString& path);
};
