// SPDX-License-Identifier: LGPL-2.1-or-later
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

// Catches runs after a reconnect that restart the count, take the outage for a gap in frame
// numbers or for time of the rate, or drop the latencies of either run.
TEST(FrameStatsTest, AppendedRunAddsUpAndLeavesTheTimeBetweenOut)
{
    CFrameStats first;
    first.addFrame(7, 1000 * NsPerMs);
    first.addFrame(8, 1100 * NsPerMs);
    first.addFrame(10, 1200 * NsPerMs);
    first.addSnapLatency(30 * NsPerMs);
    first.noteDepth(8);
    CFrameStats later;
    later.addFrame(1, 9000 * NsPerMs);
    later.addFrame(2, 9100 * NsPerMs);
    later.addSnapLatency(10 * NsPerMs);
    later.addSnapLatency(20 * NsPerMs);
    later.noteDepth(16);
    first.append(later);
    EXPECT_EQ(first.frames(), 5);
    EXPECT_EQ(first.lost(), 1);
    EXPECT_DOUBLE_EQ(first.framesPerSecond(), 10.0);
    EXPECT_EQ(first.firstArrivalNs(), 1000 * NsPerMs);
    EXPECT_EQ(first.lastArrivalNs(), 9100 * NsPerMs);
    EXPECT_EQ(first.lastNumber(), 2u);
    EXPECT_EQ(first.bitsPerPixel(), 16);
    EXPECT_EQ(first.latencyCount(), 3);
    EXPECT_DOUBLE_EQ(first.latencyMinMs(), 10.0);
    EXPECT_DOUBLE_EQ(first.latencyMeanMs(), 20.0);
    EXPECT_DOUBLE_EQ(first.latencyMaxMs(), 30.0);
}

// Catches an empty first run that keeps its zero start, or an empty later run that clears the depth.
TEST(FrameStatsTest, AppendingToOrFromAnEmptyRunKeepsTheOther)
{
    CFrameStats empty;
    CFrameStats run;
    run.addFrame(1, 500 * NsPerMs);
    run.addFrame(2, 600 * NsPerMs);
    run.noteDepth(24);
    empty.append(run);
    EXPECT_EQ(empty.frames(), 2);
    EXPECT_EQ(empty.firstArrivalNs(), 500 * NsPerMs);
    EXPECT_DOUBLE_EQ(empty.framesPerSecond(), 10.0);
    run.append(CFrameStats());
    EXPECT_EQ(run.frames(), 2);
    EXPECT_EQ(run.bitsPerPixel(), 24);
    EXPECT_EQ(run.latencyCount(), 0);
}

} // namespace
