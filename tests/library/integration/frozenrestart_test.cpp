// SPDX-License-Identifier: LGPL-2.1-or-later
// A stop or close on a frozen camera while the packet socket's watch restarts its stream.
#include "fakecameraprocess.h"
#include "grabberfixture.h"
#include "hangwatch.h"
#include "logcapture.h"
#include "receiverchoice.h"
#include "streamsocket.h"
#include "streamwait.h"
#include "tisgrabber.h"
#include "tisgrabberstats.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr const char* kAddress = "127.0.0.75";
constexpr const char* kSerial = "VXLIB75";
// The calls answer within 100 ms on an idle machine; this bound holds on a loaded one, where
// a call that waits for the watch's writes to the frozen camera takes seconds.
constexpr std::chrono::milliseconds kAnswerBound {2000};

enum class Ending { Stop, Close };

}

class FrozenRestartTest : public ::testing::TestWithParam<Ending> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startCameraProcess(kAddress, kSerial, m_pCamera));
        m_hGrabber = IC_CreateGrabber();
    }

    void TearDown() override
    {
        if (m_pCamera != nullptr)
            m_pCamera->thaw();
        IC_CloseLibrary();
    }

    // The way into the restart with the camera frozen: triggered and never fired, the camera
    // sends no frame; a stray datagram from its address leaves the stream's UDP socket readable,
    // as the camera's first packet would; the watch then waits out its timeout for a first frame,
    // says so, and restarts the stream on the UDP socket, whose writes (AcquisitionStop, the old
    // stream's release, the new stream's set-up) meet the frozen camera.
    void freezeIntoTheWatchsRestart()
    {
        {
            const ReceiverChoice receiver("packet");
            ASSERT_EQ(IC_OpenDevByUniqueName(m_hGrabber, m_pCamera->name().c_str()), IC_SUCCESS);
        }
        ASSERT_EQ(IC_EnableTrigger(m_hGrabber, 1), IC_SUCCESS);
        const std::map<std::string, Endpoint> before = ownUdpSockets();
        ASSERT_EQ(IC_StartLive(m_hGrabber, 0), IC_SUCCESS);
        ASSERT_EQ(countersOf(m_pCamera->name()).nReceivePath, uint32_t(TIS_RECEIVE_PATH_PACKET)) << "the watch runs on the packet socket only";
        const Endpoint stream = newUdpEndpoint(before);
        ASSERT_NE(stream.nPort, 0u) << "no stream socket found";
        m_pCamera->freeze();
        ASSERT_TRUE(sendStray(kAddress, stream));
        ASSERT_TRUE(waitUntil([this] { return !m_log.textsStartingWith("the packet socket delivered no frame").empty(); }))
            << "the watch never gave up on the packet socket";
    }

    LogCapture m_log;
    std::unique_ptr<FakeCameraProcess> m_pCamera;
    HGRABBER m_hGrabber = nullptr;
};

// Catches a stop or close that waits for the watch while the watch waits out the frozen
// camera's timeouts on its restart writes (seconds), where it should leave them behind and
// answer at once.
TEST_P(FrozenRestartTest, AnswersWithoutWaitingForTheWatchsWritesToTheFrozenCamera)
{
    ASSERT_NO_FATAL_FAILURE(freezeIntoTheWatchsRestart());
    const auto began = std::chrono::steady_clock::now();
    const int32_t nAnswer = GetParam() == Ending::Stop
        ? watched("IC_StopLive on the host", [this] { return IC_StopLive(m_hGrabber); })
        : watched("IC_CloseVideoCaptureDevice on the host", [this] { return IC_CloseVideoCaptureDevice(m_hGrabber); });
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
    EXPECT_EQ(nAnswer, IC_SUCCESS);
    EXPECT_LT(took.count(), kAnswerBound.count()) << "milliseconds the call took";
}

INSTANTIATE_TEST_SUITE_P(PacketSocket, FrozenRestartTest, ::testing::Values(Ending::Stop, Ending::Close),
                         [](const ::testing::TestParamInfo<Ending>& testInfo) { return testInfo.param == Ending::Stop ? "Stop" : "Close"; });
