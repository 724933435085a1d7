// SPDX-License-Identifier: LGPL-2.1-or-later
// A camera that stops answering (its process stopped with SIGSTOP) under a stop and a close.
#include "fakecameraprocess.h"
#include "framerecorder.h"
#include "grabberfixture.h"
#include "latch.h"
#include "receiverchoice.h"
#include "tisgrabber.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace {

constexpr const char* kAddress = "127.0.0.61";
constexpr const char* kSerial = "VXLIB61";
constexpr int kRuns = 3;
// Bounds a stop or close that waits for the camera; far beyond what they ever take.
constexpr std::chrono::seconds kWatchdog {20};
// Discovery rounds (about a second each) a thawed camera gets to answer again: beside a busy
// loop on every core and thirty other tests, one stayed unlisted through ten.
constexpr int kDiscoveryRounds = 30;

// Thaws the camera when the calls it watches have not returned in time, and says so.
class Watchdog {
public:
    explicit Watchdog(FakeCameraProcess& camera)
        : m_thread([this, &camera] {
            if (!m_returned.wait(kWatchdog)) {
                m_bExpired = true;
                camera.thaw();
            }
        })
    {
    }
    ~Watchdog() { disarm(); }

    // The watched calls returned; true when that was before the watchdog thawed the camera.
    bool disarm()
    {
        m_returned.raise();
        if (m_thread.joinable())
            m_thread.join();
        return !m_bExpired.load();
    }

private:
    Latch m_returned;
    std::atomic<bool> m_bExpired {false};
    std::thread m_thread;
};

struct FrozenCase {
    const char* szName;
    // From the freeze to the thaw; the library reports the loss about five seconds in.
    std::chrono::milliseconds frozenFor;
    // Start the same grabber again after the stop rather than close and open afresh.
    bool bStartAgain;
    // As TISGRABBER_RECEIVER names it; null for the default.
    const char* szReceiver = nullptr;
    // The re-open lists the devices first, as a host that shows a list; the module opens by
    // name without listing.
    bool bListFirst = true;
};

}

class FrozenCameraTest : public ::testing::TestWithParam<FrozenCase> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startCameraProcess(kAddress, kSerial, m_pCamera));
    }

    void TearDown() override
    {
        if (m_pCamera != nullptr)
            m_pCamera->thaw();
        IC_CloseLibrary();
    }

    // Whether the camera answers discovery again after a thaw, as a host lists before it opens:
    // a camera process just continued on a loaded machine may miss the open's own discovery.
    bool answersDiscovery() const
    {
        for (int nRound = 0; nRound < kDiscoveryRounds; ++nRound) {
            const int32_t nDevices = IC_GetDeviceCount();
            for (int32_t i = 0; i < nDevices; ++i) {
                const char* szName = IC_GetUniqueNamefromList(i);
                if (szName != nullptr && m_pCamera->name() == szName)
                    return true;
            }
        }
        return false;
    }

    // A new grabber streaming from the camera; null (with a failure) when it does not stream.
    HGRABBER startStreaming(FrameRecorder& recorder)
    {
        HGRABBER hGrabber = IC_CreateGrabber();
        {
            std::unique_ptr<ReceiverChoice> pReceiver;
            if (GetParam().szReceiver != nullptr)
                pReceiver = std::make_unique<ReceiverChoice>(GetParam().szReceiver);
            EXPECT_EQ(IC_OpenDevByUniqueName(hGrabber, m_pCamera->name().c_str()), IC_SUCCESS);
        }
        EXPECT_EQ(recorder.attach(hGrabber), IC_SUCCESS);
        EXPECT_EQ(IC_StartLive(hGrabber, 0), IC_SUCCESS);
        const bool bStreaming = recorder.waitForFrames(2);
        EXPECT_TRUE(bStreaming) << "no frames from the camera";
        return bStreaming ? hGrabber : nullptr;
    }

    std::unique_ptr<FakeCameraProcess> m_pCamera;
};

// Catches a stop or close that waits for a camera that does not answer (AcquisitionStop, the
// stream's and the device's goodbye writes), and a goodbye of the old session that reaches the
// camera after the next start or open (no frames then): the camera stays frozen until both
// calls have returned, then goes on, and streams again to a start after the stop or a fresh
// open after the close, run after run.
TEST_P(FrozenCameraTest, StopAndCloseReturnWhileTheCameraIsFrozenAndItStreamsAgainOnceItGoesOn)
{
    const FrozenCase& frozen = GetParam();
    auto pRecorder = std::make_unique<FrameRecorder>();
    HGRABBER hGrabber = startStreaming(*pRecorder);
    ASSERT_NE(hGrabber, nullptr);
    for (int nRun = 0; nRun < kRuns; ++nRun) {
        SCOPED_TRACE("run " + std::to_string(nRun));
        m_pCamera->freeze();
        const auto frozenAt = std::chrono::steady_clock::now();
        Watchdog watchdog(*m_pCamera);
        EXPECT_EQ(IC_StopLive(hGrabber), IC_SUCCESS);
        if (!frozen.bStartAgain) {
            EXPECT_EQ(IC_CloseVideoCaptureDevice(hGrabber), IC_SUCCESS);
        }
        ASSERT_TRUE(watchdog.disarm()) << "stop or close returned only once the camera went on";
        std::this_thread::sleep_until(frozenAt + frozen.frozenFor);
        m_pCamera->thaw();

        if (frozen.bStartAgain) {
            const size_t nBefore = pRecorder->frameCount();
            ASSERT_EQ(IC_StartLive(hGrabber, 0), IC_SUCCESS);
            EXPECT_TRUE(pRecorder->waitForFrames(nBefore + 2)) << "no frames after the start that followed the stop";
        } else {
            EXPECT_LE(pRecorder->lossCount(), 1);
            if (frozen.bListFirst) {
                ASSERT_TRUE(answersDiscovery()) << "the camera is not listed again after it went on";
            }
            pRecorder = std::make_unique<FrameRecorder>();
            hGrabber = startStreaming(*pRecorder);
            ASSERT_NE(hGrabber, nullptr) << "no frames after the re-open";
        }
    }
    EXPECT_EQ(IC_StopLive(hGrabber), IC_SUCCESS);
    EXPECT_EQ(IC_CloseVideoCaptureDevice(hGrabber), IC_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(
    Freezes, FrozenCameraTest,
    ::testing::Values(FrozenCase {"ThawedAtOnceThenStartedAgain", std::chrono::milliseconds(0), true},
                      FrozenCase {"ThawedAtOnceThenReopened", std::chrono::milliseconds(0), false},
                      FrozenCase {"ThawedAsTheLossIsReportedThenReopened", std::chrono::milliseconds(5000), false},
                      FrozenCase {"ThawedAfterTheLossThenReopened", std::chrono::milliseconds(8000), false},
                      FrozenCase {"ThawedAsTheLossIsReportedThenReopenedWithoutAListOnTheUdpSocket", std::chrono::milliseconds(5000), false,
                                  "udp", false}),
    [](const ::testing::TestParamInfo<FrozenCase>& testInfo) { return testInfo.param.szName; });
