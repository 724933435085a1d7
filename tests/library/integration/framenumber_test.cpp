// SPDX-License-Identifier: LGPL-2.1-or-later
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
    uint64_t nStrays = 0;          // far ids set aside as strays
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
    {"LateFrameBeyondTheWindowIsNotCountedTwice", {1, 50, 100, 2}, {1, 50, 100, 0}, 3, 97, 100},
    {"IdsFarBehindInOrderAreFollowed", {918, 620, 621, 622}, {1, 0, 3, 4}, 3, 1, 4},
    {"IdsFarBehindAfterAGapAreFollowed", {918, 620, 623, 624}, {1, 0, 5, 6}, 3, 3, 6},
    {"ScatteredIdsFarBehindAreNotFollowed", {1000, 100, 300, 1001}, {1, 0, 0, 2}, 2, 0, 2},
    {"UnknownIdStandsForTheNextMissingId", {65401, U, 65403}, {1, 0, 3}, 3, 0, 3},
    {"UnknownIdBeforeTheWrapMovesNoNumber", {65401, 65402, U, 65404, 65450, 65500, 65535, 1}, {1, 2, 0, 4, 50, 100, 135, 136}, 8, 128, 136},
    {"UnknownIdsAtTheStartAreTheFirstFrames", {U, U, 65403, 65404}, {0, 0, 3, 4}, 4, 0, 4},
    {"UnknownIdFillsOnlyOneOfAGap", {10, U, 14}, {1, 0, 5}, 3, 2, 5},
    {"UnknownIdAfterTheNewestIsCountedOnce", {10, 11, U}, {1, 2, 0}, 3, 0, 3},
    {"LateFrameInTheSlotAnUnknownIdTook", {10, U, 12, 11, 13, 15}, {1, 0, 3, 2, 4, 6}, 6, 0, 6},
    {"UnknownIdsInAGapWiderThanTheWindow", {1, U, U, 200, 201}, {1, 0, 0, 0, 201}, 4, 197, 201},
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
    {"FarIdAheadIsAStray", {10, 11, 20011, 13, 14}, {1, 2, 0, 4, 5}, 4, 1, 5, U, 1},
    {"IdJustBeyondTheWindowIsAStrayToo", {10, 11, 76, 12}, {1, 2, 0, 3}, 3, 0, 3, U, 1},
    {"FarIdsAheadInOrderAreFollowed", {10, 11, 20011, 20012, 20013}, {1, 2, 0, 20003, 20004}, 4, 20000, 20004},
    {"FarIdThenAGapAfterItIsFollowed", {10, 11, 20011, 20015}, {1, 2, 0, 20006}, 3, 20003, 20006},
    {"TwoFarIdsInARowAreBothStrays", {10, 11, 5000, 9000, 12}, {1, 2, 0, 0, 3}, 3, 0, 3, U, 2},
    {"FarWideIdIsAStrayAndTheIdsStayNarrow", {65534, 65535, 0x123456789ull, 1, 2}, {1, 2, 0, 3, 4}, 4, 0, 4, U, 1},
    {"UnknownIdBesideAFarIdStillFillsAGap", {10, 20010, U, 12}, {1, 0, 0, 3}, 3, 0, 3, U, 1},
};

}

class FrameNumberingTest : public ::testing::TestWithParam<NumberingCase> {};

// Catches numbers that wrap at 16 bits, a late, repeated, unknown or far id counted twice or
// moving the numbers, and lost counts that do not add up with the buffers to the frames sent.
TEST_P(FrameNumberingTest, NumbersAndCounts)
{
    const NumberingCase& c = GetParam();
    FrameNumbering numbering;
    if (c.nBeginsAt != U)
        numbering.beginAt(c.nBeginsAt);
    std::vector<uint64_t> numbers;
    uint64_t nCounted = 0;
    uint64_t nLost = 0;
    uint64_t nStrays = 0;
    for (uint64_t nId : c.ids) {
        const FrameNumbering::Step step = numbering.next(nId);
        numbers.push_back(step.nNumber);
        nCounted += step.bCounted ? 1 : 0;
        nStrays += step.nStrays;
        nLost += step.nLost;
        ASSERT_LE(step.nFound, nLost) << "found more frames than were lost, at id " << nId;
        nLost -= step.nFound;
    }
    EXPECT_EQ(numbers, c.numbers);
    EXPECT_EQ(nCounted, c.nCounted);
    EXPECT_EQ(nLost, c.nLost);
    EXPECT_EQ(nCounted + nLost, c.nSent);
    EXPECT_EQ(nStrays, c.nStrays);
}

INSTANTIATE_TEST_SUITE_P(Ids, FrameNumberingTest, ::testing::ValuesIn(kNumberingCases),
                         [](const ::testing::TestParamInfo<NumberingCase>& testInfo) { return testInfo.param.szName; });
