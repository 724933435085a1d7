// SPDX-License-Identifier: LGPL-2.1-or-later
// Why frames broke, as the own receiver and the frame path count them, with the packets that came and those that did not, on frames a stand-in sends as the camera.
#include "fakecamera.h"
#include "framerecorder.h"
#include "grabberfixture.h"
#include "gvspsender.h"
#include "receiverchoice.h"
#include "streamwait.h"
#include "tisgrabber.h"
#include "tisgrabberpackets.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Datagram = GvspSender::Datagram;

constexpr const char* kAddress = "127.0.0.81";
constexpr const char* kSerial = "VXLIB81";
constexpr uint32_t kWidth = 64;
constexpr uint32_t kHeight = 64;
// One data packet carries the whole 64 x 64 Mono8 frame: the stream's packets are larger.
constexpr uint32_t kPacketBytes = kWidth * kHeight + 36;

enum class Reason { MissingPackets, SpoiltPackets, UnlikeLeader };

// How a case breaks the first of two frames (leader, one data packet, trailer).
struct BreakCase {
    const char* szName;
    GvspSender::Claims claims;
    std::function<void(std::vector<Datagram>&)> spoil;
    Reason reason;
    uint64_t nMissing; // of the broken frame's packets
};

void PrintTo(const BreakCase& testCase, std::ostream* pStream)
{
    *pStream << testCase.szName;
}

const GvspSender::Claims kRight {kWidth, kHeight, ARV_PIXEL_FORMAT_MONO_8};

const BreakCase kCases[] = {
    {"DataPacketLost", kRight, [](std::vector<Datagram>& packets) { packets.erase(packets.begin() + 1); },
     Reason::MissingPackets, 1},
    {"LeaderLost", kRight, [](std::vector<Datagram>& packets) { packets.erase(packets.begin()); }, Reason::MissingPackets, 1},
    {"TrailerLost", kRight, [](std::vector<Datagram>& packets) { packets.pop_back(); }, Reason::MissingPackets, 1},
    {"PacketOfAnotherContentType", kRight,
     [](std::vector<Datagram>& packets) {
         packets.insert(packets.end() - 1, packets[1]);
         packets[2][4] = 0x04; // all-in, in the info word's top byte
     },
     Reason::SpoiltPackets, 0},
    {"LeaderClaimsMoreRowsThanCame", {kWidth, kHeight + 1, ARV_PIXEL_FORMAT_MONO_8}, [](std::vector<Datagram>&) {},
     Reason::UnlikeLeader, 0},
};

TIS_PacketCounters packetsOf(const std::string& strName)
{
    TIS_PacketCounters counters {};
    counters.nSize = sizeof(counters);
    TIS_GetPacketCounters(strName.c_str(), &counters);
    return counters;
}

class FrameBreakTest : public ::testing::TestWithParam<BreakCase> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startCameraAndGrabber(kAddress, kSerial, kWidth, kHeight, m_pCamera, m_hGrabber));
        const ReceiverChoice receiver("gvsp");
        ASSERT_EQ(IC_OpenDevByUniqueName(m_hGrabber, m_pCamera->name().c_str()), IC_SUCCESS);
        ASSERT_EQ(m_recorder.attach(m_hGrabber), IC_SUCCESS);
        ASSERT_EQ(IC_SetFormat(m_hGrabber, IC_COLORFORMAT_Y800), IC_SUCCESS);
        // Triggered: the camera itself sends nothing, the stand-in's frames are the run's.
        ASSERT_EQ(IC_EnableTrigger(m_hGrabber, 1), IC_SUCCESS);
        ASSERT_EQ(IC_StartLive(m_hGrabber, 0), IC_SUCCESS);
        ASSERT_NE(m_pCamera->streamPort(), 0u);
        m_pSender = std::make_unique<GvspSender>(kAddress, m_pCamera->streamAddress(), m_pCamera->streamPort());
        ASSERT_TRUE(m_pSender->isOpen());
    }

    void TearDown() override
    {
        IC_CloseLibrary();
        m_pCamera.reset();
    }

    bool send(const std::vector<Datagram>& packets)
    {
        for (const Datagram& datagram : packets)
            if (!m_pSender->sendDatagram(datagram))
                return false;
        return true;
    }

    std::unique_ptr<FakeCamera> m_pCamera;
    HGRABBER m_hGrabber = nullptr;
    FrameRecorder m_recorder;
    std::unique_ptr<GvspSender> m_pSender;
};

// Catches a broken frame counted under no reason, under the wrong one or twice, and packet
// counts that leave out what came or what never did.
TEST_P(FrameBreakTest, ABrokenFrameCountsUnderItsReasonBesideThePacketsThatCameAndDidNot)
{
    GvspSender::Stream stream;
    stream.nPacketBytes = kPacketBytes;
    stream.nPayloadBytes = kWidth * kHeight;
    std::vector<Datagram> broken = GvspSender::framePackets(stream, 1, GetParam().claims);
    ASSERT_EQ(broken.size(), 3u) << "the frame is meant to fit one data packet";
    GetParam().spoil(broken);
    const std::vector<Datagram> whole = GvspSender::framePackets(stream, 2, kRight);
    ASSERT_TRUE(send(broken));
    ASSERT_TRUE(send(whole));
    ASSERT_TRUE(m_recorder.waitForFrames(1));
    ASSERT_TRUE(waitUntil([&] { return framesCounted(countersOf(m_pCamera->name())) >= 2; }));
    ASSERT_EQ(IC_StopLive(m_hGrabber), IC_SUCCESS);
    const TIS_StreamCounters frames = countersOf(m_pCamera->name());
    const TIS_PacketCounters packets = packetsOf(m_pCamera->name());
    ASSERT_EQ(packets.nSize, TIS_PACKET_COUNTERS_SIZE_2);
    EXPECT_EQ(frames.nIncomplete, 1u);
    const Reason reason = GetParam().reason;
    EXPECT_EQ(packets.nFramesMissingPackets, reason == Reason::MissingPackets ? 1u : 0u);
    EXPECT_EQ(packets.nFramesSpoiltPackets, reason == Reason::SpoiltPackets ? 1u : 0u);
    EXPECT_EQ(packets.nFramesUnlikeLeader, reason == Reason::UnlikeLeader ? 1u : 0u);
    const uint32_t nKept = TIS_PACKETS_RECEIVED | TIS_PACKETS_MISSING | TIS_PACKETS_RECOVERED;
    EXPECT_EQ(packets.nCounted & nKept, nKept);
    EXPECT_EQ(packets.nReceived, broken.size() + whole.size());
    EXPECT_EQ(packets.nMissing, GetParam().nMissing);
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameBreakTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BreakCase>& testInfo) { return std::string(testInfo.param.szName); });

}
