// SPDX-License-Identifier: LGPL-2.1-or-later
// Live acquisition through the library: free-running frames, software triggers and the counters.
#include "grabberfixture.h"
#include "tisgrabberstats.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace {

TIS_StreamCounters countersOf(const std::string& strName)
{
    TIS_StreamCounters counters {};
    EXPECT_EQ(TIS_GetStreamCounters(strName.c_str(), &counters), 1);
    return counters;
}

}

class StreamingTest : public GrabberTest {
protected:
    // The module's start: trigger on, every frame to the callback, live. The camera runs at
    // 1000 frames/s and looks for triggers as often, so a free-running camera floods the
    // count and a working trigger answers at once.
    void startTriggeredAtFullRate()
    {
        m_pCamera->setFramePeriodMicroseconds(1000);
        m_pCamera->setTriggerFrequency(1000.0);
        openCamera();
        ASSERT_EQ(IC_EnableTrigger(m_hGrabber, 1), IC_SUCCESS);
        ASSERT_EQ(IC_SetContinuousMode(m_hGrabber, 0), IC_SUCCESS);
        ASSERT_EQ(IC_StartLive(m_hGrabber, 0), IC_SUCCESS);
    }
};

// Catches frames numbered from the raw 16-bit ids, out of order, or from the host's thread,
// and a first frame lost to an unsized socket.
TEST_F(StreamingTest, FreeRunningFramesArriveCompleteOnALibraryThreadNumberedFromOne)
{
    openCamera();
    ASSERT_EQ(IC_SetFormat(m_hGrabber, IC_COLORFORMAT_Y800), IC_SUCCESS);
    ASSERT_EQ(IC_EnableTrigger(m_hGrabber, 0), IC_SUCCESS);
    ASSERT_EQ(IC_SetContinuousMode(m_hGrabber, 0), IC_SUCCESS);
    ASSERT_EQ(IC_StartLive(m_hGrabber, 0), IC_SUCCESS);
    ASSERT_TRUE(m_recorder.waitForFrames(10));
    ASSERT_EQ(IC_StopLive(m_hGrabber), IC_SUCCESS);

    const auto frames = m_recorder.frames();
    EXPECT_EQ(frames.front().nNumber, 1u);
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].hGrabber, m_hGrabber);
        EXPECT_NE(frames[i].pData, nullptr);
        EXPECT_NE(frames[i].thread, std::this_thread::get_id());
        if (i > 0) {
            EXPECT_GT(frames[i].nNumber, frames[i - 1].nNumber) << "frame " << i;
        }
    }
    const TIS_StreamCounters counters = countersOf(m_pCamera->name());
    EXPECT_EQ(counters.nCompleted, frames.size());
    EXPECT_EQ(counters.nIncomplete, 0u);
    EXPECT_EQ(counters.nLost, 0u);
}

// Catches a description taken from the request instead of the frames, or one that the
// callback cannot read while the stream runs.
TEST_F(StreamingTest, ImageDescriptionInsideTheCallbackMatchesTheFrames)
{
    m_pCamera->writeRegister(ARV_FAKE_CAMERA_REGISTER_WIDTH, 320);
    m_pCamera->writeRegister(ARV_FAKE_CAMERA_REGISTER_HEIGHT, 240);
    openCamera();
    ASSERT_EQ(IC_SetFormat(m_hGrabber, IC_COLORFORMAT_RGB24), IC_SUCCESS);
    std::atomic<int32_t> nWidth {0}, nHeight {0}, nBits {0}, nFormat {-1};
    m_recorder.setHook([&](const FrameRecorder::Frame& frame) {
        int32_t w = 0, h = 0, b = 0, f = 0;
        if (IC_GetImageDescription(frame.hGrabber, &w, &h, &b, &f) == IC_SUCCESS) {
            nWidth = w;
            nHeight = h;
            nBits = b;
            nFormat = f;
        }
    });
    ASSERT_EQ(IC_StartLive(m_hGrabber, 0), IC_SUCCESS);
    ASSERT_TRUE(m_recorder.waitForFrames(2));
    ASSERT_EQ(IC_StopLive(m_hGrabber), IC_SUCCESS);
    EXPECT_EQ(nWidth.load(), 320);
    EXPECT_EQ(nHeight.load(), 240);
    EXPECT_EQ(nBits.load(), 24);
    EXPECT_EQ(nFormat.load(), IC_COLORFORMAT_RGB24);
}

// Catches a trigger that leaves the camera free-running, or triggers that give several frames.
TEST_F(StreamingTest, EachSoftwareTriggerGivesExactlyOneFrame)
{
    startTriggeredAtFullRate();
    constexpr size_t kTriggers = 5;
    for (size_t i = 1; i <= kTriggers; ++i) {
        ASSERT_EQ(IC_SoftwareTrigger(m_hGrabber), IC_SUCCESS);
        ASSERT_TRUE(m_recorder.waitForFrames(i)) << "no frame for trigger " << i;
    }
    ASSERT_EQ(IC_StopLive(m_hGrabber), IC_SUCCESS);
    const auto frames = m_recorder.frames();
    ASSERT_EQ(frames.size(), kTriggers);
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(frames[i].nNumber, i + 1);
}

