// IC_StopLive against a frame callback in progress: from another thread, and from inside it.
#include "grabberfixture.h"
#include "latch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

using StopLiveTest = GrabberTest;

// Catches a stop that returns while the host's callback still runs, which would let the
// host free what the callback uses, and a callback that starts after the stop returned.
TEST_F(StopLiveTest, StopWaitsForTheBlockedCallbackAndNoCallbackStartsAfterIt)
{
    m_pCamera->setFramePeriodMicroseconds(1000);
    openCamera();
    Latch entered, release, stopReturned;
    std::atomic<bool> bStopReturnedBeforeCallbackEnded {false};
    std::atomic<int> nStartedAfterStop {0};
    std::atomic<bool> bHeld {false};
    m_recorder.setHook([&](const FrameRecorder::Frame&) {
        if (stopReturned.isRaised())
            ++nStartedAfterStop;
        if (bHeld.exchange(true))
            return;
        entered.raise();
        release.wait(std::chrono::seconds(30));
        bStopReturnedBeforeCallbackEnded = stopReturned.isRaised();
    });
    ASSERT_EQ(IC_StartLive(m_hGrabber, 0), IC_SUCCESS);
    ASSERT_TRUE(entered.wait());

    auto stopper = std::async(std::launch::async, [&] {
        const int32_t nAnswer = IC_StopLive(m_hGrabber);
        stopReturned.raise();
        return nAnswer;
    });
    // A correct stop cannot return while the callback is held; a wrong one gets this long to show.
    EXPECT_EQ(stopper.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout)
        << "IC_StopLive returned while the frame callback was still running";
    release.raise();
    EXPECT_EQ(stopper.get(), IC_SUCCESS);
    EXPECT_FALSE(bStopReturnedBeforeCallbackEnded.load());

    // At 1000 frames/s a stream still delivering would start callbacks in this time.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(nStartedAfterStop.load(), 0);
}

// Catches a stop from inside the callback that joins its own thread (a deadlock) or that
// lets further callbacks through, and a grabber that cannot start again afterwards.
TEST_F(StopLiveTest, StopFromInsideTheCallbackStopsDeliveryWithoutDeadlock)
{
    m_pCamera->setFramePeriodMicroseconds(1000);
    openCamera();
    Latch stopped;
    std::atomic<int32_t> nAnswer {-1};
    std::atomic<int> nAfterStop {0};
    m_recorder.setHook([&](const FrameRecorder::Frame& frame) {
        if (stopped.isRaised()) {
            ++nAfterStop;
            return;
        }
        if (frame.nNumber == 3) {
            nAnswer = IC_StopLive(frame.hGrabber);
            stopped.raise();
        }
    });
    ASSERT_EQ(IC_StartLive(m_hGrabber, 0), IC_SUCCESS);
    ASSERT_TRUE(stopped.wait()) << "IC_StopLive inside the callback did not return";
    EXPECT_EQ(nAnswer.load(), IC_SUCCESS);

    // The join left for later happens here, on the test's thread.
    ASSERT_EQ(IC_StopLive(m_hGrabber), IC_SUCCESS);
    EXPECT_EQ(nAfterStop.load(), 0);

    m_recorder.setHook(nullptr);
    const size_t nBefore = m_recorder.frameCount();
    ASSERT_EQ(IC_StartLive(m_hGrabber, 0), IC_SUCCESS);
    EXPECT_TRUE(m_recorder.waitForFrames(nBefore + 3)) << "no frames after restarting";
    ASSERT_EQ(IC_StopLive(m_hGrabber), IC_SUCCESS);
}

// Catches a close from inside the callback that would join the stream thread it runs on.
TEST_F(StopLiveTest, CloseFromInsideTheCallbackIsRefusedAndCloseAfterwardsWorks)
{
    openCamera();
    Latch answered;
    std::atomic<int32_t> nAnswer {-1};
    m_recorder.setHook([&](const FrameRecorder::Frame& frame) {
        if (answered.isRaised())
            return;
        nAnswer = IC_CloseVideoCaptureDevice(frame.hGrabber);
        answered.raise();
    });
    ASSERT_EQ(IC_StartLive(m_hGrabber, 0), IC_SUCCESS);
    ASSERT_TRUE(answered.wait());
    EXPECT_EQ(nAnswer.load(), IC_ERROR);
    EXPECT_EQ(IC_CloseVideoCaptureDevice(m_hGrabber), IC_SUCCESS);
}

// Catches a close that leaves the stream delivering into a grabber whose device is gone.
TEST_F(StopLiveTest, CloseWhileLiveStopsDelivery)
{
    m_pCamera->setFramePeriodMicroseconds(1000);
    openCamera();
    ASSERT_EQ(IC_StartLive(m_hGrabber, 0), IC_SUCCESS);
    ASSERT_TRUE(m_recorder.waitForFrames(3));
    ASSERT_EQ(IC_CloseVideoCaptureDevice(m_hGrabber), IC_SUCCESS);
    const size_t nAtClose = m_recorder.frameCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(m_recorder.frameCount(), nAtClose);
    EXPECT_EQ(m_pCamera->readRegister(ARV_FAKE_CAMERA_REGISTER_ACQUISITION), 0u) << "acquisition left running";
}
