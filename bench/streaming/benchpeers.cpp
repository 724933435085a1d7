// Which peer runs which case.
#include "benchpeers.h"

bool runsCase(const std::string& strPeer, const ImageCase& image)
{
    return strPeer != "gstreamer-udp" || static_cast<long long>(image.nWidth) * image.nHeight * (image.bRgb ? 3 : 1) <= 640LL * 480;
}
