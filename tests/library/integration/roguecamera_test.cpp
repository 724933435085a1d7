// SPDX-License-Identifier: LGPL-2.1-or-later
// A camera that spoils every fourth frame in one way, on each receive path: what reaches the host, byte for byte, and what is counted.
#include "fakecamera.h"
#include "framerecorder.h"
#include "grabberfixture.h"
#include "opendevices.h"
#include "receivepath.h"
#include "receiverchoice.h"
#include "roguecamera.h"
#include "streamwait.h"
#include "tisgrabber.h"
#include "tisgrabberpackets.h"
#include "tisgrabberstats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

constexpr const char* kAddress = "127.0.0.70";
constexpr const char* kSerial = "VXLIB70";
// Four payload packets a frame at the loopback's packet size, so a frame has a middle.
constexpr uint32_t kWidth = 256;
constexpr uint32_t kHeight = 192;
constexpr uint32_t kPacketSizeRegister = 0x0D04;
constexpr uint64_t kFrames = 40;
constexpr uint64_t kSpoilEvery = 4;
// Whole frames after the last spoilt one: a receiver gives up on a broken frame once later
// ones came.
constexpr uint64_t kWholeAtTheEnd = 4;
// 500 frames/s: the run's 2 MB fit every path's buffers whatever the host's pace.
constexpr std::chrono::microseconds kFramePeriod {2000};

// What the host saw of one frame, checked inside the callback while the frame is valid.
struct SeenFrame {
    uint32_t nNumber;
    uint64_t nSerial;
    bool bWhole;     // every byte the camera's frame of that serial
    bool bDescribed; // the image description says the run's geometry
};

}

void PrintTo(RogueCamera::Spoil spoil, std::ostream* pStream)
{
    *pStream << RogueCamera::nameOf(spoil);
}

class RogueCameraTest : public ::testing::TestWithParam<std::tuple<ReceivePath, RogueCamera::Spoil>> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startCameraAndGrabber(kAddress, kSerial, kWidth, kHeight, m_pCamera, m_hGrabber));
    }

    void TearDown() override
    {
        IC_CloseLibrary();
        m_pCamera.reset();
    }

    const ReceivePath& path() const { return std::get<0>(GetParam()); }
    RogueCamera::Spoil spoil() const { return std::get<1>(GetParam()); }

    // Live and triggered, so the fake camera sends nothing: the rogue camera is its stream.
    void startRogue()
    {
        {
            const ReceiverChoice receiver(path().szReceiver);
            ASSERT_EQ(IC_OpenDevByUniqueName(m_hGrabber, m_pCamera->name().c_str()), IC_SUCCESS);
        }
        ASSERT_EQ(m_recorder.attach(m_hGrabber), IC_SUCCESS);
        m_recorder.setHook([this](const FrameRecorder::Frame& frame) { see(frame); });
        ASSERT_EQ(IC_SetFormat(m_hGrabber, IC_COLORFORMAT_Y800), IC_SUCCESS);
        ASSERT_EQ(IC_EnableTrigger(m_hGrabber, 1), IC_SUCCESS);
        ASSERT_EQ(IC_StartLive(m_hGrabber, 0), IC_SUCCESS);
        ASSERT_NE(m_pCamera->streamPort(), 0u);
        const uint32_t nPacketBytes = m_pCamera->readRegister(kPacketSizeRegister) & 0xFFFF;
        m_pRogue = std::make_unique<RogueCamera>(kAddress, m_pCamera->streamAddress(), m_pCamera->streamPort(), nPacketBytes, kWidth, kHeight);
        ASSERT_TRUE(m_pRogue->isOpen());
    }

    void see(const FrameRecorder::Frame& frame)
    {
        SeenFrame seen {frame.nNumber, 0, false, false};
        seen.bWhole = RogueCamera::holdsWholeFrame(frame.pData, size_t {kWidth} * kHeight, seen.nSerial);
        int32_t nWidth = 0, nHeight = 0, nBits = 0, nFormat = 0;
        seen.bDescribed = IC_GetImageDescription(frame.hGrabber, &nWidth, &nHeight, &nBits, &nFormat) == IC_SUCCESS
            && nWidth == static_cast<int32_t>(kWidth) && nHeight == static_cast<int32_t>(kHeight) && nBits == 8;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_seen.push_back(seen);
    }

    std::vector<SeenFrame> seen() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }

    // Every fourth frame spoilt, the first and the last ones whole; then the stop, once the
    // library has accounted for every frame sent and delivered every one it should.
    void sendRun()
    {
        for (uint64_t n = 1; n <= kFrames + kWholeAtTheEnd; ++n) {
            const bool bSpoilt = n % kSpoilEvery == 0 && n <= kFrames;
            ASSERT_TRUE(m_pRogue->sendFrame(bSpoilt ? spoil() : RogueCamera::Spoil::None));
            std::this_thread::sleep_for(kFramePeriod);
        }
        const std::string strName = m_pCamera->name();
        const uint64_t nSent = m_pRogue->framesSent();
        waitUntil([&] { return framesCounted(countersOf(strName)) >= nSent; });
        m_recorder.waitForFrames(m_pRogue->deliverable().size());
        ASSERT_EQ(IC_StopLive(m_hGrabber), IC_SUCCESS);
        m_counters = countersOf(strName);
        const std::shared_ptr<const StreamCounters> pCounters = OpenDevices::counters(strName);
        ASSERT_NE(pCounters, nullptr);
        m_nStrays = pCounters->nStrayBlocks.load();
        m_packets.nSize = sizeof m_packets;
        ASSERT_EQ(TIS_GetPacketCounters(strName.c_str(), &m_packets), 1);
    }

    std::unique_ptr<FakeCamera> m_pCamera;
    HGRABBER m_hGrabber = nullptr;
    FrameRecorder m_recorder;
    std::unique_ptr<RogueCamera> m_pRogue;
    TIS_StreamCounters m_counters {};
    uint64_t m_nStrays = 0;
    TIS_PacketCounters m_packets {};
    mutable std::mutex m_mutex; // guards m_seen: the library's thread adds, the test's reads
    std::vector<SeenFrame> m_seen;
};

