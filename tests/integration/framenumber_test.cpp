// FrameNumbering: the camera's frame ids turned into run numbers and counts of lost frames.
#include "framenumber.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct NumberingCase {
    const char* szName;
    std::vector<uint64_t> ids;
    std::vector<uint64_t> numbers;
    uint64_t nSkipped;
};

const NumberingCase kNumberingCases[] = {
    {"ConsecutiveIdsFromAnyStart", {65401, 65402, 65403}, {1, 2, 3}, 0},
    {"GapCountsTheMissingFrames", {7, 8, 11, 12}, {1, 2, 5, 6}, 2},
    {"WrapSkipsIdZero", {65534, 65535, 1, 2}, {1, 2, 3, 4}, 0},
    {"WrapWithIdZeroInUse", {65535, 0, 1}, {1, 2, 3}, 0},
    {"GapAcrossTheWrap", {65533, 2}, {1, 5}, 3},
    {"OlderIdIsNotCountedAsLost", {10, 11, 9, 12}, {1, 2, 2, 3}, 0},
    {"RepeatedIdKeepsItsNumber", {5, 6, 6, 7}, {1, 2, 2, 3}, 0},
    {"ExtendedIdsAreTakenWhole", {0x100000000ull, 0x100000001ull, 0x100000004ull}, {1, 2, 5}, 2},
};

}

class FrameNumberingTest : public ::testing::TestWithParam<NumberingCase> {};

// Catches numbers that wrap at 16 bits, count id 0 as a lost frame, or miss a gap.
TEST_P(FrameNumberingTest, NumbersAndSkippedFrames)
{
    FrameNumbering numbering;
    std::vector<uint64_t> numbers;
    uint64_t nSkipped = 0;
    for (uint64_t nId : GetParam().ids) {
        const FrameNumbering::Step step = numbering.next(nId);
        numbers.push_back(step.nNumber);
        nSkipped += step.nSkipped;
    }
    EXPECT_EQ(numbers, GetParam().numbers);
    EXPECT_EQ(nSkipped, GetParam().nSkipped);
}

INSTANTIATE_TEST_SUITE_P(Ids, FrameNumberingTest, ::testing::ValuesIn(kNumberingCases),
                         [](const ::testing::TestParamInfo<NumberingCase>& testInfo) { return testInfo.param.szName; });
