// SPDX-License-Identifier: LGPL-2.1-or-later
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

// Catches a close from inside the callback that joins the stream thread it runs on (a
// deadlock), is refused and so leaves the device claimed for ever, lets further frames through,
// or frees the device while the callback still runs on it.
TEST_F(StopLiveTest, CloseFromInsideTheCallbackStopsDeliveryAndFreesTheDeviceOnceItReturns)
{
    m_pCamera->setFramePeriodMicroseconds(1000);
    openCamera();
    Latch answered;
    std::atomic<int32_t> nAnswer {-1};
    std::atomic<int32_t> nOpenInside {-1};
    std::atomic<int> nAfterClose {0};
    const std::string strName = m_pCamera->name();
    m_recorder.setHook([&](const FrameRecorder::Frame& frame) {
        if (answered.isRaised()) {
            ++nAfterClose;
            return;
        }
        nAnswer = IC_CloseVideoCaptureDevice(frame.hGrabber);
        // Still inside the callback that the release waits for: the device is not free yet,
        // and the open must say so rather than wait for ever.
        nOpenInside = IC_OpenDevByUniqueName(frame.hGrabber, strName.c_str());
        answered.raise();
    });
    ASSERT_EQ(IC_StartLive(m_hGrabber, 0), IC_SUCCESS);
    ASSERT_TRUE(answered.wait());
    EXPECT_EQ(nAnswer.load(), IC_SUCCESS);
    EXPECT_EQ(nOpenInside.load(), IC_ERROR);
    EXPECT_EQ(IC_CloseVideoCaptureDevice(m_hGrabber), IC_ERROR) << "closed already";

    // Another grabber may open the device as soon as the release has ended, and stream from it.
    HGRABBER hOther = IC_CreateGrabber();
    ASSERT_EQ(IC_OpenDevByUniqueName(hOther, strName.c_str()), IC_SUCCESS);
    FrameRecorder other;
    ASSERT_EQ(other.attach(hOther), IC_SUCCESS);
    ASSERT_EQ(IC_StartLive(hOther, 0), IC_SUCCESS);
    EXPECT_TRUE(other.waitForFrames(3));
    ASSERT_EQ(IC_CloseVideoCaptureDevice(hOther), IC_SUCCESS);
    EXPECT_EQ(nAfterClose.load(), 0) << "the closed stream delivered again";

    // And so may the grabber that closed it; its close forgot the callbacks, as after any close.
    m_recorder.setHook(nullptr);
    ASSERT_EQ(IC_OpenDevByUniqueName(m_hGrabber, strName.c_str()), IC_SUCCESS);
    ASSERT_EQ(m_recorder.attach(m_hGrabber), IC_SUCCESS);
    ASSERT_EQ(IC_StartLive(m_hGrabber, 0), IC_SUCCESS);
    const size_t nBefore = m_recorder.frameCount();
    EXPECT_TRUE(m_recorder.waitForFrames(nBefore + 3));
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
