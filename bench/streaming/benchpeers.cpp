// SPDX-License-Identifier: LGPL-2.1-or-later
// Which peer runs which case.
#include "benchpeers.h"

#include <algorithm>

// Limits gstreamer-udp to frames of at most 640 x 480 = 307200 bytes, so 640x480 RGB8 at 921600 is
// out; others run everything.
bool runsCase(const std::string& strPeer, const ImageCase& image)
{
    return strPeer != "gstreamer-udp" || static_cast<long long>(image.nWidth) * image.nHeight * (image.bRgb ? 3 : 1) <= 640LL * 480;
}

bool isChosen(const std::vector<std::string>& chosen, const std::string& strPeer)
{
    return chosen.empty() || std::find(chosen.begin(), chosen.end(), strPeer) != chosen.end();
}
