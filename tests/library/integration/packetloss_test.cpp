// SPDX-License-Identifier: LGPL-2.1-or-later
// Streaming through the library from a camera that drops packets: what reaches the host and what is counted.
#include "fakecamera.h"
#include "framerecorder.h"
#include "markedframelog.h"
#include "receiverchoice.h"
#include "streamwait.h"
#include "tisgrabber.h"
#include "tisgrabberpackets.h"
#include "tisgrabberstats.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr const char* kAddress = "127.0.0.31";
constexpr const char* kSerial = "VXLIB31";
// Enough frames that the camera's 16-bit ids, which start at 65401, cross the wrap, in
// less than a second.
constexpr uint64_t kFramesSent = 400;

struct LossCase {
    const char* szName;
    double dPerThousand;
    const char* szReceiver; // as TISGRABBER_RECEIVER names it
    uint32_t nReceivePath;
    uint32_t nFramePeriodUs;
};

const LossCase kLossCases[] = {
    {"OnePercent", 10.0, "gvsp", TIS_RECEIVE_PATH_GVSP, 1000},
    {"FivePercent", 50.0, "gvsp", TIS_RECEIVE_PATH_GVSP, 1000},
    {"OnePercentOnTheUdpSocket", 10.0, "udp", TIS_RECEIVE_PATH_UDP, 1000},
    {"FivePercentOnTheUdpSocket", 50.0, "udp", TIS_RECEIVE_PATH_UDP, 1000},
    {"FivePercentOnThePacketSocket", 50.0, "packet", TIS_RECEIVE_PATH_PACKET, 4000},
};

}

class PacketLossTest : public ::testing::TestWithParam<LossCase> {
protected:
    void SetUp() override
    {
        m_pCamera = std::make_unique<FakeCamera>(kAddress, kSerial);
        ASSERT_TRUE(m_pCamera->isRunning()) << m_pCamera->why();
        m_nPayload = size_t {m_pCamera->readRegister(ARV_FAKE_CAMERA_REGISTER_WIDTH)} * m_pCamera->readRegister(ARV_FAKE_CAMERA_REGISTER_HEIGHT);
        ASSERT_EQ(IC_InitLibrary(nullptr), IC_SUCCESS);
        m_hGrabber = IC_CreateGrabber();
        ASSERT_NE(m_hGrabber, nullptr);
    }

    void TearDown() override
    {
        IC_CloseLibrary();
        m_pCamera.reset();
    }

    // Runs the camera free at the case's rate and loss for its set number of frames, and takes
    // the counters once the library has accounted for that many.
    void streamWithLoss()
    {
        const LossCase& loss = GetParam();
        m_pCamera->setFramePeriodMicroseconds(loss.nFramePeriodUs);
        m_pCamera->setPacketLossPerThousand(loss.dPerThousand);
        m_pCamera->markFrames(kFramesSent);
        // On the UDP socket, whose 16 MB buffer holds every packet on a busy machine, the
        // counters see the camera's loss alone: an overflowing packet ring would drop whole
        // frames at the end of the run, which no receiver can count. The packet socket's case
        // runs slower, so its 32 MB ring holds some 0.5 s of frames.
        const ReceiverChoice receiver(loss.szReceiver);
        ASSERT_EQ(IC_OpenDevByUniqueName(m_hGrabber, m_pCamera->name().c_str()), IC_SUCCESS);
        ASSERT_EQ(m_recorder.attach(m_hGrabber), IC_SUCCESS);
        ASSERT_EQ(IC_SetFormat(m_hGrabber, IC_COLORFORMAT_Y800), IC_SUCCESS);
        ASSERT_EQ(IC_EnableTrigger(m_hGrabber, 0), IC_SUCCESS);
        m_recorder.setHook([this](const FrameRecorder::Frame& frame) { m_log.record(frame, m_nPayload); });
        ASSERT_EQ(IC_StartLive(m_hGrabber, 0), IC_SUCCESS);
        ASSERT_TRUE(waitUntil([this] { return m_pCamera->framesSent() == kFramesSent; })) << "the camera stalled";
        // The camera's last frames arrive, or time out in Aravis, soon after it stopped; a
        // library that counts some frames twice gets there early.
        ASSERT_TRUE(waitUntil([this] { return framesCounted(countersOf(m_pCamera->name())) >= kFramesSent; }))
            << "counted " << framesCounted(countersOf(m_pCamera->name())) << " of " << kFramesSent;
        m_counters = countersOf(m_pCamera->name());
        ASSERT_EQ(m_counters.nReceivePath, loss.nReceivePath);
        ASSERT_EQ(IC_StopLive(m_hGrabber), IC_SUCCESS);
    }

