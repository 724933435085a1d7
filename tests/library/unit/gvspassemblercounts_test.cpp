// SPDX-License-Identifier: LGPL-2.1-or-later
// The own receiver's packet counts on datagrams in memory: received, missing, resent and recovered.
#include "assemblyfeed.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Datagram = GvspSender::Datagram;

// One frame's packets changed by a case, then a whole frame that hands the first on.
struct CountCase {
    const char* szName;
    std::function<void(std::vector<Datagram>&)> change;
    uint64_t nMissing; // packets of the first frame that never came
    bool bComplete;
};

void PrintTo(const CountCase& testCase, std::ostream* pStream)
{
    *pStream << testCase.szName;
}

void erase(std::vector<Datagram>& packets, size_t nFrom, size_t nTo)
{
    packets.erase(packets.begin() + static_cast<long>(nFrom), packets.begin() + static_cast<long>(nTo));
}

const CountCase kCountCases[] = {
    {"Whole", [](std::vector<Datagram>&) {}, 0, true},
    {"TenPayloadPacketsLost", [](std::vector<Datagram>& packets) { erase(packets, 20, 30); }, 10, false},
    {"LeaderLost", [](std::vector<Datagram>& packets) { erase(packets, 0, 1); }, 1, false},
    {"TrailerLost", [](std::vector<Datagram>& packets) { packets.pop_back(); }, 1, false},
    {"EveryPacketTwice",
     [](std::vector<Datagram>& packets) {
         const std::vector<Datagram> once = packets;
         packets.insert(packets.end(), once.begin(), once.end());
     },
     0, true},
};

class GvspAssemblerCounts : public ::testing::TestWithParam<CountCase> {};

// Catches datagrams left out of the received count or counted twice, and missing packets
// counted for a frame that lacked none or short of what it lacked.
TEST_P(GvspAssemblerCounts, ReceivedAndMissingAreThePacketsThatCameAndThoseThatDidNot)
{
    const GvspSender::Stream stream;
    std::vector<Datagram> first = GvspSender::framePackets(stream, 1);
    GetParam().change(first);
    const std::vector<Datagram> second = GvspSender::framePackets(stream, 2);
    AssemblyFeed feed(stream);
    feed.feed(first, 64);
    feed.feed(second, 64);
    feed.wait(200);
    ASSERT_EQ(feed.seen().size(), 2u);
    EXPECT_EQ(feed.seen()[0].frame.bComplete, GetParam().bComplete);
    EXPECT_EQ(feed.counts().nReceived.load(), first.size() + second.size());
    EXPECT_EQ(feed.counts().nMissing.load(), GetParam().nMissing);
    EXPECT_EQ(feed.counts().nRecovered.load(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, GvspAssemblerCounts, ::testing::ValuesIn(kCountCases),
                         [](const ::testing::TestParamInfo<CountCase>& testInfo) { return std::string(testInfo.param.szName); });

// The packets a resend request asked for, sent again with the status "resent".
std::vector<Datagram> resent(const std::vector<Datagram>& whole, size_t nFrom, size_t nTo)
{
    std::vector<Datagram> answer(whole.begin() + static_cast<long>(nFrom), whole.begin() + static_cast<long>(nTo));
    for (Datagram& datagram : answer)
        datagram[0] = 0x01, datagram[1] = 0x00;
    return answer;
}

// Catches a resent packet that came twice counted as recovering two holes, and resent packets
// for a frame already handed on counted as recovered.
TEST(GvspAssemblerResendCounts, OnlyResentPacketsThatFillAHoleAreRecovered)
{
    const GvspSender::Stream stream;
    AssemblyFeed feed(stream, true);
    const std::vector<Datagram> whole = GvspSender::framePackets(stream, 1);
    std::vector<Datagram> packets = whole;
    erase(packets, 20, 30);
    feed.feed(packets, 64);
    feed.feed(GvspSender::framePackets(stream, 2), 64);
    feed.wait(25);
    ASSERT_EQ(feed.requests().size(), 1u);
    feed.feed(resent(whole, 20, 30), 64);
    feed.feed(resent(whole, 20, 30), 64); // the camera answered the request twice
    feed.wait(200);
    ASSERT_EQ(feed.seen().size(), 2u);
    EXPECT_TRUE(feed.seen()[0].frame.bComplete);
    feed.feed(resent(whole, 20, 25), 64); // after the frame was handed on
    EXPECT_EQ(feed.counts().nResent.load(), 25u);
    EXPECT_EQ(feed.counts().nRecovered.load(), 10u);
    EXPECT_EQ(feed.counts().nMissing.load(), 0u);
}

}
