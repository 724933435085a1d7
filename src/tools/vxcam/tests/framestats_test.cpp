// Tests of CFrameStats: lost frames as gaps in frame numbers, the rate, and the snap latencies.
#include "framestats.h"

#include "steadyclock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct GapCase {
    const char* name;
    std::vector<uint32_t> numbers;
    qint64 nLost;
};

void PrintTo(const GapCase& gapCase, std::ostream* pStream)
{
    *pStream << gapCase.name;
}

class FrameStatsGapTest : public ::testing::TestWithParam<GapCase> {};

// Catches lost frames miscounted: gaps missed, restarts or the 32-bit wrap taken for losses.
TEST_P(FrameStatsGapTest, CountsTheNumbersMissingBetweenFrames)
{
    CFrameStats stats;
    qint64 nTimeNs = 0;
    for (uint32_t nNumber : GetParam().numbers)
        stats.addFrame(nNumber, nTimeNs += 40 * NsPerMs);
    EXPECT_EQ(stats.frames(), static_cast<qint64>(GetParam().numbers.size()));
    EXPECT_EQ(stats.lost(), GetParam().nLost);
    EXPECT_EQ(stats.lastNumber(), GetParam().numbers.back());
}

INSTANTIATE_TEST_SUITE_P(Sequences, FrameStatsGapTest,
    ::testing::Values(
        GapCase{"Consecutive", {1, 2, 3, 4}, 0},
        GapCase{"OneMissing", {1, 3, 4}, 1},
        GapCase{"SeveralGaps", {5, 9, 10, 12}, 4},
        GapCase{"FirstFrameIsNoGap", {100, 101}, 0},
        GapCase{"RestartLosesNothing", {10, 11, 3, 4}, 0},
        GapCase{"RepeatedNumberLosesNothing", {7, 7, 8}, 0},
        GapCase{"WrapIsAStep", {0xFFFFFFFEu, 0xFFFFFFFFu, 0, 1}, 0},
        GapCase{"GapAcrossTheWrap", {0xFFFFFFFFu, 2}, 2}),
    [](const ::testing::TestParamInfo<GapCase>& testInfo) { return std::string(testInfo.param.name); });

// Catches a rate taken over the wrong span (from the start instead of the first frame, or n instead of n-1 intervals).
TEST(FrameStatsTest, RateSpansFirstToLastArrival)
{
    CFrameStats stats;
    EXPECT_EQ(stats.framesPerSecond(), 0.0);
    stats.addFrame(1, 5000 * NsPerMs);
    EXPECT_EQ(stats.framesPerSecond(), 0.0);
    stats.addFrame(2, 5100 * NsPerMs);
    stats.addFrame(3, 5200 * NsPerMs);
    EXPECT_DOUBLE_EQ(stats.framesPerSecond(), 10.0);
}

// Catches a minimum stuck at its initial 0 or a mean over the wrong count.
TEST(FrameStatsTest, LatencyKeepsMinimumMeanAndMaximum)
{
    CFrameStats stats;
    stats.addSnapLatency(30 * NsPerMs);
    stats.addSnapLatency(10 * NsPerMs);
    stats.addSnapLatency(20 * NsPerMs);
    EXPECT_EQ(stats.latencyCount(), 3);
    EXPECT_DOUBLE_EQ(stats.latencyMinMs(), 10.0);
    EXPECT_DOUBLE_EQ(stats.latencyMeanMs(), 20.0);
    EXPECT_DOUBLE_EQ(stats.latencyMaxMs(), 30.0);
}

} // namespace
