// SPDX-License-Identifier: LGPL-2.1-or-later
// Tests of GvspAssembler on datagrams in memory: orders, batch sizes, wraps, spoilt packets, loss and resend, without a socket.
#include "assemblyfeed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Datagram = GvspSender::Datagram;
using Frames = std::vector<std::vector<Datagram>>;

std::vector<Datagram> flat(const Frames& frames)
{
    std::vector<Datagram> all;
    for (const std::vector<Datagram>& packets : frames)
        all.insert(all.end(), packets.begin(), packets.end());
    return all;
}

Frames framesFrom(const GvspSender::Stream& stream, uint64_t nFirstBlockId, size_t nFrames)
{
    Frames frames;
    uint64_t nBlockId = nFirstBlockId;
    for (size_t n = 0; n < nFrames; ++n) {
        frames.push_back(GvspSender::framePackets(stream, nBlockId));
        nBlockId = !stream.bExtendedIds && nBlockId == 65535 ? 1 : nBlockId + 1;
    }
    return frames;
}

void expectWhole(const AssemblyFeed::Seen& seen, const GvspSender::Stream& stream)
{
    EXPECT_TRUE(seen.frame.bComplete) << "block " << seen.frame.nBlockId << ", " << seen.frame.nMissingPackets << " missing";
    EXPECT_TRUE(seen.bDataRight) << "block " << seen.frame.nBlockId;
    EXPECT_EQ(seen.frame.nBytes, stream.nPayloadBytes) << "block " << seen.frame.nBlockId;
    EXPECT_TRUE(seen.frame.bLeader && seen.frame.bTrailer) << "block " << seen.frame.nBlockId;
}

// How a case sends its frames' packets: all frames' datagrams in an order of its own.
using Arrange = std::function<std::vector<Datagram>(const Frames&)>;

struct OrderCase {
    const char* szName;
    bool bExtendedIds;
    uint64_t nFirstBlockId;
    Arrange arrange;
};

std::vector<Datagram> pairsSwapped(const Frames& frames)
{
    std::vector<Datagram> all = flat(frames);
    for (size_t n = 0; n + 1 < all.size(); n += 2)
        std::swap(all[n], all[n + 1]);
    return all;
}

std::vector<Datagram> payloadReversed(const Frames& frames)
{
    std::vector<Datagram> all;
    for (std::vector<Datagram> packets : frames) {
        std::reverse(packets.begin() + 1, packets.end() - 1);
        all.insert(all.end(), packets.begin(), packets.end());
    }
    return all;
}

std::vector<Datagram> everyPacketTwice(const Frames& frames)
{
    std::vector<Datagram> all;
    for (const Datagram& datagram : flat(frames)) {
        all.push_back(datagram);
        all.push_back(datagram);
    }
    return all;
}

// Each frame's last payload packet and trailer after the next frame's first ten packets.
std::vector<Datagram> tailAfterNextFrame(const Frames& frames)
{
    std::vector<Datagram> all;
    std::vector<Datagram> tail;
    for (const std::vector<Datagram>& packets : frames) {
        all.insert(all.end(), packets.begin(), packets.begin() + 10);
        all.insert(all.end(), tail.begin(), tail.end());
        tail.assign(packets.end() - 2, packets.end());
        all.insert(all.end(), packets.begin() + 10, packets.end() - 2);
    }
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
}

// Packets of one frame come in runs of three, each run reversed: every read meets a packet
// that lands in another one's planned place.
std::vector<Datagram> runsReversed(const Frames& frames)
{
    std::vector<Datagram> all = flat(frames);
    for (size_t n = 0; n + 3 <= all.size(); n += 3)
        std::reverse(all.begin() + static_cast<std::ptrdiff_t>(n), all.begin() + static_cast<std::ptrdiff_t>(n + 3));
    return all;
}

