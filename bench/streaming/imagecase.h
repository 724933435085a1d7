// SPDX-License-Identifier: LGPL-2.1-or-later
// ImageCase: the image size, pixel format and frame rate of one of the bench's cases.
#pragma once

struct ImageCase {
    const char* szName;
    int nWidth;
    int nHeight;
    bool bRgb;
    double dRate; // 0: the top of the camera's range
};
