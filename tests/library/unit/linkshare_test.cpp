// SPDX-License-Identifier: LGPL-2.1-or-later
// The bandwidth budget's rule: shares, packet delays and whether the cameras fit, for cameras on one link.
#include "linkshare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kGigabit = 1000000000;
constexpr uint64_t kNanosecondTicks = 1000000000;

LinkShare::Camera camera(uint32_t nWidth, uint32_t nHeight, double dRate, uint32_t nPacketBytes = 1500)
{
    LinkShare::Camera shape;
    shape.nPayloadBytes = uint64_t {nWidth} * nHeight;
    shape.dFramesPerSecond = dRate;
    shape.nPacketBytes = nPacketBytes;
    shape.nTickHz = kNanosecondTicks;
    return shape;
}

// How fast a camera sends with its delay, its port at the link's speed: a packet's time on the
// wire and the delay after it.
double sendingRate(const LinkShare::Camera& shape, uint32_t nDelayTicks, uint64_t nLink)
{
    const double dPacketBits = (shape.nPacketBytes + LinkShare::kEthernetWireBytes) * 8.0;
    return dPacketBits / (dPacketBits / static_cast<double>(nLink) + static_cast<double>(nDelayTicks) / static_cast<double>(shape.nTickHz));
}

struct ShareCase {
    const char* szName;
    uint64_t nLink;
    std::vector<LinkShare::Camera> cameras;
    bool bFits;
};

class LinkShareTest : public ::testing::TestWithParam<ShareCase> {};

}

// Catches delays whose sending rates add up to more than the link's usable part, a camera
// that fits given less than it needs (its frames would outlast their period), or cameras that
// do not fit taken for ones that do.
TEST_P(LinkShareTest, SendingRatesFitTheUsableLinkAndCoverEachNeedWhereTheyFit)
{
    const ShareCase& share = GetParam();
    const LinkShare::Division division = LinkShare::divide(share.nLink, share.cameras);
    ASSERT_EQ(division.shares.size(), share.cameras.size());
    EXPECT_EQ(division.bFits, share.bFits);
    double dSum = 0.0;
    for (size_t i = 0; i < share.cameras.size(); ++i) {
        const double dRate = sendingRate(share.cameras[i], division.shares[i].nDelayTicks, share.nLink);
        dSum += dRate;
        EXPECT_GT(division.shares[i].nDelayTicks, 0u) << "camera " << i;
        if (share.bFits)
            EXPECT_GE(dRate, static_cast<double>(division.shares[i].nNeedBitsPerSecond)) << "camera " << i;
        else
            EXPECT_LT(dRate, static_cast<double>(division.shares[i].nNeedBitsPerSecond)) << "camera " << i;
    }
    EXPECT_LE(dSum, static_cast<double>(share.nLink) * LinkShare::kUsableShare * 1.0001);
}

INSTANTIATE_TEST_SUITE_P(
    Links, LinkShareTest,
    ::testing::Values(ShareCase {"FourVgaCamerasAtEightyPercent", kGigabit, std::vector<LinkShare::Camera>(4, camera(640, 480, 79.0)), true},
                      ShareCase {"EightVgaCamerasBeyondTheLink", kGigabit, std::vector<LinkShare::Camera>(8, camera(640, 480, 60.0)), false},
                      ShareCase {"UnequalCamerasOnJumboPackets", kGigabit,
                                 {camera(1920, 1080, 25.0, 9000), camera(640, 480, 100.0, 9000), camera(2448, 2048, 4.0, 9000)}, true},
                      ShareCase {"TwoFullHdCamerasOnAHundredMegabits", 100000000, std::vector<LinkShare::Camera>(2, camera(1920, 1080, 5.0)),
                                 false}),
    [](const ::testing::TestParamInfo<ShareCase>& caseInfo) { return std::string(caseInfo.param.szName); });

// Catches a camera alone slowed down: it has the link to itself.
TEST(LinkShareAloneTest, ACameraAloneGetsNoDelayEvenWhereItDoesNotFit)
{
    for (const double dRate : {10.0, 2000.0}) {
        const LinkShare::Division division = LinkShare::divide(kGigabit, {camera(640, 480, dRate)});
        ASSERT_EQ(division.shares.size(), 1u);
        EXPECT_EQ(division.shares[0].nDelayTicks, 0u) << dRate << " frames/s";
    }
}

// Catches a camera whose frame rate cannot be read left out of the division, or one whose
// ticks are unknown given a delay in some other unit.
TEST(LinkShareAloneTest, AnUnknownRateCountsAsTheOthersMeanAndUnknownTicksGetNoDelay)
{
    LinkShare::Camera unknownTicks = camera(640, 480, 50.0);
    unknownTicks.nTickHz = 0;
    // Rates as a camera may report them: none, below zero, no number.
    for (const double dRate : {0.0, -25.0, std::nan("")}) {
        const LinkShare::Division division = LinkShare::divide(kGigabit, {camera(640, 480, 50.0), camera(640, 480, dRate), unknownTicks});
        EXPECT_EQ(division.shares[1].nNeedBitsPerSecond, division.shares[0].nNeedBitsPerSecond) << dRate;
        EXPECT_EQ(division.shares[1].nShareBitsPerSecond, division.shares[0].nShareBitsPerSecond) << dRate;
        EXPECT_EQ(division.shares[2].nDelayTicks, 0u);
        EXPECT_EQ(division.nNeedBitsPerSecond, 3 * division.shares[0].nNeedBitsPerSecond) << dRate;
    }
}

// Catches a frame's wire size that forgets the headers or the last, partly filled packet.
TEST(LinkShareAloneTest, AFramesWireBitsCountEveryPacketWithItsHeaders)
{
    // 640 x 480 in packets of 1464 data bytes: 209 full ones and one of 1224, leader, trailer.
    EXPECT_EQ(LinkShare::frameWireBits(camera(640, 480, 1.0)), (210u * (1500 + 38) + 2 * (72 + 38)) * 8u);
}