// Catches a trigger change that only takes effect at the next start, in both directions,
// the order the module uses: triggered start, then free-running, then triggered again.
TEST_F(StreamingTest, TriggerSwitchesWhileLive)
{
    startTriggeredAtFullRate();
    ASSERT_EQ(IC_EnableTrigger(m_hGrabber, 0), IC_SUCCESS);
    ASSERT_TRUE(m_recorder.waitForFrames(20)) << "free-running after the switch";

    ASSERT_EQ(IC_EnableTrigger(m_hGrabber, 1), IC_SUCCESS);
    EXPECT_EQ(m_pCamera->readRegister(ARV_FAKE_CAMERA_REGISTER_TRIGGER_MODE), 1u);
    const size_t nBefore = m_recorder.frameCount();
    ASSERT_EQ(IC_SoftwareTrigger(m_hGrabber), IC_SUCCESS);
    ASSERT_TRUE(m_recorder.waitForFrames(nBefore + 1));
    ASSERT_EQ(IC_StopLive(m_hGrabber), IC_SUCCESS);
}

// Catches counters not found by the device's name, or still answered after the device closed.
TEST_F(StreamingTest, CountersAreReadableByNameOnlyWhileTheDeviceIsOpen)
{
    TIS_StreamCounters counters {};
    EXPECT_EQ(TIS_GetStreamCounters(m_pCamera->name().c_str(), &counters), 0);
    openCamera();
    ASSERT_EQ(IC_StartLive(m_hGrabber, 0), IC_SUCCESS);
    ASSERT_TRUE(m_recorder.waitForFrames(3));
    ASSERT_EQ(IC_StopLive(m_hGrabber), IC_SUCCESS);
    EXPECT_GE(countersOf(m_pCamera->name()).nCompleted, 3u);
    EXPECT_EQ(TIS_GetStreamCounters(m_pCamera->name().c_str(), nullptr), 0);
    EXPECT_EQ(TIS_GetStreamCounters(nullptr, &counters), 0);
    ASSERT_EQ(IC_CloseVideoCaptureDevice(m_hGrabber), IC_SUCCESS);
    EXPECT_EQ(TIS_GetStreamCounters(m_pCamera->name().c_str(), &counters), 0);
}

// Catches a second start that makes a second stream, a restart that keeps counting from the
// old run (every run's frames are numbered from 1 again), and a stop that gives up the stream,
// which the next start would then have to set up again: the camera keeps streaming to the
// same port.
TEST_F(StreamingTest, StartWhileLiveIsHarmlessAndEachRunNumbersFromOneOnTheKeptStream)
{
    openCamera();
    ASSERT_EQ(IC_StartLive(m_hGrabber, 0), IC_SUCCESS);
    ASSERT_EQ(IC_StartLive(m_hGrabber, 0), IC_SUCCESS);
    ASSERT_TRUE(m_recorder.waitForFrames(3));
    ASSERT_EQ(IC_StopLive(m_hGrabber), IC_SUCCESS);
    ASSERT_EQ(IC_StopLive(m_hGrabber), IC_SUCCESS);
    const size_t nFirstRun = m_recorder.frameCount();
    const uint16_t nFirstPort = m_pCamera->streamPort();

    ASSERT_EQ(IC_StartLive(m_hGrabber, 0), IC_SUCCESS);
    EXPECT_EQ(m_pCamera->streamPort(), nFirstPort);
    ASSERT_TRUE(m_recorder.waitForFrames(nFirstRun + 3));
    ASSERT_EQ(IC_StopLive(m_hGrabber), IC_SUCCESS);
    const auto frames = m_recorder.frames();
    EXPECT_EQ(frames[nFirstRun].nNumber, 1u);
    for (size_t i = 1; i < nFirstRun; ++i)
        EXPECT_EQ(frames[i].nNumber, frames[i - 1].nNumber + 1) << "one stream, no gaps, no repeats";
}

// Catches an exception from a C++ host's frame callback that unwinds into Aravis's C thread
// (the process aborts), or one that leaves the delivery gate held so that the stop never returns.
TEST_F(StreamingTest, ThrowingFrameCallbackLosesOnlyItsOwnFrame)
{
    m_pCamera->setFramePeriodMicroseconds(1000);
    openCamera();
    m_recorder.setHook([](const FrameRecorder::Frame&) { throw std::runtime_error("host fault"); });
    ASSERT_EQ(IC_StartLive(m_hGrabber, 0), IC_SUCCESS);
    EXPECT_TRUE(m_recorder.waitForFrames(5)) << "the frames stopped after the first exception";
    EXPECT_EQ(IC_StopLive(m_hGrabber), IC_SUCCESS);
}
