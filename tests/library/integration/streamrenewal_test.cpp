// SPDX-License-Identifier: LGPL-2.1-or-later
// The kept stream made anew, or resumed, by the host while the frame callback that stopped it goes on calling into the grabber.
#include "fakecamera.h"
#include "framerecorder.h"
#include "futexwait.h"
#include "grabberfixture.h"
#include "hangwatch.h"
#include "latch.h"
#include "receiverchoice.h"
#include "tisgrabber.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>

namespace {

constexpr const char* kAddress = "127.0.0.71";
constexpr const char* kSerial = "VXLIB71";
constexpr uint32_t kWidth = 128;
constexpr uint32_t kHeight = 96;
// Bounds the waits of one thread for the other; a hang is the watch's to report.
constexpr std::chrono::seconds kWait {60};

// What makes the host renew the kept stream: a format with other frame sizes, or a start
// once the camera's own frame size changed; or a plain start, which resumes it (on Aravis's UDP
// socket, holding Aravis's stream thread until the camera's port is known).
enum class HostCall { SetFormat, StartAfterPayloadChange, Start };
// What the frame callback calls once it has stopped the stream and the host waits for it.
enum class InsideCall { SoftwareTrigger, SetProperty, Close };

struct RenewalCase {
    const char* szName;
    HostCall host;
    InsideCall inside;
    // As TISGRABBER_RECEIVER names it.
    const char* szReceiver;
    // The callback's call completes before the host's does (the host waits for the callback
    // to return), so the answers are those of the callback's call first.
    int32_t nHostAnswer;
    int32_t nInsideAnswer;
};

const RenewalCase kRenewalCases[] = {
    {"FormatWhileTheCallbackTriggers", HostCall::SetFormat, InsideCall::SoftwareTrigger, "gvsp", IC_SUCCESS, IC_SUCCESS},
    {"FormatWhileTheCallbackSetsAProperty", HostCall::SetFormat, InsideCall::SetProperty, "gvsp", IC_SUCCESS, IC_SUCCESS},
    {"FormatWhileTheCallbackCloses", HostCall::SetFormat, InsideCall::Close, "gvsp", IC_ERROR, IC_SUCCESS},
    {"PayloadChangeWhileTheCallbackTriggers", HostCall::StartAfterPayloadChange, InsideCall::SoftwareTrigger, "gvsp", IC_SUCCESS, IC_SUCCESS},
    {"UdpSocketResumeWhileTheCallbackSetsAProperty", HostCall::Start, InsideCall::SetProperty, "udp", IC_SUCCESS, IC_SUCCESS},
};

int32_t callInside(InsideCall call, HGRABBER hGrabber)
{
    switch (call) {
    case InsideCall::SoftwareTrigger:
        return watched("IC_SoftwareTrigger inside the frame callback", [&] { return IC_SoftwareTrigger(hGrabber); });
    case InsideCall::SetProperty:
        return watched("IC_SetCameraProperty inside the frame callback",
                       [&] { return IC_SetCameraProperty(hGrabber, IC_CAMERA_PROPERTY_EXPOSURE, 2000); });
    case InsideCall::Close:
        return watched("IC_CloseVideoCaptureDevice inside the frame callback", [&] { return IC_CloseVideoCaptureDevice(hGrabber); });
    }
    return -1;
}

}