// Catches a spoilt frame delivered (its bytes or its geometry not the camera's frame), a whole
// frame beside a spoilt one lost, and frame numbers that leave the camera's order.
TEST_P(RogueCameraTest, EveryWholeFrameAndNoSpoiltOneReachesTheHostInOrder)
{
    ASSERT_NO_FATAL_FAILURE(startRogue());
    ASSERT_NO_FATAL_FAILURE(sendRun());
    EXPECT_EQ(m_counters.nReceivePath, path().nReceivePath);
    const std::vector<uint64_t>& either = m_pRogue->eitherWay();
    std::vector<uint64_t> serials;
    for (const SeenFrame& frame : seen()) {
        EXPECT_TRUE(frame.bWhole) << "frame " << frame.nNumber << " holds bytes that are not the camera's frame " << frame.nSerial;
        EXPECT_TRUE(frame.bDescribed) << "frame " << frame.nNumber << " delivered under another geometry";
        EXPECT_EQ(frame.nNumber, frame.nSerial) << "frame " << frame.nSerial << " numbered out of the camera's order";
        if (std::find(either.begin(), either.end(), frame.nSerial) == either.end())
            serials.push_back(frame.nSerial);
    }
    EXPECT_EQ(serials, m_pRogue->deliverable());
}

// Catches frames counted twice or not at all, and a spoilt frame that moves the counts; a
// frame under a far block id counts as a stray, its own id as lost.
TEST_P(RogueCameraTest, CountersAddUpToTheFramesTheCameraSent)
{
    ASSERT_NO_FATAL_FAILURE(startRogue());
    ASSERT_NO_FATAL_FAILURE(sendRun());
    const TIS_StreamCounters& c = m_counters;
    EXPECT_EQ(c.nCompleted, m_recorder.frameCount());
    EXPECT_EQ(c.nCompleted + c.nIncomplete + c.nLost, m_pRogue->framesSent())
        << "completed " << c.nCompleted << ", incomplete " << c.nIncomplete << ", lost " << c.nLost;
    EXPECT_EQ(m_nStrays, m_pRogue->strays());
}

// Catches datagrams of the camera's that reach no frame and are counted nowhere. Limit: on the
// packet path the ring's filter takes what is no GVSP packet of the stream's kind out of the
// kernel's sight and Aravis's, uncounted.
TEST_P(RogueCameraTest, EveryDatagramThatReachesNoFrameIsCounted)
{
    ASSERT_NO_FATAL_FAILURE(startRogue());
    ASSERT_NO_FATAL_FAILURE(sendRun());
    const bool bRingFilters = path().nReceivePath == TIS_RECEIVE_PATH_PACKET;
    const uint64_t nToCount = m_pRogue->junkDatagrams() - (bRingFilters ? m_pRogue->headerJunk() : 0);
    EXPECT_GE(m_packets.nLate + m_packets.nError, nToCount) << m_packets.nLate << " ignored, " << m_packets.nError << " errors";
}

INSTANTIATE_TEST_SUITE_P(Spoilt, RogueCameraTest, ::testing::Combine(::testing::ValuesIn(kReceivePaths), ::testing::ValuesIn(RogueCamera::allSpoils())),
                         [](const ::testing::TestParamInfo<RogueCameraTest::ParamType>& testInfo) {
                             return std::string(std::get<0>(testInfo.param).szName) + RogueCamera::nameOf(std::get<1>(testInfo.param));
                         });
