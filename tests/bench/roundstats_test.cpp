// SPDX-License-Identifier: LGPL-2.1-or-later
// The medians the streaming bench reports: of a peer's rounds, and of the per-round ratios of two peers.
#include "roundstats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct MedianCase {
    const char* szName;
    std::vector<double> values;
    double dExpected;
};

void PrintTo(const MedianCase& medianCase, std::ostream* pStream) { *pStream << medianCase.szName; }

class MedianTest : public ::testing::TestWithParam<MedianCase> {};

// Catches the upper middle value taken for an even count, and values taken in the order the rounds ran.
TEST_P(MedianTest, IsTheMiddleOfTheSortedValuesOrTheMeanOfTheTwoMiddleOnes)
{
    EXPECT_DOUBLE_EQ(median(GetParam().values), GetParam().dExpected);
}

INSTANTIATE_TEST_SUITE_P(Counts, MedianTest,
                         ::testing::Values(MedianCase {"None", {}, 0.0}, MedianCase {"One", {7.0}, 7.0},
                                           MedianCase {"OddUnsorted", {9.0, 1.0, 4.0}, 4.0},
                                           MedianCase {"EvenUnsorted", {8.0, 1.0, 4.0, 2.0}, 3.0},
                                           MedianCase {"Two", {1.0, 2.0}, 1.5}),
                         [](const ::testing::TestParamInfo<MedianCase>& medianCase) { return std::string(medianCase.param.szName); });

// NaN stands for a round that failed, as the bench's picks give it.
struct RatioCase {
    const char* szName;
    std::vector<double> a;
    std::vector<double> b;
    double dExpected; // NaN: no round to compare
};

void PrintTo(const RatioCase& ratioCase, std::ostream* pStream) { *pStream << ratioCase.szName; }

class MedianRatioTest : public ::testing::TestWithParam<RatioCase> {};

// Catches a round divided by a zero or a failed round (an infinite or NaN ratio in the median),
// rounds paired out of order, and rounds one peer did not run read past its end.
TEST_P(MedianRatioTest, ComparesOnlyRoundsBothPeersMeasured)
{
    const double dRatio = medianRatio(GetParam().a, GetParam().b, [](double dValue) { return dValue; });
    if (std::isnan(GetParam().dExpected))
        EXPECT_TRUE(std::isnan(dRatio)) << dRatio;
    else
        EXPECT_DOUBLE_EQ(dRatio, GetParam().dExpected);
}

const double kFailed = std::nan("");

INSTANTIATE_TEST_SUITE_P(Rounds, MedianRatioTest,
                         ::testing::Values(RatioCase {"RoundByRound", {2.0, 9.0, 3.0}, {1.0, 3.0, 3.0}, 2.0},
                                           RatioCase {"EvenCount", {1.0, 3.0}, {1.0, 1.0}, 2.0},
                                           RatioCase {"ZeroRoundLeftOut", {2.0, 5.0, 4.0}, {2.0, 0.0, 2.0}, 1.5},
                                           RatioCase {"FailedRoundsLeftOut", {kFailed, 6.0, 2.0}, {1.0, kFailed, 1.0}, 2.0},
                                           RatioCase {"UnequalCounts", {4.0, 6.0, 100.0}, {2.0, 3.0}, 2.0},
                                           RatioCase {"OnlyZeros", {1.0, 2.0}, {0.0, 0.0}, kFailed},
                                           RatioCase {"NoRounds", {}, {}, kFailed}),
                         [](const ::testing::TestParamInfo<RatioCase>& ratioCase) { return std::string(ratioCase.param.szName); });


struct PercentileCase {
    const char* szName;
    std::vector<double> values;
    double dShare;
    double dExpected;
};

void PrintTo(const PercentileCase& percentileCase, std::ostream* pStream) { *pStream << percentileCase.szName; }

class PercentileTest : public ::testing::TestWithParam<PercentileCase> {};

// Catches values taken unsorted, a rank off by one (the 99th of 50 triggers is their slowest,
// not the one below), and a share of 0 or of 1 that reads outside the values.
TEST_P(PercentileTest, IsTheValueAtTheNearestRank)
{
    EXPECT_DOUBLE_EQ(percentile(GetParam().values, GetParam().dShare), GetParam().dExpected);
}

std::vector<double> oneToFifty()
{
    std::vector<double> values;
    for (int i = 50; i >= 1; --i)
        values.push_back(i);
    return values;
}

INSTANTIATE_TEST_SUITE_P(Ranks, PercentileTest,
                         ::testing::Values(PercentileCase {"P99OfFiftyIsTheSlowest", oneToFifty(), 0.99, 50.0},
                                           PercentileCase {"P50OfFifty", oneToFifty(), 0.5, 25.0},
                                           PercentileCase {"P90OfTen", {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, 0.9, 9.0},
                                           PercentileCase {"ShareZero", {3.0, 1.0, 2.0}, 0.0, 1.0},
                                           PercentileCase {"ShareOne", {3.0, 1.0, 2.0}, 1.0, 3.0},
                                           PercentileCase {"None", {}, 0.99, 0.0}),
                         [](const ::testing::TestParamInfo<PercentileCase>& percentileCase) { return std::string(percentileCase.param.szName); });

}