class StreamRenewalTest : public ::testing::TestWithParam<RenewalCase> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startCameraAndGrabber(kAddress, kSerial, kWidth, kHeight, m_pCamera, m_hGrabber));
        m_pCamera->setFramePeriodMicroseconds(10000);
        const ReceiverChoice receiver(GetParam().szReceiver);
        ASSERT_EQ(IC_OpenDevByUniqueName(m_hGrabber, m_pCamera->name().c_str()), IC_SUCCESS);
        ASSERT_EQ(IC_SetFormat(m_hGrabber, IC_COLORFORMAT_Y800), IC_SUCCESS);
        ASSERT_EQ(m_recorder.attach(m_hGrabber), IC_SUCCESS);
    }

    void TearDown() override
    {
        m_recorder.setHook(nullptr);
        IC_CloseLibrary();
        m_pCamera.reset();
    }

    // The first frame's callback stops the stream, waits until the host thread sleeps inside
    // its call (which must wait for this callback to return, as it joins or holds the stream's
    // thread), then makes its own call.
    void stopInsideThenCallWhileTheHostWaits(InsideCall inside)
    {
        m_recorder.setHook([this, inside](const FrameRecorder::Frame& frame) {
            if (m_bActed.exchange(true))
                return;
            m_nStopAnswer = watched("IC_StopLive inside the frame callback", [&] { return IC_StopLive(frame.hGrabber); });
            m_stoppedInside.raise();
            m_bHostAsleep = m_hostCalling.wait(kWait) && FutexWait::waitUntilAsleep(m_nHostThread.load(), kWait);
            m_nInsideAnswer = callInside(inside, frame.hGrabber);
            m_insideAnswered.raise();
        });
    }

    int32_t callFromHost(HostCall host)
    {
        if (host == HostCall::StartAfterPayloadChange)
            m_pCamera->writeRegister(ARV_FAKE_CAMERA_REGISTER_WIDTH, kWidth / 2);
        m_nHostThread = FutexWait::currentThread();
        m_hostCalling.raise();
        if (host == HostCall::SetFormat)
            return watched("IC_SetFormat on the host", [this] { return IC_SetFormat(m_hGrabber, IC_COLORFORMAT_Y16); });
        return watched("IC_StartLive on the host", [this] { return IC_StartLive(m_hGrabber, 0); });
    }

    std::unique_ptr<FakeCamera> m_pCamera;
    HGRABBER m_hGrabber = nullptr;
    FrameRecorder m_recorder;
    std::atomic<bool> m_bActed {false};
    std::atomic<pid_t> m_nHostThread {0};
    std::atomic<bool> m_bHostAsleep {false};
    std::atomic<int32_t> m_nStopAnswer {-1};
    std::atomic<int32_t> m_nInsideAnswer {-1};
    Latch m_stoppedInside;
    Latch m_hostCalling;
    Latch m_insideAnswered;
};

// Catches a host call that joins the stream's thread with the operation lock held, which the
// callback's call waits for (a deadlock: the host in the join, the callback on the lock), as a
// shut delivery gate does not mean that no callback runs when the callback shut it itself; and
// a renewal that leaves the grabber without a stream that delivers.
TEST_P(StreamRenewalTest, HostRenewsTheStreamWhileTheCallbackThatStoppedItCallsIn)
{
    const RenewalCase& renewal = GetParam();
    stopInsideThenCallWhileTheHostWaits(renewal.inside);
    ASSERT_EQ(IC_StartLive(m_hGrabber, 0), IC_SUCCESS);
    ASSERT_TRUE(m_stoppedInside.wait(kWait)) << "no frame came";
    EXPECT_EQ(m_nStopAnswer.load(), IC_SUCCESS);

    const int32_t nHostAnswer = callFromHost(renewal.host);
    ASSERT_TRUE(m_insideAnswered.wait(kWait));
    EXPECT_TRUE(m_bHostAsleep.load()) << "the host's call never waited, so the callback's call did not meet it";
    EXPECT_EQ(nHostAnswer, renewal.nHostAnswer);
    EXPECT_EQ(m_nInsideAnswer.load(), renewal.nInsideAnswer);

    if (renewal.inside == InsideCall::Close) {
        EXPECT_EQ(IC_StartLive(m_hGrabber, 0), IC_ERROR) << "closed inside the callback";
        return;
    }
    const size_t nBefore = m_recorder.frameCount();
    if (renewal.host == HostCall::SetFormat) {
        ASSERT_EQ(watched("IC_StartLive on the host", [this] { return IC_StartLive(m_hGrabber, 0); }), IC_SUCCESS);
    }
    EXPECT_TRUE(m_recorder.waitForFrames(nBefore + 2)) << "no frames from the renewed stream";
    EXPECT_EQ(watched("IC_StopLive on the host", [this] { return IC_StopLive(m_hGrabber); }), IC_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(Renewals, StreamRenewalTest, ::testing::ValuesIn(kRenewalCases),
                         [](const ::testing::TestParamInfo<RenewalCase>& testInfo) { return testInfo.param.szName; });
