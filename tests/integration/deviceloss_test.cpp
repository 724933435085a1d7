// Device loss through the library: the helper camera process is killed while streaming.
#include "fakecameraprocess.h"
#include "framerecorder.h"
#include "loopbackaddress.h"
#include "tisgrabber.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kAddress = "127.0.0.19";
constexpr const char* kSerial = "VXLIB19";
// Aravis notices a silent device after about six seconds of failed heartbeats.
constexpr std::chrono::seconds kLossWait {30};

}

// Catches a loss that is never reported, reported twice (the heartbeat keeps failing), or
// that leaves stop and close unusable.
TEST(DeviceLossTest, KilledCameraIsReportedOnceAndTheGrabberStillStopsAndCloses)
{
    std::string strWhy;
    if (!ensureLoopbackAddress(kAddress, strWhy))
        GTEST_SKIP() << strWhy;
    FakeCameraProcess camera(kAddress, kSerial);
    ASSERT_TRUE(camera.isReady()) << camera.why();

    ASSERT_EQ(IC_InitLibrary(nullptr), IC_SUCCESS);
    HGRABBER hGrabber = IC_CreateGrabber();
    FrameRecorder recorder;
    ASSERT_EQ(IC_OpenDevByUniqueName(hGrabber, camera.name().c_str()), IC_SUCCESS);
    ASSERT_EQ(recorder.attach(hGrabber), IC_SUCCESS);
    ASSERT_EQ(IC_StartLive(hGrabber, 0), IC_SUCCESS);
    ASSERT_TRUE(recorder.waitForFrames(2));

    camera.kill();
    ASSERT_TRUE(recorder.waitForLoss(kLossWait));
    EXPECT_EQ(IC_SoftwareTrigger(hGrabber), IC_ERROR) << "a lost device takes no register writes";
    EXPECT_EQ(IC_StopLive(hGrabber), IC_SUCCESS);
    EXPECT_EQ(IC_StopLive(hGrabber), IC_SUCCESS);
    EXPECT_EQ(IC_CloseVideoCaptureDevice(hGrabber), IC_SUCCESS);
    // Closing joined Aravis's heartbeat thread, so any second report would have come by now.
    EXPECT_EQ(recorder.lossCount(), 1);
    EXPECT_EQ(IC_StartLive(hGrabber, 0), IC_ERROR);
    IC_CloseLibrary();
}
