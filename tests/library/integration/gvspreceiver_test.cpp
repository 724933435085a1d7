// SPDX-License-Identifier: LGPL-2.1-or-later
// Tests of GvspReceiver on loopback, fed by our GVSP sender: whole frames, loss and resend, odd packets, foreign senders, stop and pause.
#include "gvspreceiverfixture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <utility>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct LossCase {
    const char* szName;
    double dLoss; // of every packet: leader, payload and trailer alike
    bool bResend;
    bool bAllComplete;
    bool bExtendedIds = false;
};

// Failures name the case, not its bytes.
void PrintTo(const LossCase& testCase, std::ostream* pStream)
{
    *pStream << testCase.szName;
}

class GvspReceiverLoss : public GvspReceiverTest, public ::testing::WithParamInterface<LossCase> {};

// Catches data put at the wrong place after a gap, a frame called complete with a packet
// missing, a frame left incomplete though all its packets came, and resend not filling gaps.
TEST_P(GvspReceiverLoss, CompleteFramesAreWholeAndRightAtEveryLoss)
{
    const LossCase& lossCase = GetParam();
    GvspSender::Stream stream;
    stream.bExtendedIds = lossCase.bExtendedIds;
    startReceiver(stream, lossCase.bResend);
    std::unique_ptr<ResendResponder> pResponder;
    if (lossCase.bResend) {
        pResponder = std::make_unique<ResendResponder>(*m_pSender);
        ASSERT_TRUE(pResponder->isBound());
    }
    constexpr uint64_t kFrames = 40;
    std::mt19937 random(7);
    std::bernoulli_distribution lose(lossCase.dLoss);
    std::vector<std::vector<Datagram>> frames;
    std::set<uint64_t> lossless;
    size_t nLost = 0;
    for (uint64_t nBlockId = 1; nBlockId <= kFrames + 1; ++nBlockId) {
        const std::vector<Datagram> packets = GvspSender::framePackets(m_stream, nBlockId);
        if (pResponder)
            pResponder->keep(nBlockId, packets);
        std::vector<Datagram> sent;
        for (const Datagram& packet : packets)
            if (nBlockId > kFrames || !lose(random))
                sent.push_back(packet); // the last frame is whole: its arrival hands on all before it
        nLost += packets.size() - sent.size();
        if (sent.size() == packets.size())
            lossless.insert(nBlockId);
        frames.push_back(sent);
    }
    ASSERT_TRUE(sendPaced(frames));
    ASSERT_TRUE(waitForBlock(kFrames + 1));

    size_t nComplete = 0;
    for (const SeenFrame& seen : this->seen()) {
        EXPECT_TRUE(seen.bDataRight) << "block " << seen.frame.nBlockId;
        if (seen.frame.bComplete) {
            expectWhole(seen, m_stream);
            ++nComplete;
        }
        if (lossless.count(seen.frame.nBlockId) != 0) {
            EXPECT_TRUE(seen.frame.bComplete) << "block " << seen.frame.nBlockId << " lost nothing";
        } else if (!lossCase.bResend) {
            EXPECT_FALSE(seen.frame.bComplete) << "block " << seen.frame.nBlockId << " lost a packet";
        }
    }
    if (lossCase.bAllComplete) {
        EXPECT_EQ(nComplete, kFrames + 1);
    }
    if (lossCase.bResend && nLost > 0) {
        EXPECT_GE(m_pReceiver->resendRequests(), 1u);
        EXPECT_GE(m_pReceiver->resentPackets(), lossCase.bAllComplete ? nLost : 1u);
    }
    if (!lossCase.bResend) {
        EXPECT_EQ(m_pReceiver->resendRequests(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GvspReceiverLoss,
                         ::testing::Values(LossCase {"NoLoss", 0.0, false, true}, LossCase {"OnePercent", 0.01, false, false},
                                           LossCase {"FivePercent", 0.05, false, false},
                                           LossCase {"NoLossWithResend", 0.0, true, true},
                                           LossCase {"OnePercentWithResend", 0.01, true, true},
                                           LossCase {"FivePercentWithResend", 0.05, true, false},
                                           LossCase {"OnePercentWithResendExtended", 0.01, true, true, true}),
                         [](const ::testing::TestParamInfo<LossCase>& testInfo) { return std::string(testInfo.param.szName); });

// Catches lost packets left unasked beyond a quarter of the frame (the frame then stayed
// incomplete though the camera answers), a packet that came asked for, and resent packets that
// do not fill their places.
TEST_F(GvspReceiverTest, ResendAsksForEveryLostPacketAndTheAnsweredFrameCompletes)
{
    startReceiver({}, true);
    ResendResponder responder(*m_pSender);
    ASSERT_TRUE(responder.isBound());
    const std::vector<Datagram> first = GvspSender::framePackets(m_stream, 1);
    const std::vector<Datagram> second = GvspSender::framePackets(m_stream, 2);
    responder.keep(1, first);
    responder.keep(2, second);
    constexpr size_t kDroppedFrom = 10;
    constexpr size_t kDroppedTo = 120; // payload packets 10 to 120 of 210 never come unasked
    for (size_t n = 0; n < first.size(); ++n) {
        if (n < kDroppedFrom || n > kDroppedTo) {
            ASSERT_TRUE(m_pSender->sendDatagram(first[n]));
        }
    }
    ASSERT_TRUE(sendAll(second));
    ASSERT_TRUE(waitForBlock(2));
    const std::vector<std::pair<uint64_t, uint32_t>> asked = responder.asked();
    const std::set<std::pair<uint64_t, uint32_t>> distinct(asked.begin(), asked.end());
    EXPECT_EQ(distinct.size(), kDroppedTo - kDroppedFrom + 1);
    for (const auto& packet : asked)
        EXPECT_TRUE(packet.first == 1 && packet.second >= kDroppedFrom && packet.second <= kDroppedTo) << packet.first << "/" << packet.second;
    const std::vector<SeenFrame> seenFrames = seen();
    ASSERT_EQ(seenFrames.size(), 2u);
    expectWhole(seenFrames[0], m_stream);
    expectWhole(seenFrames[1], m_stream);
    EXPECT_EQ(m_pReceiver->recoveredPackets(), kDroppedTo - kDroppedFrom + 1);
}

// Catches a receiver that floods a camera which never answers: each lost packet is asked for
// again while its frame waits, ten times at most, and the frame then goes on incomplete.
TEST_F(GvspReceiverTest, ResendToACameraThatNeverAnswersAsksEachPacketTenTimesAtMost)
{
    startReceiver({}, true);
    ResendResponder responder(*m_pSender); // keeps no frame: asked, it sends nothing
    ASSERT_TRUE(responder.isBound());
    constexpr size_t kDroppedFrom = 10;
    constexpr size_t kDroppedTo = 19;
    const std::vector<Datagram> first = GvspSender::framePackets(m_stream, 1);
    for (size_t n = 0; n < first.size(); ++n) {
        if (n < kDroppedFrom || n > kDroppedTo) {
            ASSERT_TRUE(m_pSender->sendDatagram(first[n]));
        }
    }
    ASSERT_TRUE(waitForBlock(1));
    std::map<std::pair<uint64_t, uint32_t>, int> asks;
    for (const auto& packet : responder.asked())
        ++asks[packet];
    EXPECT_EQ(asks.size(), kDroppedTo - kDroppedFrom + 1);
    for (const auto& packet : asks) {
        EXPECT_LE(packet.second, 10) << packet.first.second;
        EXPECT_GE(packet.second, 2) << "packet " << packet.first.second << " asked once only, never again";
    }
    const std::vector<SeenFrame> seenFrames = seen();
    ASSERT_EQ(seenFrames.size(), 1u);
    EXPECT_FALSE(seenFrames[0].frame.bComplete);
    EXPECT_EQ(seenFrames[0].frame.nMissingPackets, kDroppedTo - kDroppedFrom + 1);
}

// How a case sends its frames' packets: the list of all frames' datagrams in order, changed.
using Arrange = std::function<std::vector<Datagram>(const std::vector<std::vector<Datagram>>&)>;

struct OrderCase {
    const char* szName;
    bool bExtendedIds;
    uint64_t nFirstBlockId;
    Arrange arrange;
};

std::vector<Datagram> inOrder(const std::vector<std::vector<Datagram>>& frames)
{
    return flat(frames);
}

std::vector<Datagram> pairsSwapped(const std::vector<std::vector<Datagram>>& frames)
{
    std::vector<Datagram> all = flat(frames);
    for (size_t n = 0; n + 1 < all.size(); n += 2)
        std::swap(all[n], all[n + 1]);
    return all;
}

std::vector<Datagram> payloadReversed(const std::vector<std::vector<Datagram>>& frames)
{
    std::vector<Datagram> all;
    for (std::vector<Datagram> packets : frames) {
        std::reverse(packets.begin() + 1, packets.end() - 1);
        all.insert(all.end(), packets.begin(), packets.end());
    }
    return all;
}

std::vector<Datagram> everyPacketTwice(const std::vector<std::vector<Datagram>>& frames)
{
    std::vector<Datagram> all;
    for (const Datagram& datagram : flat(frames)) {
        all.push_back(datagram);
        all.push_back(datagram);
    }
    return all;
}

// Each frame's last payload packet and trailer after the next frame's first ten packets.
std::vector<Datagram> tailAfterNextFrame(const std::vector<std::vector<Datagram>>& frames)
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

// Failures name the case, not its bytes.
void PrintTo(const OrderCase& testCase, std::ostream* pStream)
{
    *pStream << testCase.szName;
}

class GvspReceiverOrder : public GvspReceiverTest, public ::testing::WithParamInterface<OrderCase> {};

// Catches a packet moved to the wrong place or over another one of its batch, a duplicate
// counted twice, block ids that stop at a wrap, and frames handed on out of order.
TEST_P(GvspReceiverOrder, EveryFrameArrivesWholeInBlockOrder)
{
    const OrderCase& orderCase = GetParam();
    GvspSender::Stream stream;
    stream.bExtendedIds = orderCase.bExtendedIds;
    startReceiver(stream, false);
    constexpr size_t kFrames = 6;
    std::vector<uint64_t> blockIds;
    std::vector<std::vector<Datagram>> frames;
    uint64_t nBlockId = orderCase.nFirstBlockId;
    for (size_t n = 0; n < kFrames; ++n) {
        blockIds.push_back(nBlockId);
        frames.push_back(GvspSender::framePackets(m_stream, nBlockId));
        nBlockId = !orderCase.bExtendedIds && nBlockId == 65535 ? 1 : nBlockId + 1;
    }
    ASSERT_TRUE(sendAll(orderCase.arrange(frames)));
    ASSERT_TRUE(waitForFrames(kFrames));
    const std::vector<SeenFrame> seenFrames = seen();
    ASSERT_EQ(seenFrames.size(), kFrames);
    for (size_t n = 0; n < kFrames; ++n) {
        EXPECT_EQ(seenFrames[n].frame.nBlockId, blockIds[n]);
        expectWhole(seenFrames[n], m_stream);
    }
}

constexpr uint64_t kNearTop = 0xFFFFFFFFFFFFFFFDu;

INSTANTIATE_TEST_SUITE_P(Cases, GvspReceiverOrder,
                         ::testing::Values(OrderCase {"InOrder", false, 1, inOrder}, OrderCase {"PairsSwapped", false, 1, pairsSwapped},
                                           OrderCase {"PayloadReversed", false, 1, payloadReversed},
                                           OrderCase {"Duplicated", false, 1, everyPacketTwice},
                                           OrderCase {"TailAfterNextFrame", false, 1, tailAfterNextFrame},
                                           OrderCase {"StandardWrap", false, 65533, inOrder},
                                           OrderCase {"StandardWrapReordered", false, 65533, tailAfterNextFrame},
                                           OrderCase {"Extended", true, 0x123456789ull, pairsSwapped},
                                           OrderCase {"ExtendedWrap", true, kNearTop, tailAfterNextFrame}),
                         [](const ::testing::TestParamInfo<OrderCase>& testInfo) { return std::string(testInfo.param.szName); });

// How a case spoils the middle frame's packets (leader 0, payload 1..N, trailer N + 1).
using Spoil = std::function<void(std::vector<Datagram>&, const GvspSender::Stream&)>;

struct SpoiltCase {
    const char* szName;
    Spoil spoil;
    bool bExtendedIds;
    bool bDataShort; // the spoilt packet's data is not kept, so the frame's data stops there
};

void longerPayload(std::vector<Datagram>& packets, const GvspSender::Stream&)
{
    packets[5].resize(packets[5].size() + 100, 0xEE);
}

void longerLastPayload(std::vector<Datagram>& packets, const GvspSender::Stream&)
{
    Datagram& last = packets[packets.size() - 2];
    last.resize(last.size() + 64, 0xEE);
}

void shortPayload(std::vector<Datagram>& packets, const GvspSender::Stream&)
{
    packets[7].resize(packets[7].size() / 2);
}

void headerOnlyPayload(std::vector<Datagram>& packets, const GvspSender::Stream& stream)
{
    packets[3].resize(stream.bExtendedIds ? 20 : 8);
}

void cutInHeader(std::vector<Datagram>& packets, const GvspSender::Stream&)
{
    packets[3].resize(6);
}

void errorStatus(std::vector<Datagram>& packets, const GvspSender::Stream&)
{
    packets[9][0] = 0x80;
    packets[9][1] = 0x0C;
}

void allInContent(std::vector<Datagram>& packets, const GvspSender::Stream&)
{
    packets.insert(packets.begin() + 4, packets[4]);
    packets[4][4] = 0x04; // content type 4 in the info word's top byte
}

void otherHeaderKind(std::vector<Datagram>& packets, const GvspSender::Stream& stream)
{
    const Datagram& original = packets[2];
    const size_t nHeader = stream.bExtendedIds ? 20 : 8;
    packets[2] = GvspSender::packet(!stream.bExtendedIds, 0, 2, 3, 2, Datagram(original.begin() + nHeader, original.end()));
}

void idBeyondBuffer(std::vector<Datagram>& packets, const GvspSender::Stream& stream)
{
    const size_t nHeader = stream.bExtendedIds ? 20 : 8;
    const Datagram& original = packets[1];
    packets.insert(packets.begin() + 2, GvspSender::packet(stream.bExtendedIds, 0, 2, 3, static_cast<uint32_t>(packets.size() + 5),
                                                           Datagram(original.begin() + nHeader, original.end())));
}

void trailerBeyondBuffer(std::vector<Datagram>& packets, const GvspSender::Stream& stream)
{
    packets.back() = GvspSender::packet(stream.bExtendedIds, 0, 2, 2, static_cast<uint32_t>(packets.size() + 3), {0, 0, 0, 1, 0, 0, 1, 0xE0});
}

// Failures name the case, not its bytes.
void PrintTo(const SpoiltCase& testCase, std::ostream* pStream)
{
    *pStream << testCase.szName;
}

class GvspReceiverSpoilt : public GvspReceiverTest, public ::testing::WithParamInterface<SpoiltCase> {};

// Catches a packet longer than its slot or past the payload written anyway (AddressSanitizer
// sees a write outside a buffer), a spoilt frame called complete, and its neighbours harmed.
TEST_P(GvspReceiverSpoilt, OnlyTheSpoiltFrameIsIncomplete)
{
    GvspSender::Stream stream;
    stream.bExtendedIds = GetParam().bExtendedIds;
    startReceiver(stream, false);
    std::vector<std::vector<Datagram>> frames;
    for (uint64_t nBlockId = 1; nBlockId <= 3; ++nBlockId)
        frames.push_back(GvspSender::framePackets(m_stream, nBlockId));
    GetParam().spoil(frames[1], m_stream);
    ASSERT_TRUE(sendAll(flat(frames)));
    ASSERT_TRUE(waitForFrames(3));
    const std::vector<SeenFrame> seenFrames = seen();
    ASSERT_EQ(seenFrames.size(), 3u);
    expectWhole(seenFrames[0], m_stream);
    EXPECT_EQ(seenFrames[1].frame.nBlockId, 2u);
    EXPECT_FALSE(seenFrames[1].frame.bComplete);
    EXPECT_TRUE(seenFrames[1].bDataRight);
    if (GetParam().bDataShort) {
        EXPECT_LT(seenFrames[1].frame.nBytes, m_stream.nPayloadBytes);
    }
    expectWhole(seenFrames[2], m_stream);
}

INSTANTIATE_TEST_SUITE_P(Cases, GvspReceiverSpoilt,
                         ::testing::Values(SpoiltCase {"LongerThanSlot", longerPayload, false, true},
                                           SpoiltCase {"LongerThanSlotExtended", longerPayload, true, true},
                                           SpoiltCase {"LastRunsPastPayload", longerLastPayload, false, true},
                                           SpoiltCase {"CutShort", shortPayload, false, true},
                                           SpoiltCase {"HeaderOnly", headerOnlyPayload, true, true},
                                           SpoiltCase {"CutInHeader", cutInHeader, false, true},
                                           SpoiltCase {"ErrorStatus", errorStatus, false, true},
                                           SpoiltCase {"OtherContentType", allInContent, false, false},
                                           SpoiltCase {"StandardInExtendedStream", otherHeaderKind, true, true},
                                           SpoiltCase {"ExtendedInStandardStream", otherHeaderKind, false, true},
                                           SpoiltCase {"IdBeyondBuffer", idBeyondBuffer, false, false},
                                           SpoiltCase {"TrailerBeyondBuffer", trailerBeyondBuffer, false, false}),
                         [](const ::testing::TestParamInfo<SpoiltCase>& testInfo) { return std::string(testInfo.param.szName); });

// Catches geometry checked or changed by the receiver: it passes the leader's claims as they
// are and fills no more than its buffer.
TEST_F(GvspReceiverTest, HandsOnTheLeadersClaimsUnchecked)
{
    startReceiver({}, false);
    GvspSender::Claims claims;
    claims.nWidth = 4096;
    claims.nHeight = 4096;
    claims.pixelFormat = ARV_PIXEL_FORMAT_MONO_16;
    ASSERT_TRUE(sendAll(GvspSender::framePackets(m_stream, 1, claims)));
    ASSERT_TRUE(waitForFrames(1));
    const GvspFrame frame = seen().front().frame;
    EXPECT_TRUE(frame.bComplete);
    EXPECT_EQ(frame.nWidth, 4096u);
    EXPECT_EQ(frame.nHeight, 4096u);
    EXPECT_EQ(frame.nPixelFormat, static_cast<uint32_t>(ARV_PIXEL_FORMAT_MONO_16));
    EXPECT_EQ(frame.nBytes, m_stream.nPayloadBytes);
    EXPECT_EQ(frame.nActualHeight, 4096u);
}

struct ForeignCase {
    const char* szName;
    const char* szAddress; // the foreign sender's
};

// Failures name the case, not its bytes.
void PrintTo(const ForeignCase& testCase, std::ostream* pStream)
{
    *pStream << testCase.szName;
}

class GvspReceiverForeign : public GvspReceiverTest, public ::testing::WithParamInterface<ForeignCase> {};

// Catches another sender's packets merged into the camera's frames, or not counted.
TEST_P(GvspReceiverForeign, ForeignPacketsAreCountedAndNeverInAFrame)
{
    startReceiver({}, false);
    ASSERT_TRUE(sendAll(GvspSender::framePackets(m_stream, 1)));
    ASSERT_TRUE(waitForFrames(1)); // the camera's port is known from here on
    GvspSender foreign(GetParam().szAddress, kHostAddress, m_nPort);
    ASSERT_TRUE(foreign.isOpen());
    size_t nForeign = 0;
    for (uint64_t nBlockId = 2; nBlockId <= 5; ++nBlockId) {
        // The same block ids with the next block's pattern: any foreign byte in a frame shows.
        std::vector<Datagram> other = GvspSender::framePackets(m_stream, nBlockId + 1);
        for (Datagram& datagram : other)
            datagram[3] = static_cast<uint8_t>(nBlockId);
        const std::vector<Datagram> camera = GvspSender::framePackets(m_stream, nBlockId);
        for (size_t n = 0; n < camera.size(); ++n) {
            ASSERT_TRUE(foreign.sendDatagram(other[n]));
            ASSERT_TRUE(m_pSender->sendDatagram(camera[n]));
        }
        nForeign += other.size();
    }
    ASSERT_TRUE(waitForFrames(5));
    ASSERT_TRUE(waitUntil([&] { return m_pReceiver->foreignPackets() >= nForeign; }));
    EXPECT_EQ(m_pReceiver->foreignPackets(), nForeign);
    EXPECT_EQ(m_pReceiver->cameraPort(), m_pSender->port());
    const std::vector<SeenFrame> seenFrames = seen();
    ASSERT_EQ(seenFrames.size(), 5u);
    for (const SeenFrame& seenFrame : seenFrames)
        expectWhole(seenFrame, m_stream);
}

INSTANTIATE_TEST_SUITE_P(Cases, GvspReceiverForeign,
                         ::testing::Values(ForeignCase {"OtherAddress", kOtherAddress}, ForeignCase {"CamerasAddressOtherPort", kCameraAddress}),
                         [](const ::testing::TestParamInfo<ForeignCase>& testInfo) { return std::string(testInfo.param.szName); });

// Catches datagrams queued before the receiver started, from anyone but the camera, taken
// into its frame: the socket was connected only after they came.
TEST_F(GvspReceiverTest, PacketsQueuedBeforeTheStartFromOthersStayOut)
{
    std::unique_ptr<GvspSender> pOtherAddress;
    std::unique_ptr<GvspSender> pOtherPort;
    size_t nForeign = 0;
    startReceiver({}, false, [&] {
        // Room for all that is queued before the receiver sizes the socket.
        ASSERT_EQ(setsockopt(m_fdStream, SOL_SOCKET, SO_RCVBUFFORCE, &kSocketBufferBytes, sizeof kSocketBufferBytes), 0);
        pOtherAddress = std::make_unique<GvspSender>(kOtherAddress, kHostAddress, m_nPort);
        pOtherPort = std::make_unique<GvspSender>(kCameraAddress, kHostAddress, m_nPort);
        const std::vector<Datagram> camera = GvspSender::framePackets(m_stream, 1);
        std::vector<Datagram> other = GvspSender::framePackets(m_stream, 2);
        for (Datagram& datagram : other)
            datagram[3] = 1; // block 1, with block 2's pattern
        ASSERT_TRUE(m_pSender->sendDatagram(camera[0])); // the camera's is the first
        for (size_t n = 1; n < camera.size(); ++n) {
            ASSERT_TRUE(pOtherAddress->sendDatagram(other[n]));
            ASSERT_TRUE(pOtherPort->sendDatagram(other[n]));
            if (n % 3 != 0) { // the rest of the camera's frame after the start
                ASSERT_TRUE(m_pSender->sendDatagram(camera[n]));
            }
            nForeign += 2;
        }
    });
    const std::vector<Datagram> camera = GvspSender::framePackets(m_stream, 1);
    for (size_t n = 3; n < camera.size(); n += 3)
        ASSERT_TRUE(m_pSender->sendDatagram(camera[n]));
    ASSERT_TRUE(waitForFrames(1));
    ASSERT_TRUE(waitUntil([&] { return m_pReceiver->foreignPackets() >= nForeign; }));
    EXPECT_EQ(m_pReceiver->foreignPackets(), nForeign);
    expectWhole(seen().front(), m_stream);
}

// Catches a stop that waits for a packet: the receive thread sleeps in poll with nothing sent.
TEST_F(GvspReceiverTest, StopWakesAReceiverWaitingForPackets)
{
    startReceiver({}, false);
    std::future<void> stopped = std::async(std::launch::async, [&] {
        m_pReceiver->stop();
        m_pReceiver->stop();
    });
    ASSERT_EQ(stopped.wait_for(kPatience), std::future_status::ready);
    EXPECT_TRUE(sendAll(GvspSender::framePackets(m_stream, 1)));
    m_pReceiver.reset();
    EXPECT_TRUE(seen().empty());
}

// Catches frames, or parts of them, read while paused reaching the handler after a resume.
TEST_F(GvspReceiverTest, PausedReceiverDropsWhatArrives)
{
    startReceiver({}, false);
    std::vector<std::vector<Datagram>> frames;
    for (uint64_t nBlockId = 1; nBlockId <= 5; ++nBlockId)
        frames.push_back(GvspSender::framePackets(m_stream, nBlockId));
    const auto middle2 = frames[1].begin() + frames[1].size() / 2;
    const auto middle3 = frames[2].begin() + frames[2].size() / 2;

    ASSERT_TRUE(sendAll(frames[0]));
    ASSERT_TRUE(waitForFrames(1));
    ASSERT_TRUE(sendAll({frames[1].begin(), middle2}));
    ASSERT_TRUE(waitQueueEmpty());
    m_pReceiver->pause();
    ASSERT_TRUE(sendAll({middle2, frames[1].end()}));
    ASSERT_TRUE(sendAll({frames[2].begin(), middle3}));
    ASSERT_TRUE(waitQueueEmpty()); // read, and so dropped: the batch was read paused
    m_pReceiver->resume();
    ASSERT_TRUE(sendAll({middle3, frames[2].end()}));
    ASSERT_TRUE(sendAll(frames[3]));
    ASSERT_TRUE(sendAll(frames[4]));
    ASSERT_TRUE(waitForBlock(5));
    std::vector<uint64_t> blockIds;
    for (const SeenFrame& seenFrame : seen()) {
        blockIds.push_back(seenFrame.frame.nBlockId);
        expectWhole(seenFrame, m_stream);
    }
    EXPECT_EQ(blockIds, (std::vector<uint64_t> {1, 4, 5}));
}

}
