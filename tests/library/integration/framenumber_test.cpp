// FrameNumbering: the camera's frame ids turned into run numbers and counts of lost frames.
#include "framenumber.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint64_t U = FrameNumbering::kUnknownId;

struct NumberingCase {
    const char* szName;
    std::vector<uint64_t> ids;     // in the order the buffers complete
    std::vector<uint64_t> numbers; // 0: no number, the frame is not delivered
    uint64_t nCounted;             // buffers that stand for a frame of their own
    uint64_t nLost;                // lost, less those found again
    uint64_t nSent;                // frames the camera sent, when known: counted + lost
    uint64_t nBeginsAt = U;        // the run's first id, given before the first buffer
};

const NumberingCase kNumberingCases[] = {
    {"ConsecutiveIdsFromAnyStart", {65401, 65402, 65403}, {1, 2, 3}, 3, 0, 3},
    {"GapCountsTheMissingFrames", {7, 8, 11, 12}, {1, 2, 5, 6}, 4, 2, 6},
    {"WrapSkipsIdZero", {65534, 65535, 1, 2}, {1, 2, 3, 4}, 4, 0, 4},
    {"WrapWithIdZeroInUse", {65535, 0, 1}, {1, 2, 3}, 3, 0, 3},
    {"GapAcrossTheWrap", {65533, 2}, {1, 5}, 2, 3, 5},
    {"LateFrameKeepsItsNumberAndIsNotLost", {10, 12, 11, 13}, {1, 3, 2, 4}, 4, 0, 4},
    {"LateFrameAcrossTheWrap", {65534, 1, 65535, 2}, {1, 3, 2, 4}, 4, 0, 4},
    {"TwoLateFramesEitherSideOfTheWrap", {65533, 65534, 2, 65535, 1, 3}, {1, 2, 5, 3, 4, 6}, 6, 0, 6},
    {"LateFrameThatStaysMissingIsLost", {65534, 2, 65535, 3}, {1, 4, 2, 5}, 4, 1, 5},
    {"RepeatedIdIsCountedOnce", {5, 6, 6, 7}, {1, 2, 2, 3}, 3, 0, 3},
    {"RepeatedLateIdIsCountedOnce", {1, 3, 2, 2, 4}, {1, 3, 2, 2, 4}, 4, 0, 4},
    {"FrameBeforeTheFirstIsCountedNotNumbered", {10, 11, 9, 12}, {1, 2, 0, 3}, 4, 0, 4},
    {"LateFrameBeyondTheWindowIsNotCountedTwice", {1, 100, 2}, {1, 100, 0}, 2, 98, 100},
    {"IdsFarBehindInOrderAreFollowed", {918, 620, 621, 622}, {1, 0, 3, 4}, 3, 1, 4},
    {"IdsFarBehindAfterAGapAreFollowed", {918, 620, 623, 624}, {1, 0, 5, 6}, 3, 3, 6},
    {"ScatteredIdsFarBehindAreNotFollowed", {1000, 100, 300, 1001}, {1, 0, 0, 2}, 2, 0, 2},
    {"UnknownIdStandsForTheNextMissingId", {65401, U, 65403}, {1, 0, 3}, 3, 0, 3},
    {"UnknownIdBeforeTheWrapMovesNoNumber", {65401, 65402, U, 65404, 65535, 1}, {1, 2, 0, 4, 135, 136}, 6, 130, 136},
    {"UnknownIdsAtTheStartAreTheFirstFrames", {U, U, 65403, 65404}, {0, 0, 3, 4}, 4, 0, 4},
    {"UnknownIdFillsOnlyOneOfAGap", {10, U, 14}, {1, 0, 5}, 3, 2, 5},
    {"UnknownIdAfterTheNewestIsCountedOnce", {10, 11, U}, {1, 2, 0}, 3, 0, 3},
    {"LateFrameInTheSlotAnUnknownIdTook", {10, U, 12, 11, 13, 15}, {1, 0, 3, 2, 4, 6}, 6, 0, 6},
    {"UnknownIdsInAGapWiderThanTheWindow", {1, U, U, 200}, {1, 0, 0, 200}, 4, 196, 200},
    {"ExtendedIdsAreTakenWhole", {0x100000000ull, 0x100000001ull, 0x100000004ull}, {1, 2, 5}, 3, 2, 5},
    {"LateExtendedId", {0x100000000ull, 0x100000002ull, 0x100000001ull}, {1, 3, 2}, 3, 0, 3},
    {"GivenStartNumbersTheFirstBuffer", {65401, 65402}, {1, 2}, 2, 0, 2, 65401},
    {"GivenStartCountsTheIdsBeforeTheFirstBufferLost", {65403, 65404}, {3, 4}, 2, 2, 4, 65401},
    {"GivenStartLetsAnUnknownIdTakeTheFirstFrame", {U, 65402, 65403}, {0, 2, 3}, 3, 0, 3, 65401},
    {"GivenStartAcrossTheWrap", {65535, 2}, {2, 4}, 2, 2, 4, 65534},
    {"GivenStartAtIdOne", {1, 2}, {1, 2}, 2, 0, 2, 1},
    {"GivenStartAtIdZeroInUse", {0, 1}, {1, 2}, 2, 0, 2, 0},
    {"GivenStartBeforeAnIdThatComesLate", {65402, 65401, 65403}, {2, 1, 3}, 3, 0, 3, 65401},
    {"GivenExtendedStart", {0x100000002ull}, {3}, 1, 2, 3, 0x100000000ull},
};

}

class FrameNumberingTest : public ::testing::TestWithParam<NumberingCase> {};

// Catches numbers that wrap at 16 bits, a late, repeated or unknown id counted twice or moving
// the numbers, and lost counts that do not add up with the buffers to the frames sent.
TEST_P(FrameNumberingTest, NumbersAndCounts)
{
    const NumberingCase& c = GetParam();
    FrameNumbering numbering;
    if (c.nBeginsAt != U)
        numbering.beginAt(c.nBeginsAt);
    std::vector<uint64_t> numbers;
    uint64_t nCounted = 0;
    uint64_t nLost = 0;
    for (uint64_t nId : c.ids) {
        const FrameNumbering::Step step = numbering.next(nId);
        numbers.push_back(step.nNumber);
        nCounted += step.bCounted ? 1 : 0;
        nLost += step.nLost;
        ASSERT_LE(step.nFound, nLost) << "found more frames than were lost, at id " << nId;
        nLost -= step.nFound;
    }
    EXPECT_EQ(numbers, c.numbers);
    EXPECT_EQ(nCounted, c.nCounted);
    EXPECT_EQ(nLost, c.nLost);
    EXPECT_EQ(nCounted + nLost, c.nSent);
}

INSTANTIATE_TEST_SUITE_P(Ids, FrameNumberingTest, ::testing::ValuesIn(kNumberingCases),
                         [](const ::testing::TestParamInfo<NumberingCase>& testInfo) { return testInfo.param.szName; });