// The leader of the next frame before the trailer of this one.
std::vector<Datagram> leaderBeforeTrailer(const Frames& frames)
{
    std::vector<Datagram> all = flat(frames);
    size_t nIndex = 0;
    for (size_t f = 0; f + 1 < frames.size(); ++f) {
        nIndex += frames[f].size();
        std::swap(all[nIndex - 1], all[nIndex]);
    }
    return all;
}

// Failures name the case, not its bytes.
void PrintTo(const OrderCase& testCase, std::ostream* pStream)
{
    *pStream << testCase.szName;
}

constexpr uint64_t kNearTop = 0xFFFFFFFFFFFFFFFDu;

const OrderCase kOrderCases[] = {
    {"InOrder", false, 1, flat},
    {"PairsSwapped", false, 1, pairsSwapped},
    {"PayloadReversed", false, 1, payloadReversed},
    {"Duplicated", false, 1, everyPacketTwice},
    {"TailAfterNextFrame", false, 1, tailAfterNextFrame},
    {"RunsReversed", false, 1, runsReversed},
    {"LeaderBeforeTrailer", false, 1, leaderBeforeTrailer},
    {"StandardWrap", false, 65533, flat},
    {"StandardWrapReordered", false, 65533, tailAfterNextFrame},
    {"Extended", true, 0x123456789ull, pairsSwapped},
    {"ExtendedWrap", true, kNearTop, tailAfterNextFrame},
};

// How the datagrams come to the reader: messages a read takes, datagrams a GRO train coalesces.
struct Reading {
    const char* szName;
    size_t nPerRead;
    size_t nPerTrain;
};

void PrintTo(const Reading& reading, std::ostream* pStream)
{
    *pStream << reading.szName;
}

const Reading kReadings[] = {
    {"OneAtATime", 1, 1}, {"SevenPerRead", 7, 1}, {"FullReads", 64, 1},
    {"TrainsOf8", 3, 8}, {"TrainsOf44", 1, 44}, {"FullReadsOfTrainsOf64", 64, 64},
};

std::string caseName(const char* szCase, const Reading& reading)
{
    return std::string(szCase) + "_" + reading.szName;
}

class GvspAssemblerOrder : public ::testing::TestWithParam<std::tuple<OrderCase, Reading>> {};

