// SPDX-License-Identifier: LGPL-2.1-or-later
// CameraFrameFilter: which failed buffers of a packet-socket run's start count, once its first complete frame shows where the camera's ids lie.
#include "cameraframefilter.h"
#include "framenumber.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

constexpr uint64_t U = FrameNumbering::kUnknownId;

struct StartCase {
    const char* szName;
    std::vector<uint64_t> failedIds;      // failed buffers before the first complete frame, in order
    uint64_t nFirstCompleteId;
    std::optional<uint64_t> firstPacketId; // the oldest packet in the stream's UDP socket
    uint64_t nFirstId;                    // where the run begins
    std::vector<uint64_t> countedIds;     // the held buffers that count, in order
};

const StartCase kStartCases[] = {
    {"CamerasBrokenFirstFramesCount", {65401, 65402}, 65403, 65401, 65401, {65401, 65402}},
    {"LeaderlessFirstFrameTakesTheFirstId", {U, 65402}, 65403, 65401, 65401, {U, 65402}},
    {"OtherStreamsIdsAreLeftOut", {8082, 8083, 65401}, 65402, 65401, 65401, {65401}},
    {"IdsJustBeforeAFirstPacketOfTheFirstFrameAreAnotherStreams", {65399, 65400}, 65401, 65401, 65401, {}},
    {"BufferWithoutIdCountsOnlyForAnIdNoBufferCameFor", {U, U, 65401}, 65403, 65401, 65401, {U, 65401}},
    {"BuffersWithoutIdBesideEveryIdCountNot", {U, 65401, 65402}, 65403, 65401, 65401, {65401, 65402}},
    {"AcrossTheWrap", {65535, U}, 2, 65535, 65535, {65535, U}},
    {"WithoutAFirstPacketHeldIdsJustBeforeCount", {9000, 65401, 65402}, 65403, std::nullopt, 65401, {65401, 65402}},
    {"FirstPacketFurtherBackThanTheFailedBuffersIsIgnored", {65402}, 65403, 100, 65402, {65402}},
    {"FirstCompleteFrameOfAnotherStreamCountsNothing", {U}, 6970, 65401, 6970, {}},
    {"ExtendedIds", {U, 0x100000001ull}, 0x100000002ull, 0x100000000ull, 0x100000000ull, {U, 0x100000001ull}},
};

}

class CameraFrameFilterTest : public ::testing::TestWithParam<StartCase> {};

// Catches the camera's broken first frames left uncounted, other streams' buffers counted as the
// camera's, and buffers without an id counted where every id of the start is accounted for.
TEST_P(CameraFrameFilterTest, HeldStartCountsTheCamerasFramesOnly)
{
    const StartCase& c = GetParam();
    CameraFrameFilter filter(true);
    for (const uint64_t nId : c.failedIds)
        ASSERT_FALSE(filter.standsForAFrame(ARV_BUFFER_STATUS_MISSING_PACKETS, nId, 100)) << "id " << nId;
    ASSERT_FALSE(filter.holdsStart());
    ASSERT_TRUE(filter.standsForAFrame(ARV_BUFFER_STATUS_SUCCESS, c.nFirstCompleteId, 4096));
    ASSERT_TRUE(filter.holdsStart());
    const CameraFrameFilter::HeldStart start = filter.takeHeldStart(c.firstPacketId);
    EXPECT_EQ(start.nFirstId, c.nFirstId);
    EXPECT_EQ(start.frameIds, c.countedIds);
    EXPECT_FALSE(filter.holdsStart());
    EXPECT_TRUE(filter.standsForAFrame(ARV_BUFFER_STATUS_MISSING_PACKETS, c.nFirstCompleteId + 1, 100)) << "after the start";
}

// Catches a UDP run that holds its first failed buffers back: it starts with its first buffer.
TEST(CameraFrameFilterUdpTest, FailedFirstBufferStandsForAFrame)
{
    CameraFrameFilter filter(false);
    EXPECT_TRUE(filter.standsForAFrame(ARV_BUFFER_STATUS_MISSING_PACKETS, 65401, 100));
    EXPECT_FALSE(filter.holdsStart());
    EXPECT_FALSE(filter.standsForAFrame(ARV_BUFFER_STATUS_TIMEOUT, 0, 0)) << "a buffer no packet reached";
}

INSTANTIATE_TEST_SUITE_P(Starts, CameraFrameFilterTest, ::testing::ValuesIn(kStartCases),
                         [](const ::testing::TestParamInfo<StartCase>& testInfo) { return testInfo.param.szName; });
