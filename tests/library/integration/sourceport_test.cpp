// SPDX-License-Identifier: LGPL-2.1-or-later
// The source port a stream takes the camera's packets from, on each receive path: a camera that streams from a new port, and strays from the camera's address.
#include "fakecamera.h"
#include "framerecorder.h"
#include "grabberfixture.h"
#include "gvspsender.h"
#include "logcapture.h"
#include "loopbackaddress.h"
#include "receivepath.h"
#include "receiverchoice.h"
#include "roguecamera.h"
#include "sourceport.h"
#include "streamwait.h"
#include "tisgrabber.h"
#include "tisgrabberstats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* kAddress = "127.0.0.72";
constexpr const char* kSerial = "VXLIB72";
constexpr const char* kOtherAddress = "127.0.0.73";
constexpr uint32_t kWidth = 64;
constexpr uint32_t kHeight = 64;
constexpr uint32_t kPacketSizeRegister = 0x0D04;
constexpr uint32_t kSourcePortRegister = 0x0D1C;
constexpr uint64_t kFramesARun = 5;
// A camera that moved is followed at its third leader from the new port once its old port has
// been quiet a while, its frames from the next one on delivered; the frames sent before a test
// gives up.
constexpr uint64_t kFramesToFollow = 10;

}

class SourcePortTest : public ::testing::TestWithParam<ReceivePath> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startCameraAndGrabber(kAddress, kSerial, kWidth, kHeight, m_pCamera, m_hGrabber));
        const ReceiverChoice receiver(GetParam().szReceiver);
        ASSERT_EQ(IC_OpenDevByUniqueName(m_hGrabber, m_pCamera->name().c_str()), IC_SUCCESS);
        ASSERT_EQ(m_recorder.attach(m_hGrabber), IC_SUCCESS);
        m_recorder.setHook([this](const FrameRecorder::Frame& frame) { see(frame); });
        ASSERT_EQ(IC_SetFormat(m_hGrabber, IC_COLORFORMAT_Y800), IC_SUCCESS);
        // Triggered and never fired: the fake camera sends nothing, the rogue camera streams.
        ASSERT_EQ(IC_EnableTrigger(m_hGrabber, 1), IC_SUCCESS);
    }

    void TearDown() override
    {
        IC_CloseLibrary();
        m_pCamera.reset();
    }

    // The first start makes the rogue camera, on the stream port the camera was told.
    void start()
    {
        ASSERT_EQ(IC_StartLive(m_hGrabber, 0), IC_SUCCESS);
        if (m_pRogue != nullptr)
            return;
        ASSERT_NE(m_pCamera->streamPort(), 0u);
        const uint32_t nPacketBytes = m_pCamera->readRegister(kPacketSizeRegister) & 0xFFFF;
        m_pRogue = std::make_unique<RogueCamera>(kAddress, m_pCamera->streamAddress(), m_pCamera->streamPort(), nPacketBytes, kWidth, kHeight);
        ASSERT_TRUE(m_pRogue->isOpen());
    }

    void see(const FrameRecorder::Frame& frame)
    {
        uint64_t nSerial = 0;
        const bool bWhole = RogueCamera::holdsWholeFrame(frame.pData, size_t {kWidth} * kHeight, nSerial);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_serials.push_back(bWhole ? nSerial : 0);
    }

    std::vector<uint64_t> serials() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_serials;
    }

    // Frames sent one at a time, each awaited: all of them reach the host.
    void sendAwaited(uint64_t nFrames)
    {
        for (uint64_t n = 0; n < nFrames; ++n) {
            const size_t nBefore = m_recorder.frameCount();
            ASSERT_TRUE(m_pRogue->sendFrame());
            ASSERT_TRUE(m_recorder.waitForFrames(nBefore + 1))
                << "frame " << m_pRogue->framesSent() << " from port " << m_pRogue->port() << " never came";
        }
    }

    // A stop, the camera's next start from a new source port, and a run of frames, all awaited.
    void runAgainFromANewPort()
    {
        ASSERT_EQ(IC_StopLive(m_hGrabber), IC_SUCCESS);
        ASSERT_TRUE(m_pRogue->takeNewPort());
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_NO_FATAL_FAILURE(sendAwaited(kFramesARun));
        ASSERT_EQ(IC_StopLive(m_hGrabber), IC_SUCCESS);
    }

    // Frames sent until one reaches the host; false when none of kFramesToFollow does.
    bool sendUntilFollowed()
    {
        const size_t nBefore = m_recorder.frameCount();
        for (uint64_t n = 0; n < kFramesToFollow; ++n) {
            if (!m_pRogue->sendFrame())
                return false;
            if (waitUntilShortly([&] { return m_recorder.frameCount() > nBefore; }))
                return true;
        }
        return false;
    }

    // A short poll: a frame that was sent reaches the host within it, a frame that was not
    // followed never does. It bounds the wait for each frame, it measures nothing.
    template <typename Condition>
    static bool waitUntilShortly(Condition condition)
    {
        for (int i = 0; i < 50; ++i) {
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    size_t warningsNaming(const LogCapture& log, const std::string& strText) const
    {
        const std::vector<LogCapture::Line> lines = log.lines();
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const LogCapture::Line& line) {
            return line.eType == QtWarningMsg && line.strText.find(strText) != std::string::npos;
        }));
    }

    std::unique_ptr<FakeCamera> m_pCamera;
    HGRABBER m_hGrabber = nullptr;
    FrameRecorder m_recorder;
    std::unique_ptr<RogueCamera> m_pRogue;
    mutable std::mutex m_mutex; // guards m_serials: the library's thread adds, the test's reads
    std::vector<uint64_t> m_serials;
};

