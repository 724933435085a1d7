// SPDX-License-Identifier: LGPL-2.1-or-later
// LinkShare: the bandwidth budget's rule, how the cameras that stream through one link share it.
#include "linkshare.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace LinkShare {

namespace {

constexpr uint32_t kIpUdpBytes = 28;
constexpr uint32_t kGvspHeaderBytes = 8;
// An image leader's IP packet: IP, UDP, GVSP header and its 36 bytes of data.
constexpr uint32_t kLeaderBytes = kIpUdpBytes + kGvspHeaderBytes + 36;

// The camera's word: a rate that is no number of frames a second counts as unknown (0).
uint64_t needOf(const Camera& camera)
{
    if (!std::isfinite(camera.dFramesPerSecond) || camera.dFramesPerSecond <= 0.0 || camera.dFramesPerSecond > 1e6)
        return 0;
    return static_cast<uint64_t>(std::llround(static_cast<double>(frameWireBits(camera)) * camera.dFramesPerSecond));
}

uint32_t delayTicks(const Camera& camera, uint64_t nShare, uint64_t nLinkBitsPerSecond)
{
    if (camera.nTickHz == 0 || nShare == 0 || nShare >= nLinkBitsPerSecond)
        return 0;
    const double dPacketBits = (camera.nPacketBytes + kEthernetWireBytes) * 8.0;
    const double dSeconds = dPacketBits / static_cast<double>(nShare) - dPacketBits / static_cast<double>(nLinkBitsPerSecond);
    const double dTicks = std::ceil(dSeconds * static_cast<double>(camera.nTickHz));
    return static_cast<uint32_t>(std::min(dTicks, static_cast<double>(std::numeric_limits<uint32_t>::max())));
}

}

uint64_t frameWireBits(const Camera& camera)
{
    if (camera.nPacketBytes <= kIpUdpBytes + kGvspHeaderBytes)
        return 0;
    const uint64_t nData = camera.nPacketBytes - kIpUdpBytes - kGvspHeaderBytes;
    const uint64_t nPackets = (camera.nPayloadBytes + nData - 1) / nData;
    // The trailer is smaller than the leader; counted as one it errs on the safe side.
    return (nPackets * (camera.nPacketBytes + kEthernetWireBytes) + 2 * (kLeaderBytes + kEthernetWireBytes)) * 8;
}

Division divide(uint64_t nLinkBitsPerSecond, const std::vector<Camera>& cameras)
{
    Division division;
    division.shares.resize(cameras.size());
    uint64_t nKnown = 0;
    size_t nKnownCount = 0;
    for (size_t i = 0; i < cameras.size(); ++i) {
        division.shares[i].nNeedBitsPerSecond = needOf(cameras[i]);
        if (division.shares[i].nNeedBitsPerSecond > 0) {
            nKnown += division.shares[i].nNeedBitsPerSecond;
            ++nKnownCount;
        }
    }
    // A camera whose frame rate cannot be read needs as much as the others on average, or an
    // even share of the link where none can be read.
    const uint64_t nUnknownNeed = nKnownCount > 0 ? nKnown / nKnownCount
                                                  : static_cast<uint64_t>(nLinkBitsPerSecond * kUsableShare / std::max<size_t>(cameras.size(), 1));
    for (Share& share : division.shares) {
        if (share.nNeedBitsPerSecond == 0)
            share.nNeedBitsPerSecond = nUnknownNeed;
        division.nNeedBitsPerSecond += share.nNeedBitsPerSecond;
    }
    const double dUsable = static_cast<double>(nLinkBitsPerSecond) * kUsableShare;
    division.bFits = static_cast<double>(division.nNeedBitsPerSecond) <= dUsable;
    if (cameras.size() == 1) {
        division.shares[0].nShareBitsPerSecond = nLinkBitsPerSecond;
        return division;
    }
    for (size_t i = 0; i < cameras.size(); ++i) {
        Share& share = division.shares[i];
        share.nShareBitsPerSecond = division.nNeedBitsPerSecond == 0
            ? 0
            : static_cast<uint64_t>(dUsable * static_cast<double>(share.nNeedBitsPerSecond) / static_cast<double>(division.nNeedBitsPerSecond));
        share.nDelayTicks = delayTicks(cameras[i], share.nShareBitsPerSecond, nLinkBitsPerSecond);
    }
    return division;
}

}
