// SPDX-License-Identifier: LGPL-2.1-or-later
// Reading /proc's CPU times: the idle time of all CPUs, and a process's parent and CPU time.
#include "procstat.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct IdleCase {
    const char* szName;
    const char* szLine;
    long long nExpected;
};

void PrintTo(const IdleCase& idleCase, std::ostream* pStream) { *pStream << idleCase.szName; }

class IdleTicksTest : public ::testing::TestWithParam<IdleCase> {};

// Catches a busy field (user, system, softirq) counted as idle, iowait or steal left out,
// one CPU's line taken for all of them, and a line cut short read with zeros.
TEST_P(IdleTicksTest, AreIdleIowaitAndStealOfTheLineOfAllCpus)
{
    EXPECT_EQ(idleTicksOfStatLine(GetParam().szLine), GetParam().nExpected);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, IdleTicksTest,
    ::testing::Values(IdleCase {"AllCpus", "cpu  2986292 7 475004 11781054 2951 3 23881 58069 0 0", 11781054LL + 2951 + 58069},
                      IdleCase {"WithoutGuestFields", "cpu  10 20 30 40 50 60 70 80", 40 + 50 + 80},
                      IdleCase {"OneCpu", "cpu0 10 20 30 40 50 60 70 80 0 0", -1},
                      IdleCase {"CutShort", "cpu  10 20 30 40 50", -1},
                      IdleCase {"Empty", "", -1}),
    [](const ::testing::TestParamInfo<IdleCase>& idleCase) { return std::string(idleCase.param.szName); });

// Catches the fields counted from the first ')' of a name that holds one (or a space), which
// reads another field as the parent and the CPU time.
TEST(ProcessStatTest, CountsFieldsFromTheLastParenthesisOfTheName)
{
    ProcessStat stat;
    ASSERT_TRUE(parseProcessStat("4242 (vx (fake) cam) S 17 4242 17 0 -1 4194560 120 0 0 0 311 52 0 0 -51 0 9 0 1234 1000 200", stat));
    EXPECT_EQ(stat.strCommand, "vx (fake) cam");
    EXPECT_EQ(stat.parent, 17);
    EXPECT_EQ(stat.nCpuTicks, 311 + 52);
}

// Catches a line without its CPU fields (a process gone while read) taken as one that used none.
TEST(ProcessStatTest, ALineWithoutItsCpuFieldsIsNotRead)
{
    ProcessStat stat;
    EXPECT_FALSE(parseProcessStat("4242 (vxfakecam) S 17 4242 17 0", stat));
    EXPECT_FALSE(parseProcessStat("", stat));
}

}

// Catches the run time read from the wrong field of schedstat (its wait or its slices), or a
// line that is not one taken for time on a CPU.
TEST(SchedstatTest, RunTimeIsTheFirstFieldInNanoseconds)
{
    EXPECT_EQ(runNanosecondsOfSchedstat("123456789 987654 321"), 123456789);
    EXPECT_EQ(runNanosecondsOfSchedstat(""), 0);
    EXPECT_EQ(runNanosecondsOfSchedstat("none"), 0);
}
