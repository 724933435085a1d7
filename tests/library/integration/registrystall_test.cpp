// SPDX-License-Identifier: LGPL-2.1-or-later
// Calls on one grabber while another grabber's operation lock is held for seconds by the library's own thread.
#include "fakecameraprocess.h"
#include "grabberfixture.h"
#include "latch.h"
#include "logcapture.h"
#include "receiverchoice.h"
#include "streamsocket.h"
#include "tisgrabber.h"
#include "tisgrabberstats.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

constexpr const char* kAddress = "127.0.0.63";
constexpr const char* kSerial = "VXLIB63";
// Bounds each wait; far beyond what any step takes.
constexpr std::chrono::seconds kWatchdog {30};

bool logged(const LogCapture& log, const std::string& strPrefix)
{
    return !log.textsStartingWith(strPrefix).empty();
}

template <typename Condition>
bool waitUntil(Condition condition)
{
    const auto limit = std::chrono::steady_clock::now() + kWatchdog;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class RegistryStallTest : public ::testing::Test {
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

    std::unique_ptr<FakeCameraProcess> m_pCamera;
};

}

// Catches the registry waiting on a grabber's operation lock while it holds its own: the
// packet socket's watch gives up on a stream of a frozen camera and restarts it on the UDP
// socket, holding that grabber's operation lock through AcquisitionStop's timeout; a call that
// merely reads that grabber ends its lease meanwhile, and a call on another grabber must still
// return before the watch lets go (its warning about the failed AcquisitionStop).
TEST_F(RegistryStallTest, CallsOnOtherGrabbersReturnWhileTheWatchHoldsAGrabberOnAFrozenCamera)
{
    LogCapture log;
    HGRABBER hFrozen = IC_CreateGrabber();
    HGRABBER hOther = IC_CreateGrabber();
    {
        const ReceiverChoice receiver("packet");
        ASSERT_EQ(IC_OpenDevByUniqueName(hFrozen, m_pCamera->name().c_str()), IC_SUCCESS);
    }
    // Triggered and never fired: the camera sends no frame of its own.
    ASSERT_EQ(IC_EnableTrigger(hFrozen, 1), IC_SUCCESS);
    const std::map<std::string, Endpoint> before = ownUdpSockets();
    ASSERT_EQ(IC_StartLive(hFrozen, 0), IC_SUCCESS);
    TIS_StreamCounters counters {};
    ASSERT_EQ(TIS_GetStreamCounters(m_pCamera->name().c_str(), &counters), IC_SUCCESS);
    ASSERT_EQ(counters.nReceivePath, uint32_t(TIS_RECEIVE_PATH_PACKET)) << "the watch runs on the packet socket only";
    const Endpoint stream = newUdpEndpoint(before);
    ASSERT_NE(stream.nPort, 0u) << "no stream socket found";

    m_pCamera->freeze();
    ASSERT_TRUE(sendStray(kAddress, stream));
    ASSERT_TRUE(waitUntil([&] { return logged(log, "the packet socket delivered no frame"); })) << "the watch never gave up";
    // The watch takes the operation lock right after its warning; AcquisitionStop then waits
    // out the control protocol's timeout on the frozen camera.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_FALSE(logged(log, "stopping acquisition")) << "AcquisitionStop ended before the calls began";

    Latch readReturned;
    std::thread reader([&] {
        int32_t nWidth = 0;
        int32_t nHeight = 0;
        int32_t nBits = 0;
        int32_t nFormat = 0;
        IC_GetImageDescription(hFrozen, &nWidth, &nHeight, &nBits, &nFormat);
        readReturned.raise();
    });
    EXPECT_TRUE(readReturned.wait(kWatchdog));
    Latch otherReturned;
    std::thread other([&] {
        EXPECT_EQ(IC_SetContinuousMode(hOther, 0), IC_SUCCESS);
        otherReturned.raise();
    });
    EXPECT_TRUE(otherReturned.wait(kWatchdog));
    EXPECT_FALSE(logged(log, "stopping acquisition")) << "the call on the other grabber waited for the watch's hold on the frozen one";
    reader.join();
    other.join();
    EXPECT_TRUE(waitUntil([&] { return logged(log, "stopping acquisition"); }))
        << "the watch never held the frozen grabber through AcquisitionStop, so nothing was shown";

    m_pCamera->thaw();
    EXPECT_EQ(IC_CloseVideoCaptureDevice(hFrozen), IC_SUCCESS);
}