    std::unique_ptr<FakeCamera> m_pCamera;
    size_t m_nPayload = 0;
    TIS_StreamCounters m_counters {};
    HGRABBER m_hGrabber = nullptr;
    FrameRecorder m_recorder;
    MarkedFrameLog m_log;
};

// Catches frames counted twice (as lost when passed over, then as incomplete when their
// buffer arrives) or not at all, and lost counts that jump when a leaderless buffer's stale
// id looks like the id after 65535.
TEST_P(PacketLossTest, CountersAddUpToTheFramesTheCameraSent)
{
    ASSERT_NO_FATAL_FAILURE(streamWithLoss());
    const TIS_StreamCounters& c = m_counters;
    ASSERT_GT(c.nIncomplete, 0u) << "the camera's loss produced no incomplete frame to count";
    EXPECT_EQ(c.nCompleted + c.nIncomplete + c.nLost, kFramesSent)
        << "completed " << c.nCompleted << ", incomplete " << c.nIncomplete << ", lost " << c.nLost;
    EXPECT_EQ(c.nCompleted, m_recorder.frameCount());
}

// Catches a frame with missing packets handed to the host as complete, and frame numbers
// that drift from the camera's own order across the 16-bit id wrap.
TEST_P(PacketLossTest, EveryDeliveredFrameIsWholeAndNumberedInTheCamerasOrder)
{
    ASSERT_NO_FATAL_FAILURE(streamWithLoss());
    const std::vector<MarkedFrameLog::Seen> frames = m_log.seen();
    ASSERT_GT(frames.size(), 0u);
    ASSERT_LT(frames.size(), kFramesSent) << "the camera's loss spoilt no frame";
    for (size_t i = 0; i < frames.size(); ++i) {
        ASSERT_TRUE(frames[i].bWhole) << "frame " << frames[i].nNumber << " is not the camera's whole frame";
        ASSERT_EQ(frames[i].nNumber, frames[i].nSerial) << "delivered frame " << i;
    }
    EXPECT_EQ(frames.size(), m_counters.nCompleted);
}

// Catches broken frames left out of their reasons or counted under two, and a receive path
// that keeps no count of the packets it took in or of those that never came.
TEST_P(PacketLossTest, BrokenFramesCountUnderWhyTheyBrokeBesideTheMissingPackets)
{
    ASSERT_NO_FATAL_FAILURE(streamWithLoss());
    TIS_PacketCounters packets {};
    packets.nSize = sizeof(packets);
    ASSERT_EQ(TIS_GetPacketCounters(m_pCamera->name().c_str(), &packets), 1);
    ASSERT_GT(m_counters.nIncomplete, 0u);
    EXPECT_EQ(packets.nFramesMissingPackets + packets.nFramesSpoiltPackets + packets.nFramesUnlikeLeader, m_counters.nIncomplete);
    EXPECT_GT(packets.nFramesMissingPackets, 0u);
    const uint32_t nKept = TIS_PACKETS_RECEIVED | TIS_PACKETS_MISSING;
    EXPECT_EQ(packets.nCounted & nKept, nKept);
    EXPECT_GT(packets.nReceived, 0u);
    EXPECT_GT(packets.nMissing, 0u);
}

INSTANTIATE_TEST_SUITE_P(Loss, PacketLossTest, ::testing::ValuesIn(kLossCases),
                         [](const ::testing::TestParamInfo<LossCase>& testInfo) { return testInfo.param.szName; });
