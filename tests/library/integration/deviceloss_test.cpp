// SPDX-License-Identifier: LGPL-2.1-or-later
// Device loss through the library: the helper camera process is killed while streaming.
#include "fakecameraprocess.h"
#include "framerecorder.h"
#include "loopbackaddress.h"
#include "tisgrabber.h"
#include "tisgrabberstats.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <memory>
#include <string>

namespace {

constexpr const char* kAddress = "127.0.0.19";
constexpr const char* kSerial = "VXLIB19";
// Aravis notices a silent device after about six seconds of failed heartbeats.
constexpr std::chrono::seconds kLossWait {30};

// The entries of a folder of /proc/self: the process's threads in "task", its files and
// sockets in "fd".
size_t countEntries(const char* szFolder)
{
    DIR* pFolder = opendir(szFolder);
    if (pFolder == nullptr)
        return 0;
    size_t nEntries = 0;
    while (const dirent* pEntry = readdir(pFolder))
        nEntries += pEntry->d_name[0] != '.';
    closedir(pFolder);
    return nEntries;
}

enum class Ending { StopThenClose, CloseWhileLive };

}

class DeviceLossTest : public ::testing::TestWithParam<Ending> {
protected:
    void SetUp() override
    {
        std::string strWhy;
        ASSERT_TRUE(ensureLoopbackAddress(kAddress, strWhy)) << strWhy;
        ASSERT_EQ(IC_InitLibrary(nullptr), IC_SUCCESS);
        m_nThreadsBefore = countEntries("/proc/self/task");
        m_nFilesBefore = countEntries("/proc/self/fd");
        m_pCamera = std::make_unique<FakeCameraProcess>(kAddress, kSerial);
        ASSERT_TRUE(m_pCamera->isReady()) << m_pCamera->why();
        m_hGrabber = IC_CreateGrabber();
        ASSERT_EQ(IC_OpenDevByUniqueName(m_hGrabber, m_pCamera->name().c_str()), IC_SUCCESS);
        ASSERT_EQ(m_recorder.attach(m_hGrabber), IC_SUCCESS);
        ASSERT_EQ(IC_StartLive(m_hGrabber, 0), IC_SUCCESS);
        ASSERT_TRUE(m_recorder.waitForFrames(2));
    }

    void TearDown() override { IC_CloseLibrary(); }

    size_t m_nThreadsBefore = 0;
    size_t m_nFilesBefore = 0;
    std::unique_ptr<FakeCameraProcess> m_pCamera;
    HGRABBER m_hGrabber = nullptr;
    FrameRecorder m_recorder;
};

// Catches a loss that is never reported or reported twice (the heartbeat keeps failing), stop
// or close refused after it, a device name still answered as open, and a release of the lost
// device's stream and camera that leaves Aravis's threads or sockets behind.
TEST_P(DeviceLossTest, KilledCameraIsReportedOnceAndClosingReleasesEverything)
{
    const std::string strName = m_pCamera->name();
    m_pCamera->kill();
    ASSERT_TRUE(m_recorder.waitForLoss(kLossWait));
    EXPECT_EQ(IC_SoftwareTrigger(m_hGrabber), IC_ERROR) << "a lost device takes no register writes";
    if (GetParam() == Ending::StopThenClose) {
        EXPECT_EQ(IC_StopLive(m_hGrabber), IC_SUCCESS);
        EXPECT_EQ(IC_StopLive(m_hGrabber), IC_SUCCESS);
    }
    EXPECT_EQ(IC_CloseVideoCaptureDevice(m_hGrabber), IC_SUCCESS);
    EXPECT_EQ(IC_CloseVideoCaptureDevice(m_hGrabber), IC_ERROR) << "closed once only";
    EXPECT_EQ(IC_StartLive(m_hGrabber, 0), IC_ERROR);
    TIS_StreamCounters counters {};
    EXPECT_EQ(TIS_GetStreamCounters(strName.c_str(), &counters), 0) << "the name is still answered as open";

    // Closing the library waits for the release, which joined Aravis's heartbeat thread, so
    // any second report would have come by now.
    IC_CloseLibrary();
    EXPECT_EQ(m_recorder.lossCount(), 1);
    EXPECT_EQ(countEntries("/proc/self/task"), m_nThreadsBefore) << "threads left behind";
    EXPECT_EQ(countEntries("/proc/self/fd"), m_nFilesBefore) << "sockets left behind";
}

INSTANTIATE_TEST_SUITE_P(Endings, DeviceLossTest, ::testing::Values(Ending::StopThenClose, Ending::CloseWhileLive),
                         [](const ::testing::TestParamInfo<Ending>& testInfo) {
                             return testInfo.param == Ending::StopThenClose ? "StopThenClose" : "CloseWhileLive";
                         });
