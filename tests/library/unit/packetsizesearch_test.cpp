// SPDX-License-Identifier: LGPL-2.1-or-later
// The packet size search's bisection: the largest size that passes, in few probes, from a camera's grid.
#include "packetsizesearch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

struct SearchCase {
    const char* szName;
    uint32_t nSmallest;
    uint32_t nLargest;
    uint32_t nIncrement;
    uint32_t nPassesUpTo; // the path's limit: sizes up to here pass
    uint32_t nFound;
};

class PacketSizeSearchTest : public ::testing::TestWithParam<SearchCase> {};

}

// Catches a size above the path's limit, one far below it, a size off the camera's grid, and
// a search that probes far more sizes than a bisection does.
TEST_P(PacketSizeSearchTest, FindsTheLargestSizeOnTheGridThatPassesInFewProbes)
{
    const SearchCase& search = GetParam();
    std::vector<uint32_t> probed;
    const uint32_t nFound = PacketSizeSearch::largestPassing(search.nSmallest, search.nLargest, search.nIncrement, [&](uint32_t nSize) {
        probed.push_back(nSize);
        return nSize <= search.nPassesUpTo;
    });
    EXPECT_EQ(nFound, search.nFound);
    const double dSteps = std::ceil(std::log2(static_cast<double>(search.nLargest - search.nSmallest) / search.nIncrement + 1.0));
    EXPECT_LE(probed.size(), static_cast<size_t>(dSteps) + 2);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PacketSizeSearchTest,
    ::testing::Values(SearchCase {"JumboPathTakesTheLargestAtOnce", 576, 9000, 4, 9000, 9000},
                      SearchCase {"StandardSwitchBehindAJumboHost", 576, 9000, 4, 1500, 1500},
                      SearchCase {"LimitOffTheGrid", 580, 8996, 8, 1499, 1492},
                      SearchCase {"NothingPasses", 576, 9000, 4, 0, 0},
                      SearchCase {"OnlyTheSmallestPasses", 576, 9000, 4, 577, 576},
                      SearchCase {"AllButTheLargest", 576, 1500, 1, 1499, 1499}),
    [](const ::testing::TestParamInfo<SearchCase>& caseInfo) { return std::string(caseInfo.param.szName); });
