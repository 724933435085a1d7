// SPDX-License-Identifier: LGPL-2.1-or-later
// CDisplayImage: a copied frame turned into the 32-bit picture the view paints.
#pragma once

#include "frameimage.h"

#include <QtGui/QImage>

// Gray frames of 8 or 16 bits show as the grays they are (16-bit samples scaled to 8 bits),
// colour frames as R, G, B. The picture owns its pixels, so the frame may be reused
// at once.
class CDisplayImage {
public:
    // Null for a frame of another depth, or one whose pixels do not fill its geometry.
    static QImage fromFrame(const CFrameImage& frame);
};
