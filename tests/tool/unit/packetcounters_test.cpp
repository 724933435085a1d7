// SPDX-License-Identifier: LGPL-2.1-or-later
// Why frames were lost, in the one line of grab's summary, from the library's packet counters.
#include "packetcounters.h"

#include <gtest/gtest.h>

namespace {

struct CauseCase {
    const char* name;
    TIS_PacketCounters counters;
    uint64_t nBroken;
    const char* expected; // empty: no line
};

void PrintTo(const CauseCase& cause, std::ostream* pStream)
{
    *pStream << cause.name;
}

TIS_PacketCounters Counters(uint32_t nCounted, uint64_t nMissing, uint64_t nKernelDropped, uint64_t nError,
                            uint64_t nGranted, uint64_t nAsked)
{
    TIS_PacketCounters counters {};
    counters.nCounted = nCounted;
    counters.nMissing = nMissing;
    counters.nKernelDropped = nKernelDropped;
    counters.nError = nError;
    counters.nSocketBufferGranted = nGranted;
    counters.nSocketBufferAsked = nAsked;
    return counters;
}

constexpr uint32_t All = 0x1ff;

class CauseLineTest : public ::testing::TestWithParam<CauseCase> {};

// Catches a cause named where no frame broke, the wrong cause preferred, or advice without
// the figures and the command that fix it.
TEST_P(CauseLineTest, NamesTheCauseWithItsFix)
{
    const QString line = CPacketCounters::causeLine(GetParam().counters, GetParam().nBroken, 212992);
    EXPECT_EQ(line.toStdString(), std::string(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Causes, CauseLineTest, ::testing::Values(
    CauseCase{"NothingBroken", Counters(All, 5, 1204, 0, 212992, 16777216), 0, ""},
    CauseCase{"KernelDropsFirst", Counters(All, 5, 1204, 0, 212992, 16777216), 3,
              "  why frames broke  1,204 packets dropped by the kernel: the socket buffer is 208 KB, the system allows "
              "at most 208 KB; raise net.core.rmem_max (sysctl -w net.core.rmem_max=16777216)"},
    CauseCase{"MissingAfterResends", Counters(All, 17, 0, 0, 16777216, 16777216), 2,
              "  why frames broke  17 packets never came, after 0 resend requests: the link or the camera lost them"},
    CauseCase{"MissingNotCounted", Counters(0, 17, 0, 0, 16777216, 16777216), 2, ""},
    CauseCase{"ErrorStatus", Counters(All, 0, 0, 4, 16777216, 16777216), 1,
              "  why frames broke  the camera answered 4 packets with an error status (packets it could not resend)"},
    CauseCase{"OnlyASmallBuffer", Counters(0, 0, 0, 0, 212992, 16777216), 1,
              "  why frames broke  the kernel may have dropped packets in bursts: the socket buffer is 208 KB, the "
              "system allows at most 208 KB; raise net.core.rmem_max (sysctl -w net.core.rmem_max=16777216)"}),
    [](const ::testing::TestParamInfo<CauseCase>& testInfo) { return std::string(testInfo.param.name); });

// Catches counts that a receive path does not keep shown as 0, and counts of later opens
// that replace those before instead of adding to them.
TEST(PacketCountersTest, ShowsOnlyWhatThePathCountsAndAddsUpOpens)
{
    TIS_PacketCounters first = Counters(TIS_PACKETS_RESEND_REQUESTS | TIS_PACKETS_LATE, 0, 0, 0, 0, 0);
    first.nResendRequests = 2;
    first.nLate = 1000;
    TIS_PacketCounters later = first;
    later.nResendRequests = 3;
    const TIS_PacketCounters sum = CPacketCounters::added(first, later);
    EXPECT_EQ(CPacketCounters::summaryLine(sum).toStdString(), "  packets            5 resend requests, 2,000 late");
    const QJsonObject json = CPacketCounters::json(sum);
    EXPECT_TRUE(json.value(QStringLiteral("received")).isNull());
    EXPECT_EQ(json.value(QStringLiteral("resendRequests")).toInt(), 5);
}

// Catches broken frames' reasons dropped from the sum of two opens, a reason that broke no
// frame named, and reasons shown as 0 by a library that tells none.
TEST(PacketCountersTest, NamesWhyFramesBrokeWhereTheLibraryTellsIt)
{
    TIS_PacketCounters first {};
    first.nSize = TIS_PACKET_COUNTERS_SIZE_2;
    first.nFramesMissingPackets = 1200;
    first.nFramesUnlikeLeader = 1;
    TIS_PacketCounters later = first;
    later.nFramesMissingPackets = 4;
    const TIS_PacketCounters sum = CPacketCounters::added(first, later);
    EXPECT_EQ(CPacketCounters::brokenLine(sum).toStdString(),
              "  frames broken      1,204 with packets missing, 2 not the image their leader claims");
    const QJsonObject json = CPacketCounters::brokenJson(sum).toObject();
    EXPECT_EQ(json.value(QStringLiteral("missingPackets")).toInt(), 1204);
    EXPECT_EQ(json.value(QStringLiteral("spoiltPackets")).toInt(), 0);
    EXPECT_EQ(json.value(QStringLiteral("unlikeLeader")).toInt(), 2);
    TIS_PacketCounters older = sum;
    older.nSize = TIS_PACKET_COUNTERS_SIZE_1;
    EXPECT_TRUE(CPacketCounters::brokenLine(older).isEmpty());
    EXPECT_TRUE(CPacketCounters::brokenJson(older).isNull());
}

} // namespace
