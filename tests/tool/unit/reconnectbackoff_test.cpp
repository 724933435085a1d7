// SPDX-License-Identifier: LGPL-2.1-or-later
// Tests of CReconnectBackoff: the schedule of pauses between the looks for a lost device.
#include "reconnectbackoff.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<qint64> takePauses(CReconnectBackoff& backoff, int nCount)
{
    std::vector<qint64> pauses;
    for (int i = 0; i < nCount; ++i)
        pauses.push_back(backoff.nextPauseMs());
    return pauses;
}

// Catches a pause that never doubles, doubles past the 4 s cap, or starts elsewhere than 0.25 s.
TEST(ReconnectBackoffTest, DoublesFromAQuarterSecondAndStaysAtFourSeconds)
{
    CReconnectBackoff backoff;
    EXPECT_EQ(takePauses(backoff, 8), (std::vector<qint64>{250, 500, 1000, 2000, 4000, 4000, 4000, 4000}));
}

// Catches a later loss that waits as long as the end of the last one, or a reset that keeps doubling.
TEST(ReconnectBackoffTest, ResetStartsTheScheduleAgain)
{
    CReconnectBackoff backoff;
    takePauses(backoff, 6);
    backoff.reset();
    EXPECT_EQ(takePauses(backoff, 3), (std::vector<qint64>{250, 500, 1000}));
}

} // namespace