// Catches a packet moved to the wrong place or over another one of its read (a planned landing
// taken by a copy before its own datagram was taken), a duplicate counted twice, block ids that
// stop at a wrap, and frames handed on out of order, at every read size, alone or in trains
// (reordered within a train, running across a frame's end, longer than the pairs laid out).
TEST_P(GvspAssemblerOrder, EveryFrameArrivesWholeInBlockOrder)
{
    const OrderCase& orderCase = std::get<0>(GetParam());
    GvspSender::Stream stream;
    stream.bExtendedIds = orderCase.bExtendedIds;
    AssemblyFeed feed(stream);
    const Frames frames = framesFrom(stream, orderCase.nFirstBlockId, 6);
    const Reading& reading = std::get<1>(GetParam());
    feed.feed(orderCase.arrange(frames), reading.nPerRead, reading.nPerTrain);
    feed.wait(200);
    ASSERT_EQ(feed.seen().size(), frames.size());
    uint64_t nBlockId = orderCase.nFirstBlockId;
    for (const AssemblyFeed::Seen& seen : feed.seen()) {
        EXPECT_EQ(seen.frame.nBlockId, nBlockId);
        expectWhole(seen, stream);
        nBlockId = !stream.bExtendedIds && nBlockId == 65535 ? 1 : nBlockId + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GvspAssemblerOrder, ::testing::Combine(::testing::ValuesIn(kOrderCases), ::testing::ValuesIn(kReadings)),
                         [](const ::testing::TestParamInfo<std::tuple<OrderCase, Reading>>& testInfo) {
                             return caseName(std::get<0>(testInfo.param).szName, std::get<1>(testInfo.param));
                         });

// How a case spoils the middle frame's packets (leader 0, payload 1..N, trailer N + 1).
using Spoil = std::function<void(std::vector<Datagram>&, const GvspSender::Stream&)>;

struct SpoiltCase {
    const char* szName;
    Spoil spoil;
    bool bExtendedIds;
    bool bAllBytes; // every payload packet's data came whole, so only the flag tells the frame is broken
};

void PrintTo(const SpoiltCase& testCase, std::ostream* pStream)
{
    *pStream << testCase.szName;
}

size_t headerOf(const GvspSender::Stream& stream)
{
    return stream.bExtendedIds ? 20 : 8;
}

Datagram dataOf(const Datagram& datagram, const GvspSender::Stream& stream)
{
    return Datagram(datagram.begin() + static_cast<std::ptrdiff_t>(headerOf(stream)), datagram.end());
}

const SpoiltCase kSpoiltCases[] = {
    {"LongerThanSlot", [](auto& packets, auto&) { packets[5].resize(packets[5].size() + 100, 0xEE); }, false, false},
    {"LongerThanSlotExtended", [](auto& packets, auto&) { packets[5].resize(packets[5].size() + 100, 0xEE); }, true, false},
    {"LastRunsPastPayload", [](auto& packets, auto&) { packets[packets.size() - 2].resize(packets[packets.size() - 2].size() + 64, 0xEE); },
     false, false},
    {"CutShort", [](auto& packets, auto&) { packets[7].resize(packets[7].size() / 2); }, false, false},
    {"HeaderOnly", [](auto& packets, const auto& stream) { packets[3].resize(headerOf(stream)); }, true, false},
    {"CutInHeader", [](auto& packets, auto&) { packets[3].resize(6); }, false, false},
    {"ErrorStatus", [](auto& packets, auto&) { packets[9][0] = 0x80; packets[9][1] = 0x0C; }, false, false},
    {"OtherHeaderKind",
     [](auto& packets, const auto& stream) { packets[2] = GvspSender::packet(!stream.bExtendedIds, 0, 2, 3, 2, dataOf(packets[2], stream)); },
     false, false},
    // All its bytes came, whatever else went wrong.
    {"TrailerLost", [](auto& packets, auto&) { packets.pop_back(); }, false, true},
    {"OtherContentType",
     [](auto& packets, auto&) {
         packets.insert(packets.begin() + 4, packets[4]);
         packets[4][4] = 0x04; // content type 4, all-in, in the info word's top byte
     },
     false, true},
    {"IdBeyondBuffer",
     [](auto& packets, const auto& stream) {
         packets.insert(packets.begin() + 2,
                        GvspSender::packet(stream.bExtendedIds, 0, 2, 3, static_cast<uint32_t>(packets.size() + 5), dataOf(packets[1], stream)));
     },
     false, true},
    {"TrailerBeyondBuffer",
     [](auto& packets, const auto& stream) {
         packets.back() = GvspSender::packet(stream.bExtendedIds, 0, 2, 2, static_cast<uint32_t>(packets.size() + 3), {0, 0, 0, 1, 0, 0, 1, 0xE0});
     },
     false, true},
};

class GvspAssemblerSpoilt : public ::testing::TestWithParam<std::tuple<SpoiltCase, Reading>> {};

// Catches a packet longer than its room or past the payload written anyway (AddressSanitizer
// sees a write outside a buffer), a spoilt frame called complete (above all one whose bytes all
// came, so that only the flag can tell), and its neighbours harmed.
TEST_P(GvspAssemblerSpoilt, OnlyTheSpoiltFrameIsIncomplete)
{
    const SpoiltCase& spoiltCase = std::get<0>(GetParam());
    GvspSender::Stream stream;
    stream.bExtendedIds = spoiltCase.bExtendedIds;
    AssemblyFeed feed(stream);
    Frames frames = framesFrom(stream, 1, 3);
    spoiltCase.spoil(frames[1], stream);
    const Reading& reading = std::get<1>(GetParam());
    feed.feed(flat(frames), reading.nPerRead, reading.nPerTrain);
    feed.wait(200);
    ASSERT_EQ(feed.seen().size(), 3u);
    expectWhole(feed.seen()[0], stream);
    const AssemblyFeed::Seen& spoilt = feed.seen()[1];
    EXPECT_EQ(spoilt.frame.nBlockId, 2u);
    EXPECT_FALSE(spoilt.frame.bComplete);
    EXPECT_TRUE(spoilt.bDataRight);
    if (spoiltCase.bAllBytes) {
        EXPECT_EQ(spoilt.frame.nBytes, stream.nPayloadBytes);
    } else {
        EXPECT_LT(spoilt.frame.nBytes, stream.nPayloadBytes);
    }
    expectWhole(feed.seen()[2], stream);
}

INSTANTIATE_TEST_SUITE_P(Cases, GvspAssemblerSpoilt,
                         ::testing::Combine(::testing::ValuesIn(kSpoiltCases),
                                            ::testing::Values(kReadings[0], kReadings[2], kReadings[4], kReadings[5])),
                         [](const ::testing::TestParamInfo<std::tuple<SpoiltCase, Reading>>& testInfo) {
                             return caseName(std::get<0>(testInfo.param).szName, std::get<1>(testInfo.param));
                         });

class GvspAssemblerTest : public ::testing::Test {
protected:
    GvspSender::Stream m_stream;
};

// Catches trains laid out by a segment size that is not theirs: a camera whose packets are
// smaller than the size negotiated sends trains that fit no pair, which are read back in order
// and placed by their own headers; their frames are incomplete (a packet short of the size)
// but hold only their own bytes, each where it belongs.
TEST_F(GvspAssemblerTest, TrainsOfAnotherSegmentSizeArePlacedByTheirHeaders)
{
    AssemblyFeed feed(m_stream);
    GvspSender::Stream smaller = m_stream;
    smaller.nPacketBytes = 1000;
    const Frames frames = framesFrom(smaller, 1, 3);
    feed.feed(flat(frames), 2, 44);
    feed.wait(200);
    ASSERT_EQ(feed.seen().size(), 3u);
    for (const AssemblyFeed::Seen& seen : feed.seen()) {
        EXPECT_FALSE(seen.frame.bComplete);
        EXPECT_TRUE(seen.bDataRight);
        EXPECT_EQ(seen.frame.nBytes, GvspSender::dataBytesPerPacket(smaller)) << "a packet short of the size ends the contiguous data";
        EXPECT_EQ(seen.frame.nMissingPackets, 0u);
    }
}

// Catches a train's segments miscounted: a read counts each datagram of a train.
TEST_F(GvspAssemblerTest, AReadCountsEachSegmentOfItsTrains)
{
    AssemblyFeed feed(m_stream);
    const std::vector<Datagram> packets = GvspSender::framePackets(m_stream, 1);
    const size_t nMessages = AssemblyFeed::trains(packets, 44).size();
    feed.feed(packets, 64, 44);
    EXPECT_EQ(feed.layout().reads(), (nMessages + 63) / 64);
    EXPECT_EQ(feed.layout().segments(), packets.size());
    ASSERT_EQ(feed.seen().size(), 1u);
    expectWhole(feed.seen()[0], m_stream);
}

// Catches a frame whose packets never all come held forever, or handed on before its timeout
// while nothing newer came.
TEST_F(GvspAssemblerTest, AnUnfinishedFrameGoesOnAfterItsTimeout)
{
    AssemblyFeed feed(m_stream);
    std::vector<Datagram> packets = GvspSender::framePackets(m_stream, 1);
    packets.erase(packets.begin() + 5);
    feed.feed(packets, 64);
    feed.wait(90);
    EXPECT_TRUE(feed.seen().empty());
    feed.wait(20);
    ASSERT_EQ(feed.seen().size(), 1u);
    EXPECT_FALSE(feed.seen()[0].frame.bComplete);
    EXPECT_EQ(feed.seen()[0].frame.nMissingPackets, 1u);
    EXPECT_EQ(feed.seen()[0].frame.nBytes, 4u * feed.dataBytes());
}

// Catches late packets of a frame already handed on reopening it, and counted nowhere.
TEST_F(GvspAssemblerTest, PacketsOfAFrameHandedOnAreIgnored)
{
    AssemblyFeed feed(m_stream);
    const Frames frames = framesFrom(m_stream, 1, 2);
    feed.feed(flat(frames), 64);
    ASSERT_EQ(feed.seen().size(), 2u);
    feed.feed(frames[0], 64);
    feed.wait(200);
    EXPECT_EQ(feed.seen().size(), 2u);
    EXPECT_EQ(feed.counts().nIgnored.load(), frames[0].size());
}

// Catches a camera that starts its ids again (a restart) taken for late packets.
TEST_F(GvspAssemblerTest, ACameraStartingAgainFarBehindIsTaken)
{
    AssemblyFeed feed(m_stream);
    feed.feed(flat(framesFrom(m_stream, 5000, 2)), 64);
    feed.feed(flat(framesFrom(m_stream, 1, 2)), 64);
    feed.wait(200);
    ASSERT_EQ(feed.seen().size(), 4u);
    EXPECT_EQ(feed.seen()[2].frame.nBlockId, 1u);
    expectWhole(feed.seen()[3], m_stream);
}

// Catches a frame given up half come because a frame under a far block id (one a camera or the
// path to it spoilt) came whole before it and counted as newer.
TEST_F(GvspAssemblerTest, AFrameAfterAFarBlockIdIsNotGivenUpHalfCome)
{
    GvspSender::Stream stream;
    stream.nPacketBytes = 16404; // 21 datagrams a frame: a far frame and half the next in one read
    AssemblyFeed feed(stream);
    feed.feed(flat(framesFrom(stream, 1, 2)), 64);
    std::vector<Datagram> read = GvspSender::framePackets(stream, 20002);
    const std::vector<Datagram> next = GvspSender::framePackets(stream, 3);
    const auto half = next.begin() + static_cast<std::ptrdiff_t>(next.size() / 2);
    read.insert(read.end(), next.begin(), half);
    feed.read(AssemblyFeed::trains(read, 1));
    feed.read(AssemblyFeed::trains({half, next.end()}, 1));
    feed.wait(200);
    ASSERT_EQ(feed.seen().size(), 4u);
    EXPECT_EQ(feed.seen()[2].frame.nBlockId, 3u);
    expectWhole(feed.seen()[2], stream);
}

// Catches requests for packets that came, asked twice, or beyond a quarter of the frame; and
// resent packets not filling their places.
TEST_F(GvspAssemblerTest, ResendAsksForEachLostPacketOnceAndTakesItsAnswer)
{
    AssemblyFeed feed(m_stream, true);
    std::vector<Datagram> packets = GvspSender::framePackets(m_stream, 1);
    const std::vector<Datagram> whole = packets;
    packets.erase(packets.begin() + 20, packets.begin() + 30); // payload packets 20 to 29
    feed.feed(packets, 64);
    feed.feed(GvspSender::framePackets(m_stream, 2), 64);
    feed.wait(25);
    ASSERT_EQ(feed.requests().size(), 1u);
    EXPECT_EQ(feed.requests()[0].nBlockId, 1u);
    EXPECT_EQ(feed.requests()[0].nFirst, 20u);
    EXPECT_EQ(feed.requests()[0].nLast, 29u);
    std::vector<Datagram> answer(whole.begin() + 20, whole.begin() + 30);
    for (Datagram& datagram : answer)
        datagram[1] = 0x00, datagram[0] = 0x01; // status "resent"
    feed.feed(answer, 64);
    feed.wait(200);
    EXPECT_EQ(feed.requests().size(), 1u);
    ASSERT_EQ(feed.seen().size(), 2u);
    expectWhole(feed.seen()[0], m_stream);
    expectWhole(feed.seen()[1], m_stream);
    EXPECT_EQ(feed.counts().nResent.load(), 10u);
}

struct LossCase {
    const char* szName;
    double dLoss;
    size_t nPerRead;
};

void PrintTo(const LossCase& testCase, std::ostream* pStream)
{
    *pStream << testCase.szName;
}

class GvspAssemblerLoss : public ::testing::TestWithParam<LossCase> {};

// Catches data put at the wrong place after a gap, a frame called complete with a packet
// missing, and a frame left incomplete though all its packets came.
TEST_P(GvspAssemblerLoss, CompleteFramesAreExactlyThoseThatLostNothing)
{
    GvspSender::Stream stream;
    AssemblyFeed feed(stream);
    std::mt19937 random(11);
    std::bernoulli_distribution lose(GetParam().dLoss);
    std::vector<bool> lossless;
    std::vector<Datagram> sent;
    for (const std::vector<Datagram>& packets : framesFrom(stream, 1, 30)) {
        bool bLossless = true;
        for (const Datagram& datagram : packets) {
            if (lose(random))
                bLossless = false;
            else
                sent.push_back(datagram);
        }
        lossless.push_back(bLossless);
    }
    feed.feed(sent, GetParam().nPerRead);
    feed.wait(200);
    for (const AssemblyFeed::Seen& seen : feed.seen()) {
        EXPECT_TRUE(seen.bDataRight) << "block " << seen.frame.nBlockId;
        EXPECT_EQ(seen.frame.bComplete, lossless[seen.frame.nBlockId - 1]) << "block " << seen.frame.nBlockId;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GvspAssemblerLoss,
                         ::testing::Values(LossCase {"OnePercentOneAtATime", 0.01, 1}, LossCase {"OnePercentFullReads", 0.01, 64},
                                           LossCase {"TenPercentSmallReads", 0.10, 5}),
                         [](const ::testing::TestParamInfo<LossCase>& testInfo) { return std::string(testInfo.param.szName); });


struct LossyLinkCase {
    const char* szName;
    double dLoss;             // of every packet, sent or resent
    size_t nAtLeastComplete;  // of the kFramesOnTheLink frames
};

void PrintTo(const LossyLinkCase& testCase, std::ostream* pStream)
{
    *pStream << testCase.szName;
}

constexpr size_t kFramesOnTheLink = 40;
// A 512 x 512 Mono8 frame at the loopback's packet size: leader, 17 payload packets, trailer;
// 25 frames/s; the camera answers each request 1 ms after it.
constexpr uint32_t kFrameMs = 40;

// A camera that answers every resend request over a link that loses packets, the resent ones
// as much as the first.
class LossyLink {
public:
    LossyLink(AssemblyFeed& feed, double dLoss)
        : m_feed(feed)
        , m_lose(dLoss)
    {
    }

    void send(const std::vector<Datagram>& packets, uint64_t nBlockId)
    {
        m_frames[nBlockId] = packets;
        m_feed.feed(survivors(packets), GvspAssembler::kMaxLandings);
    }

    // Time passes a millisecond at a time; what was asked in one comes in the next.
    void pass(uint32_t nMilliseconds)
    {
        for (uint32_t n = 0; n < nMilliseconds; ++n) {
            m_feed.wait(1);
            std::vector<Datagram> answers;
            for (; m_nAnswered < m_feed.requests().size(); ++m_nAnswered) {
                const AssemblyFeed::Request& request = m_feed.requests()[m_nAnswered];
                const std::vector<Datagram>& packets = m_frames[request.nBlockId];
                for (uint32_t nId = request.nFirst; nId <= request.nLast && nId < packets.size(); ++nId) {
                    Datagram resent = packets[nId];
                    resent[0] = 0x01; // status "resent"
                    resent[1] = 0x00;
                    ++m_asked[{request.nBlockId, nId}];
                    ++m_nAskedPackets;
                    answers.push_back(resent);
                }
            }
            m_feed.feed(survivors(answers), GvspAssembler::kMaxLandings);
        }
    }

    // The most often one packet was asked for, and how many were asked in all.
    unsigned mostAsks() const
    {
        unsigned nMost = 0;
        for (const auto& asked : m_asked)
            nMost = std::max(nMost, asked.second);
        return nMost;
    }
    uint64_t askedPackets() const { return m_nAskedPackets; }

private:
    std::vector<Datagram> survivors(const std::vector<Datagram>& packets)
    {
        std::vector<Datagram> kept;
        for (const Datagram& datagram : packets) {
            if (!m_lose(m_random))
                kept.push_back(datagram);
        }
        return kept;
    }

    AssemblyFeed& m_feed;
    std::mt19937 m_random {29};
    std::bernoulli_distribution m_lose;
    std::map<uint64_t, std::vector<Datagram>> m_frames;
    size_t m_nAnswered = 0;
    std::map<std::pair<uint64_t, uint32_t>, unsigned> m_asked;
    uint64_t m_nAskedPackets = 0;
};

class GvspAssemblerLossyLink : public ::testing::TestWithParam<LossyLinkCase> {};

// Catches a resend that gives up on a frame whose lost packets are lost again, or that asks a
// quarter of a frame at most (at 20 % and 30 % loss with every request answered most frames
// stayed incomplete), or forgets a frame's tail when no later frame comes; and requests beyond
// their bounds: ten asks a packet, and no more packets asked than twice those that came, with
// the frames in progress' worth in reserve. At 50 % loss nearly every frame completes (39.6 of
// 40 over 40 seeds, 38 at the least).
TEST_P(GvspAssemblerLossyLink, FramesCompleteWithEveryRequestAnsweredOverTheSameLink)
{
    GvspSender::Stream stream;
    stream.nPacketBytes = 16404;
    stream.nPayloadBytes = 512 * 512;
    constexpr uint32_t kBuffers = 16;
    AssemblyFeed feed(stream, true, kBuffers);
    LossyLink link(feed, GetParam().dLoss);
    uint64_t nBlockId = 1;
    for (const std::vector<Datagram>& packets : framesFrom(stream, 1, kFramesOnTheLink)) {
        link.send(packets, nBlockId++);
        link.pass(kFrameMs);
    }
    link.pass(500);
    size_t nComplete = 0;
    for (const AssemblyFeed::Seen& seen : feed.seen()) {
        EXPECT_TRUE(seen.bDataRight) << "block " << seen.frame.nBlockId;
        nComplete += seen.frame.bComplete ? 1 : 0;
    }
    EXPECT_GE(nComplete, GetParam().nAtLeastComplete) << "of " << kFramesOnTheLink;
    EXPECT_LE(link.mostAsks(), 10u);
    const uint64_t nReserve = 2 * kBuffers * (GvspSender::framePackets(stream, 1).size());
    EXPECT_LE(link.askedPackets(), 2 * feed.counts().nReceived.load() + nReserve);
}

INSTANTIATE_TEST_SUITE_P(Cases, GvspAssemblerLossyLink,
                         ::testing::Values(LossyLinkCase {"TwentyPercent", 0.20, kFramesOnTheLink},
                                           LossyLinkCase {"ThirtyPercent", 0.30, kFramesOnTheLink},
                                           LossyLinkCase {"FiftyPercent", 0.50, 36}),
                         [](const ::testing::TestParamInfo<LossyLinkCase>& testInfo) { return std::string(testInfo.param.szName); });

}