// Catches a kept stream that holds on to the first run's source port: a camera that opens its
// stream socket anew at each start delivered nothing in its second run.
TEST_P(SourcePortTest, EachStartTakesTheCamerasNewPort)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(sendAwaited(kFramesARun));
    ASSERT_NO_FATAL_FAILURE(runAgainFromANewPort());
    const std::vector<uint64_t> expected {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(serials(), expected);
}

// Catches a start that learns the port anew but not from the camera's register, where the
// camera tells it: a sender on the camera's address that starts first would take the stream.
TEST_P(SourcePortTest, EachStartTakesThePortTheCamerasRegisterTells)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(sendAwaited(kFramesARun));
    ASSERT_EQ(IC_StopLive(m_hGrabber), IC_SUCCESS);
    ASSERT_TRUE(m_pRogue->takeNewPort());
    m_pCamera->writeRegister(kSourcePortRegister, m_pRogue->port());
    ASSERT_NO_FATAL_FAILURE(start());
    GvspSender spoofer(kAddress, m_pCamera->streamAddress(), m_pCamera->streamPort());
    ASSERT_TRUE(spoofer.isOpen());
    // Whole frames with the camera's next ids, before the camera's first.
    for (uint64_t nBlockId = kFramesARun + 1; nBlockId <= kFramesARun + 3; ++nBlockId)
        ASSERT_TRUE(spoofer.send({static_cast<uint16_t>(nBlockId), kWidth, kHeight, ARV_PIXEL_FORMAT_MONO_8, kWidth * kHeight}));
    ASSERT_NO_FATAL_FAILURE(sendAwaited(kFramesARun));
    ASSERT_EQ(IC_StopLive(m_hGrabber), IC_SUCCESS);
    const std::vector<uint64_t> expected {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(serials(), expected);
}

// Catches a stream that loses a camera which moves to another port within a run, one that
// mixes the two ports' packets in a frame, and a move that goes untold or is told per frame.
TEST_P(SourcePortTest, ACameraThatMovesWithinARunIsFollowedWithOneWarning)
{
    LogCapture log;
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(sendAwaited(kFramesARun));
    const uint16_t nOldPort = m_pRogue->port();
    ASSERT_TRUE(m_pRogue->takeNewPort());
    ASSERT_TRUE(sendUntilFollowed()) << "none of " << kFramesToFollow << " frames from the new port came";
    EXPECT_LE(m_pRogue->framesSent(), kFramesARun + SourcePort::Change::kLeadersToFollow + 1);
    ASSERT_NO_FATAL_FAILURE(sendAwaited(kFramesARun));
    ASSERT_EQ(IC_StopLive(m_hGrabber), IC_SUCCESS);
    for (const uint64_t nSerial : serials())
        EXPECT_NE(nSerial, 0u) << "a frame delivered holds bytes that are not one frame of the camera's";
    const std::string strMove = "comes from port " + std::to_string(m_pRogue->port()) + " now, not " + std::to_string(nOldPort);
    EXPECT_EQ(warningsNaming(log, strMove), 1u);
}

// Catches a stream that takes the first datagram from the camera's address for the camera's,
// whatever it holds: one empty datagram from another port before the camera's first packet
// cost every frame of the run and of the next.
TEST_P(SourcePortTest, AStrayDatagramBeforeTheCamerasFirstIsNotTakenForIt)
{
    ASSERT_NO_FATAL_FAILURE(start());
    GvspSender stray(kAddress, m_pCamera->streamAddress(), m_pCamera->streamPort());
    ASSERT_TRUE(stray.isOpen());
    ASSERT_TRUE(stray.sendDatagram({}));
    ASSERT_NO_FATAL_FAILURE(sendAwaited(kFramesARun));
    ASSERT_NO_FATAL_FAILURE(runAgainFromANewPort());
}

// Catches foreign packets counted only as frames reach the host: a run that got nothing of
// the camera's showed none of the datagrams that came instead.
TEST_P(SourcePortTest, ForeignPacketsOfARunWithoutFramesAreCounted)
{
    std::string strWhy;
    ASSERT_TRUE(ensureLoopbackAddress(kOtherAddress, strWhy)) << strWhy;
    ASSERT_NO_FATAL_FAILURE(start());
    GvspSender stranger(kOtherAddress, m_pCamera->streamAddress(), m_pCamera->streamPort());
    ASSERT_TRUE(stranger.isOpen());
    constexpr uint16_t kFrames = 3;
    for (uint16_t nBlockId = 1; nBlockId <= kFrames; ++nBlockId)
        ASSERT_TRUE(stranger.send({nBlockId, kWidth, kHeight, ARV_PIXEL_FORMAT_MONO_8, kWidth * kHeight}));
    const std::string strName = m_pCamera->name();
    EXPECT_TRUE(waitUntil([&] { return countersOf(strName).nForeignPackets >= 3u * kFrames; }))
        << countersOf(strName).nForeignPackets << " of " << 3u * kFrames << " counted while live";
    ASSERT_EQ(IC_StopLive(m_hGrabber), IC_SUCCESS);
    EXPECT_EQ(countersOf(strName).nForeignPackets, 3u * kFrames);
    EXPECT_EQ(m_recorder.frameCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Paths, SourcePortTest, ::testing::ValuesIn(kReceivePaths),
                         [](const ::testing::TestParamInfo<ReceivePath>& testInfo) { return testInfo.param.szName; });
