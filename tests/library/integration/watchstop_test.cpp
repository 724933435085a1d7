// SPDX-License-Identifier: LGPL-2.1-or-later
// The packet socket's watch stopped from two threads at once: a close inside the first frame's callback beside the host's stop, and two host threads on one grabber.
#include "fakecamera.h"
#include "framerecorder.h"
#include "futexwait.h"
#include "grabberfixture.h"
#include "hangwatch.h"
#include "latch.h"
#include "receiverchoice.h"
#include "streamwait.h"
#include "tisgrabber.h"
#include "tisgrabberstats.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

constexpr const char* kAddress = "127.0.0.74";
constexpr const char* kSerial = "VXLIB74";
constexpr uint32_t kWidth = 64;
constexpr uint32_t kHeight = 64;
// Each round opens the camera afresh, so its start makes a new stream, which the watch is for.
constexpr int kRounds = 40;
// Bounds the waits of one thread for another; a hang is the watch's to report.
constexpr std::chrono::seconds kWait {60};

enum class Call { Start, Stop, Close };

const char* nameOf(Call call)
{
    switch (call) {
    case Call::Start:
        return "IC_StartLive on a host thread";
    case Call::Stop:
        return "IC_StopLive on a host thread";
    case Call::Close:
        return "IC_CloseVideoCaptureDevice on a host thread";
    }
    return "a call";
}

int32_t make(Call call, HGRABBER hGrabber)
{
    return watched(nameOf(call), [&] {
        switch (call) {
        case Call::Start:
            return IC_StartLive(hGrabber, 0);
        case Call::Stop:
            return IC_StopLive(hGrabber);
        case Call::Close:
            return IC_CloseVideoCaptureDevice(hGrabber);
        }
        return -1;
    });
}

// Two host threads on one live grabber, as the two calls fall. A stop beside a close answers
// success or failure as it came before or after the close, so only the close's is known.
struct TwoCallsCase {
    const char* szName;
    Call first;
    Call second;
    bool bFirstKnown;
    int32_t nFirstAnswer;
    int32_t nSecondAnswer;
};

const TwoCallsCase kTwoCallsCases[] = {
    {"StopAndStop", Call::Stop, Call::Stop, true, IC_SUCCESS, IC_SUCCESS},
    {"StopAndClose", Call::Stop, Call::Close, false, IC_SUCCESS, IC_SUCCESS},
    {"StartAndStop", Call::Start, Call::Stop, true, IC_SUCCESS, IC_SUCCESS},
};

}

class WatchStopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startCameraAndGrabber(kAddress, kSerial, kWidth, kHeight, m_pCamera, m_hGrabber));
        m_pCamera->setFramePeriodMicroseconds(5000);
    }

    void TearDown() override
    {
        m_recorder.setHook(nullptr);
        IC_CloseLibrary();
        m_pCamera.reset();
    }

    // Opened afresh and live on the packet socket, with the watch on its new stream.
    void openAndStart(int nRound)
    {
        ASSERT_EQ(watched("IC_OpenDevByUniqueName", [this] { return IC_OpenDevByUniqueName(m_hGrabber, m_pCamera->name().c_str()); }),
                  IC_SUCCESS)
            << "round " << nRound;
        ASSERT_EQ(m_recorder.attach(m_hGrabber), IC_SUCCESS);
        ASSERT_EQ(make(Call::Start, m_hGrabber), IC_SUCCESS) << "round " << nRound;
        if (nRound == 0) {
            ASSERT_EQ(countersOf(m_pCamera->name()).nReceivePath, uint32_t(TIS_RECEIVE_PATH_PACKET)) << "the watch runs on the packet socket only";
        }
    }

    // Whatever the round left open is closed, so the next one opens afresh.
    void closeIfOpen() { make(Call::Close, m_hGrabber); }

    // For the whole test and before any thread of its own: the library reads it at each open.
    const ReceiverChoice m_receiver {"packet"};
    std::unique_ptr<FakeCamera> m_pCamera;
    HGRABBER m_hGrabber = nullptr;
    FrameRecorder m_recorder;
};

