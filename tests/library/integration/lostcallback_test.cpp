// SPDX-License-Identifier: LGPL-2.1-or-later
// A stop or close inside the device-lost callback while a frame callback is in progress on the stream thread.
#include "fakecameraprocess.h"
#include "grabberfixture.h"
#include "hangwatch.h"
#include "latch.h"
#include "tisgrabber.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

namespace {

constexpr const char* kAddress = "127.0.0.76";
constexpr const char* kSerial = "VXLIB76";
constexpr uint16_t kControlPort = 3956;
// Bounds the waits for the camera, the loss (Aravis's heartbeat gives up after seconds) and the
// callbacks; a hang is the watch's to report.
constexpr std::chrono::seconds kWait {60};
// A stop or close that does not wait for the held frame callback gets this long to show it.
constexpr std::chrono::milliseconds kMayShow {1000};

enum class Ending { Stop, Close };

// The killed camera's control port, taken over: every word the library still sends the device
// lands here, and nobody answers.
class DeadCameraPort {
public:
    DeadCameraPort()
        : m_nSocket(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
    }
    ~DeadCameraPort()
    {
        if (m_nSocket >= 0)
            close(m_nSocket);
    }
    DeadCameraPort(const DeadCameraPort&) = delete;
    DeadCameraPort& operator=(const DeadCameraPort&) = delete;

    // Once the camera's process is gone.
    bool bindTo(const char* szAddress)
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(kControlPort);
        inet_pton(AF_INET, szAddress, &address.sin_addr);
        return m_nSocket >= 0 && bind(m_nSocket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    }
    // The datagrams that came since the last call.
    // Threads: one at a time.
    int drain()
    {
        int nCount = 0;
        char aDatagram[1500];
        while (recv(m_nSocket, aDatagram, sizeof aDatagram, MSG_DONTWAIT) >= 0)
            ++nCount;
        return nCount;
    }

private:
    const int m_nSocket;
};

}

class LostCallbackTest : public ::testing::TestWithParam<Ending> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startCameraProcess(kAddress, kSerial, m_pCamera));
        m_hGrabber = IC_CreateGrabber();
        ASSERT_EQ(IC_OpenDevByUniqueName(m_hGrabber, m_pCamera->name().c_str()), IC_SUCCESS);
        ASSERT_EQ(IC_SetCallbacks(m_hGrabber, &LostCallbackTest::onFrame, this, &LostCallbackTest::onLost, this), IC_SUCCESS);
    }

    void TearDown() override
    {
        m_releaseFrame.raise();
        IC_CloseLibrary();
    }

    // Stream thread: the second frame's callback is held until the test lets it go, then calls
    // into its grabber, which the waiting stop or close must not hold a lock of meanwhile.
    static void onFrame(HGRABBER hGrabber, uint8_t*, uint32_t, void* pUserData)
    {
        auto* pSelf = static_cast<LostCallbackTest*>(pUserData);
        if (pSelf->m_nFrames.fetch_add(1) != 1)
            return;
        pSelf->m_frameHeld.raise();
        pSelf->m_releaseFrame.wait(kWait);
        pSelf->m_nTriggerAnswer = watched("IC_SoftwareTrigger inside the held frame callback", [&] { return IC_SoftwareTrigger(hGrabber); });
        pSelf->m_bFrameOver = true;
    }

    // Heartbeat thread: the stop or close under test, with what went to the device meanwhile.
    static void onLost(HGRABBER hGrabber, void* pUserData)
    {
        auto* pSelf = static_cast<LostCallbackTest*>(pUserData);
        pSelf->m_port.drain();
        pSelf->m_lostEntered.raise();
        pSelf->m_nAnswer = pSelf->GetParam() == Ending::Stop
            ? watched("IC_StopLive inside the lost callback", [&] { return IC_StopLive(hGrabber); })
            : watched("IC_CloseVideoCaptureDevice inside the lost callback", [&] { return IC_CloseVideoCaptureDevice(hGrabber); });
        pSelf->m_bFrameOverAtReturn = pSelf->m_bFrameOver.load();
        pSelf->m_nWordsDuringTheCall = pSelf->m_port.drain();
        pSelf->m_lostReturned.raise();
    }

    std::unique_ptr<FakeCameraProcess> m_pCamera;
    DeadCameraPort m_port;
    HGRABBER m_hGrabber = nullptr;
    std::atomic<int> m_nFrames {0};
    std::atomic<bool> m_bFrameOver {false};
    std::atomic<bool> m_bFrameOverAtReturn {false};
    std::atomic<int32_t> m_nAnswer {-1};
    std::atomic<int32_t> m_nTriggerAnswer {-1};
    std::atomic<int> m_nWordsDuringTheCall {-1};
    Latch m_frameHeld;
    Latch m_releaseFrame;
    Latch m_lostEntered;
    Latch m_lostReturned;
};

// Catches a stop or close inside the lost callback that returns while a frame callback still
// runs on the stream thread (the host may then free what that callback uses), one that waits
// for it holding a lock the callback's own call takes (a deadlock), and a stop there that
// writes to the lost device.
TEST_P(LostCallbackTest, StopOrCloseInsideTheLostCallbackWaitsForTheFrameCallbackInProgress)
{
    ASSERT_EQ(watched("IC_StartLive on the host", [this] { return IC_StartLive(m_hGrabber, 0); }), IC_SUCCESS);
    ASSERT_TRUE(m_frameHeld.wait(kWait)) << "no frames from the camera";
    m_pCamera->kill();
    ASSERT_TRUE(m_port.bindTo(kAddress)) << "the killed camera's port is still taken";
    ASSERT_TRUE(m_lostEntered.wait(kWait)) << "the loss was never reported";

    EXPECT_FALSE(m_lostReturned.wait(kMayShow)) << "returned while the frame callback was held";
    m_releaseFrame.raise();
    ASSERT_TRUE(m_lostReturned.wait(kWait));
    EXPECT_EQ(m_nAnswer.load(), IC_SUCCESS);
    EXPECT_TRUE(m_bFrameOverAtReturn.load()) << "returned with the frame callback still running";
    EXPECT_EQ(m_nTriggerAnswer.load(), IC_ERROR) << "a trigger on a lost or closed device";
    if (GetParam() == Ending::Stop) {
        // A close's release goes on behind and may say its goodbyes meanwhile.
        EXPECT_EQ(m_nWordsDuringTheCall.load(), 0) << "the stop wrote to the lost device";
    }

    // After the loss the host's stop and close answer at once.
    EXPECT_EQ(watched("IC_StopLive on the host", [this] { return IC_StopLive(m_hGrabber); }),
              GetParam() == Ending::Stop ? IC_SUCCESS : IC_ERROR);
    EXPECT_EQ(watched("IC_CloseVideoCaptureDevice on the host", [this] { return IC_CloseVideoCaptureDevice(m_hGrabber); }),
              GetParam() == Ending::Stop ? IC_SUCCESS : IC_ERROR);
}

INSTANTIATE_TEST_SUITE_P(HeldFrame, LostCallbackTest, ::testing::Values(Ending::Stop, Ending::Close),
                         [](const ::testing::TestParamInfo<Ending>& testInfo) { return testInfo.param == Ending::Stop ? "Stop" : "Close"; });
