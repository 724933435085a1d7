// SPDX-License-Identifier: LGPL-2.1-or-later
// A start whose AcquisitionStart the camera carried out but whose acknowledgement was lost, with frame callbacks running meanwhile.
#include "fakecamera.h"
#include "framerecorder.h"
#include "grabberfixture.h"
#include "gvcprelay.h"
#include "hangwatch.h"
#include "streamwait.h"
#include "tisgrabber.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

constexpr const char* kAddress = "127.0.0.72";
constexpr const char* kSerial = "VXLIB72";
constexpr const char* kRelayAddress = "127.0.0.73";
constexpr uint32_t kWidth = 64;
constexpr uint32_t kHeight = 64;
// AcquisitionStart writes 1 to the fake camera's acquisition register, AcquisitionStop 0.
constexpr uint32_t kAcquisitionStart = 1;

struct FailedStartCase {
    const char* szName;
    // The callback calls into its grabber, which the failing start holds.
    bool bCallbackTriggers;
};

const FailedStartCase kFailedStartCases[] = {
    {"CallbackTriggers", true},
    {"CallbackOnlyCounts", false},
};

}

class FailedStartTest : public ::testing::TestWithParam<FailedStartCase> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startCameraAndGrabber(kAddress, kSerial, kWidth, kHeight, m_pCamera, m_hGrabber));
        m_pCamera->setFramePeriodMicroseconds(10000);
        m_pRelay = std::make_unique<GvcpRelay>(kRelayAddress, kAddress);
        ASSERT_TRUE(m_pRelay->isRunning()) << m_pRelay->why();
        // By the relay's address: the library's control traffic and the stream pass the relay.
        ASSERT_EQ(IC_OpenDevByUniqueName(m_hGrabber, kRelayAddress), IC_SUCCESS);
        ASSERT_EQ(IC_SetFormat(m_hGrabber, IC_COLORFORMAT_Y800), IC_SUCCESS);
        ASSERT_EQ(m_recorder.attach(m_hGrabber), IC_SUCCESS);
        const bool bTriggers = GetParam().bCallbackTriggers;
        m_recorder.setHook([this, bTriggers](const FrameRecorder::Frame& frame) {
            if (m_bStartAnswered.load())
                ++m_nAfterTheAnswer;
            if (bTriggers)
                watched("IC_SoftwareTrigger inside the frame callback", [&] { return IC_SoftwareTrigger(frame.hGrabber); });
        });
    }

    void TearDown() override
    {
        m_recorder.setHook(nullptr);
        IC_CloseLibrary();
        m_pRelay.reset();
        m_pCamera.reset();
    }

    bool cameraAcquires() const { return m_pCamera->readRegister(ARV_FAKE_CAMERA_REGISTER_ACQUISITION) != 0; }

    std::unique_ptr<FakeCamera> m_pCamera;
    std::unique_ptr<GvcpRelay> m_pRelay;
    HGRABBER m_hGrabber = nullptr;
    FrameRecorder m_recorder;
    std::atomic<bool> m_bStartAnswered {false};
    std::atomic<int> m_nAfterTheAnswer {0};
};

// Catches a failed start that waits for the frame callback with the operation lock held, which
// a callback that calls into the grabber waits for (a deadlock); a camera left acquiring after
// the start failed, as no AcquisitionStop follows; and frames delivered after the start
// answered failure.
TEST_P(FailedStartTest, CameraIsLeftStoppedAndNoFrameComesOnceTheStartAnswered)
{
    m_pRelay->dropAcknowledgements(ARV_FAKE_CAMERA_REGISTER_ACQUISITION, kAcquisitionStart);
    const int32_t nAnswer = watched("IC_StartLive on the host", [this] { return IC_StartLive(m_hGrabber, 0); });
    m_bStartAnswered = true;
    const size_t nDuringTheStart = m_recorder.frameCount();
    EXPECT_EQ(nAnswer, IC_ERROR) << "no acknowledgement came";
    ASSERT_GT(m_pRelay->droppedAcknowledgements(), 0) << "the relay never met the AcquisitionStart, so nothing was shown";
    ASSERT_GT(nDuringTheStart, 0u) << "the camera sent no frame while the start waited, so no callback met it";

    // AcquisitionStop is the library's to write once the start failed; the wait only bounds a hang.
    EXPECT_TRUE(waitUntil([this] { return !cameraAcquires(); })) << "the camera was left acquiring";
    // A stream still delivering would start callbacks in this time, at 100 frames/s.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(m_nAfterTheAnswer.load(), 0) << "frame callbacks ran after the start answered, of " << nDuringTheStart << " during it";

    // With its acknowledgements back the camera starts and stops as ever.
    m_pRelay->passAcknowledgements();
    m_recorder.setHook(nullptr);
    ASSERT_EQ(watched("IC_StartLive on the host", [this] { return IC_StartLive(m_hGrabber, 0); }), IC_SUCCESS);
    EXPECT_TRUE(m_recorder.waitForFrames(m_recorder.frameCount() + 2)) << "no frames after the failed start";
    EXPECT_EQ(watched("IC_StopLive on the host", [this] { return IC_StopLive(m_hGrabber); }), IC_SUCCESS);
    EXPECT_TRUE(waitUntil([this] { return !cameraAcquires(); })) << "the camera was left acquiring after the stop";
}

INSTANTIATE_TEST_SUITE_P(LostAcknowledgement, FailedStartTest, ::testing::ValuesIn(kFailedStartCases),
                         [](const ::testing::TestParamInfo<FailedStartCase>& testInfo) { return testInfo.param.szName; });
