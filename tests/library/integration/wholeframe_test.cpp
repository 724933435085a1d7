// SPDX-License-Identifier: LGPL-2.1-or-later
// Frames the own receiver marks incomplete although every byte of their image came, sent as the camera by a stand-in: never delivered.
#include "fakecamera.h"
#include "framerecorder.h"
#include "grabberfixture.h"
#include "gvspsender.h"
#include "receiverchoice.h"
#include "streamwait.h"
#include "tisgrabber.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Datagram = GvspSender::Datagram;

constexpr const char* kAddress = "127.0.0.33";
constexpr const char* kSerial = "VXLIB33";
constexpr uint32_t kWidth = 64;
constexpr uint32_t kHeight = 64;
// One data packet carries the whole 64 x 64 Mono8 frame: the stream's packets are larger.
constexpr uint32_t kPacketBytes = kWidth * kHeight + 36;

// How a case spoils a frame's packets (leader, one data packet, trailer) while every byte of
// its image still comes.
struct SpoiltCase {
    const char* szName;
    std::function<void(std::vector<Datagram>&)> spoil;
};

void PrintTo(const SpoiltCase& testCase, std::ostream* pStream)
{
    *pStream << testCase.szName;
}

const SpoiltCase kCases[] = {
    {"TrailerLost", [](std::vector<Datagram>& packets) { packets.pop_back(); }},
    {"PacketOfAnotherContentType",
     [](std::vector<Datagram>& packets) {
         packets.insert(packets.end() - 1, packets[1]);
         packets[2][4] = 0x04; // all-in, in the info word's top byte
     }},
    {"TrailerClaimingMorePacketsThanTheBufferHolds",
     [](std::vector<Datagram>& packets) { packets.back() = GvspSender::packet(false, 0, 1, 2, 50, {0, 0, 0, 1, 0, 0, 0, 0}); }},
};

class WholeFrameTest : public ::testing::TestWithParam<SpoiltCase> {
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

// Catches a frame path (or the own stream's hand-over to it) that goes by the bytes a frame
// holds rather than by the receiver's word that it is whole: such a frame would reach the host
// with a broken trailer or a stray packet of another content type.
TEST_P(WholeFrameTest, AFrameMarkedIncompleteIsCountedSoAndNeverDelivered)
{
    GvspSender::Stream stream;
    stream.nPacketBytes = kPacketBytes;
    stream.nPayloadBytes = kWidth * kHeight;
    std::vector<Datagram> spoilt = GvspSender::framePackets(stream, 1, {kWidth, kHeight, ARV_PIXEL_FORMAT_MONO_8});
    ASSERT_EQ(spoilt.size(), 3u) << "the frame is meant to fit one data packet";
    GetParam().spoil(spoilt);
    ASSERT_TRUE(send(spoilt));
    ASSERT_TRUE(send(GvspSender::framePackets(stream, 2, {kWidth, kHeight, ARV_PIXEL_FORMAT_MONO_8})));
    ASSERT_TRUE(m_recorder.waitForFrames(1));
    ASSERT_TRUE(waitUntil([&] { return framesCounted(countersOf(m_pCamera->name())) >= 2; }));
    ASSERT_EQ(IC_StopLive(m_hGrabber), IC_SUCCESS);
    const TIS_StreamCounters counters = countersOf(m_pCamera->name());
    EXPECT_EQ(counters.nReceivePath, static_cast<uint32_t>(TIS_RECEIVE_PATH_GVSP));
    EXPECT_EQ(counters.nIncomplete, 1u);
    EXPECT_EQ(counters.nCompleted, 1u);
    const std::vector<FrameRecorder::Frame> frames = m_recorder.frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].nNumber, 2u);
}

INSTANTIATE_TEST_SUITE_P(Cases, WholeFrameTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SpoiltCase>& testInfo) { return std::string(testInfo.param.szName); });

}
