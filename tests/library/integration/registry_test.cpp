// SPDX-License-Identifier: LGPL-2.1-or-later
// The grabbers the library keeps: a closed and dropped one is reclaimed, its handle stays safe.
#include "grabberfixture.h"
#include "registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

namespace {

constexpr int kCycles = 20;

}

class RegistryTest : public GrabberTest {};

// Catches a record kept for every grabber the host closed and dropped (the module drops each
// closed grabber without a word, so a long-running host would grow by one per cycle), and a
// handle number given out twice.
TEST_F(RegistryTest, ClosedGrabbersAreReclaimedAndNoHandleIsGivenTwice)
{
    std::set<HGRABBER> handles {m_hGrabber};
    for (int i = 0; i < kCycles; ++i) {
        HGRABBER hGrabber = IC_CreateGrabber();
        ASSERT_TRUE(handles.insert(hGrabber).second) << "handle given twice";
        ASSERT_EQ(IC_OpenDevByUniqueName(hGrabber, m_pCamera->name().c_str()), IC_SUCCESS);
        FrameRecorder recorder;
        ASSERT_EQ(recorder.attach(hGrabber), IC_SUCCESS);
        ASSERT_EQ(IC_StartLive(hGrabber, 0), IC_SUCCESS);
        ASSERT_TRUE(recorder.waitForFrames(1));
        ASSERT_EQ(IC_StopLive(hGrabber), IC_SUCCESS);
        EXPECT_EQ(Registry::heldCount(), 1u) << "an open grabber must be held";
        ASSERT_EQ(IC_CloseVideoCaptureDevice(hGrabber), IC_SUCCESS);
        EXPECT_EQ(Registry::heldCount(), 0u) << "cycle " << i;
    }
}

// Catches a grabber whose open failed being reclaimed while the host still uses it (the module
// keeps it, calls IC_StopLive on it and opens with it again), or being kept for ever.
TEST_F(RegistryTest, GrabberOfAFailedOpenStaysUsableWithoutBeingKept)
{
    ASSERT_EQ(IC_OpenDevByUniqueName(m_hGrabber, "Aravis-Fake-NOSUCHCAMERA"), IC_ERROR);
    EXPECT_EQ(IC_StopLive(m_hGrabber), IC_ERROR);
    EXPECT_EQ(Registry::heldCount(), 0u);
    openCamera();
    EXPECT_EQ(Registry::heldCount(), 1u);
    ASSERT_EQ(IC_StartLive(m_hGrabber, 0), IC_SUCCESS);
    EXPECT_TRUE(m_recorder.waitForFrames(2));
}

// Catches a grabber reclaimed with its callbacks, which a later open on the same handle would
// then silently lose, or kept once the callbacks are cleared.
TEST_F(RegistryTest, GrabberWithCallbacksButNoDeviceIsKeptUntilTheyAreCleared)
{
    ASSERT_EQ(m_recorder.attach(m_hGrabber), IC_SUCCESS);
    EXPECT_EQ(Registry::heldCount(), 1u);
    ASSERT_EQ(IC_OpenDevByUniqueName(m_hGrabber, m_pCamera->name().c_str()), IC_SUCCESS);
    ASSERT_EQ(IC_StartLive(m_hGrabber, 0), IC_SUCCESS);
    EXPECT_TRUE(m_recorder.waitForFrames(2)) << "the callbacks set before the open were lost";
    ASSERT_EQ(IC_CloseVideoCaptureDevice(m_hGrabber), IC_SUCCESS);
    EXPECT_EQ(Registry::heldCount(), 0u);
}

namespace {

// Stream thread, the one caller: closes its own grabber from inside the frame callback, once,
// and tells the test only once the close has answered, so the name is being released by then.
void CloseFromInside(HGRABBER hGrabber, uint8_t* /*pData*/, uint32_t /*nFrameNumber*/, void* pUserData)
{
    auto* pClosed = static_cast<std::atomic<bool>*>(pUserData);
    if (pClosed->load())
        return;
    IC_CloseVideoCaptureDevice(hGrabber);
    pClosed->store(true);
}

}

// Catches a grabber closed from inside its own callback kept for ever: its release runs on a
// thread of the library, where no host call's end can reclaim it, and the module drops it.
TEST_F(RegistryTest, GrabberClosedInsideItsCallbackIsReclaimedAfterItsRelease)
{
    std::atomic<bool> bClosed {false};
    ASSERT_EQ(IC_OpenDevByUniqueName(m_hGrabber, m_pCamera->name().c_str()), IC_SUCCESS);
    ASSERT_EQ(IC_SetCallbacks(m_hGrabber, &CloseFromInside, &bClosed, nullptr, nullptr), IC_SUCCESS);
    ASSERT_EQ(IC_StartLive(m_hGrabber, 0), IC_SUCCESS);
    // The open waits for the first grabber's release to give the name free.
    HGRABBER hNext = IC_CreateGrabber();
    for (int i = 0; i < 500 && !bClosed.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(bClosed.load()) << "no frame came";
    ASSERT_EQ(IC_OpenDevByUniqueName(hNext, m_pCamera->name().c_str()), IC_SUCCESS);
    EXPECT_EQ(Registry::heldCount(), 1u) << "the grabber closed inside its callback is still held";
    EXPECT_EQ(IC_CloseVideoCaptureDevice(hNext), IC_SUCCESS);
}