// Catches a watch joined twice at once (a hang, a crash, or a stop that fails on the join's
// error): the close inside the callback hands the watch to the release, which stops it, while
// the host's stop, waiting for that callback, stops it too once the callback returns; and a
// release that never frees the device, which the next round's open waits for.
TEST_F(WatchStopTest, CloseInsideTheFirstFrameWhileTheHostStops)
{
    for (int nRound = 0; nRound < kRounds; ++nRound) {
        SCOPED_TRACE("round " + std::to_string(nRound));
        std::atomic<bool> bActed {false};
        std::atomic<pid_t> nHost {0};
        std::atomic<int32_t> nCloseAnswer {-1};
        Latch inFirstFrame, hostStopping, closed;
        m_recorder.setHook([&](const FrameRecorder::Frame& frame) {
            if (bActed.exchange(true))
                return;
            inFirstFrame.raise();
            // The host's stop waits for this callback; the close meets it there.
            if (hostStopping.wait(kWait))
                FutexWait::waitUntilAsleep(nHost.load(), kWait);
            nCloseAnswer = watched("IC_CloseVideoCaptureDevice inside the frame callback",
                                   [&] { return IC_CloseVideoCaptureDevice(frame.hGrabber); });
            closed.raise();
        });
        ASSERT_NO_FATAL_FAILURE(openAndStart(nRound));
        ASSERT_TRUE(inFirstFrame.wait(kWait)) << "no frame came";
        nHost = FutexWait::currentThread();
        hostStopping.raise();
        // Success or failure, as the stop came before or after the close.
        make(Call::Stop, m_hGrabber);
        ASSERT_TRUE(closed.wait(kWait));
        m_recorder.setHook(nullptr);
        EXPECT_EQ(nCloseAnswer.load(), IC_SUCCESS);
        EXPECT_EQ(make(Call::Close, m_hGrabber), IC_ERROR) << "closed inside the callback already";
    }
}

class TwoHostThreadsTest : public WatchStopTest, public ::testing::WithParamInterface<TwoCallsCase> {};

// Catches two host threads that stop the watch at once (a hang, a crash, or a call that fails
// on the join's error), whichever of stop, close and start they call on one live grabber.
TEST_P(TwoHostThreadsTest, TwoCallsOnOneLiveGrabberBothAnswer)
{
    const TwoCallsCase& calls = GetParam();
    for (int nRound = 0; nRound < kRounds; ++nRound) {
        SCOPED_TRACE("round " + std::to_string(nRound));
        ASSERT_NO_FATAL_FAILURE(openAndStart(nRound));
        std::atomic<bool> bGo {false};
        std::atomic<int32_t> nFirst {-1};
        std::atomic<int32_t> nSecond {-1};
        // Both spin on the flag, so their calls begin as nearly at once as the machine allows.
        auto racer = [&](Call call, std::atomic<int32_t>& nAnswer) {
            return std::thread([&, call] {
                while (!bGo.load()) {
                }
                nAnswer = make(call, m_hGrabber);
            });
        };
        std::thread first = racer(calls.first, nFirst);
        std::thread second = racer(calls.second, nSecond);
        bGo = true;
        first.join();
        second.join();
        if (calls.bFirstKnown) {
            EXPECT_EQ(nFirst.load(), calls.nFirstAnswer);
        }
        EXPECT_EQ(nSecond.load(), calls.nSecondAnswer);
        closeIfOpen();
    }
}

INSTANTIATE_TEST_SUITE_P(PacketSocket, TwoHostThreadsTest, ::testing::ValuesIn(kTwoCallsCases),
                         [](const ::testing::TestParamInfo<TwoCallsCase>& testInfo) { return testInfo.param.szName; });
