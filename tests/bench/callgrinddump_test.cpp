// SPDX-License-Identifier: LGPL-2.1-or-later
// The callgrind dump reader: what the instruction bench takes from each dump.
#include "callgrinddump.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

struct DumpCase {
    const char* szName;
    const char* szDump;
    InstructionCounts expected;
};

// A dump of the shape callgrind writes: names compressed to ids after their first use, which
// may be as a callee, and each call's inclusive cost on the line after its "calls=".
constexpr const char* kStreamDump = "version: 1\n"
                                    "positions: line\n"
                                    "events: Ir\n"
                                    "summary: 1000\n"
                                    "ob=(1) libaravis.so\n"
                                    "fl=(1) ???\n"
                                    "fn=(1) arv_stream_thread\n"
                                    "0 100\n"
                                    "cob=(2) libc.so.6\n"
                                    "cfn=(2) __memcpy_avx_unaligned_erms\n"
                                    "calls=3 0\n"
                                    "0 600\n"
                                    "cfn=(3) LiveStream::onStreamEvent(void*, ArvStreamCallbackType, _ArvBuffer*)\n"
                                    "calls=3 0\n"
                                    "0 260\n"
                                    "+2 20\n"
                                    "ob=(2)\n"
                                    "fn=(2)\n"
                                    "0 590\n"
                                    "fl=(2) ???\n"
                                    "fn=(3)\n"
                                    "0 40\n"
                                    "cfn=(4) DeliveryGate::enter(FrameCallback&)\n"
                                    "calls=3 0\n"
                                    "0 200\n"
                                    "0 10\n"
                                    "cfn=(2)\n"
                                    "calls=1 0\n"
                                    "0 10\n"
                                    "fn=(4)\n"
                                    "0 200\n"
                                    "ob=(2)\n"
                                    "fn=(5) __memmove_avx_unaligned_erms\n"
                                    "* 15\n"
                                    "totals: 975\n";

class CallgrindDumpTest : public ::testing::TestWithParam<DumpCase> {};

// Catches a call's inclusive cost counted as the caller's own (copies counted twice, or the
// callback's callees left out), and names known only by their id.
TEST_P(CallgrindDumpTest, CountsCopiesByTheirOwnCostAndTheCallbackWithAllItCalls)
{
    std::istringstream dump(GetParam().szDump);
    const InstructionCounts counts = readCallgrindDump(dump);
    EXPECT_EQ(counts.bValid, GetParam().expected.bValid);
    EXPECT_EQ(counts.nAll, GetParam().expected.nAll);
    EXPECT_EQ(counts.nCopies, GetParam().expected.nCopies);
    EXPECT_EQ(counts.nCallback, GetParam().expected.nCallback);
}

INSTANTIATE_TEST_SUITE_P(Dumps, CallgrindDumpTest,
                         ::testing::Values(DumpCase {"Stream", kStreamDump, {true, 975, 605, 260}},
                                           DumpCase {"NoTotals", "events: Ir\nsummary: 5\nfn=(1) memcpy\n0 5\n", {false, 0, 5, 0}},
                                           DumpCase {"Empty", "", {false, 0, 0, 0}}),
                         [](const ::testing::TestParamInfo<DumpCase>& dumpCase) { return std::string(dumpCase.param.szName); });

TEST(CallgrindDumpFileTest, AMissingDumpIsNotValid)
{
    EXPECT_FALSE(readCallgrindDump(std::string("/nonexistent/callgrind.out.1")).bValid);
}

}
