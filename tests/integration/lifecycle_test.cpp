// The library's own life: initialising, closing and initialising again.
#include "fakecamera.h"
#include "tisgrabber.h"

#include <gtest/gtest.h>

// Catches grabbers handed out, and a device list refreshed, before Aravis was prepared.
TEST(LibraryLifecycleTest, NothingWorksBeforeInit)
{
    EXPECT_EQ(IC_CreateGrabber(), nullptr);
    EXPECT_LT(IC_GetDeviceCount(), 0);
    EXPECT_EQ(IC_GetUniqueNamefromList(0), nullptr);
    IC_CloseLibrary();
}

// Catches an init that fails or resets the library when called again without a close, as
// the module does each time its last camera went and a new one is created.
TEST(LibraryLifecycleTest, InitAgainWithoutCloseKeepsGrabbersAndDevices)
{
    FakeCamera camera("127.0.0.15", "VXLIB15");
    if (!camera.isRunning())
        GTEST_SKIP() << camera.why();
    ASSERT_EQ(IC_InitLibrary(nullptr), IC_SUCCESS);
    HGRABBER hGrabber = IC_CreateGrabber();
    ASSERT_EQ(IC_OpenDevByUniqueName(hGrabber, camera.name().c_str()), IC_SUCCESS);
    EXPECT_EQ(IC_InitLibrary(nullptr), IC_SUCCESS);
    EXPECT_EQ(IC_StartLive(hGrabber, 0), IC_SUCCESS);
    EXPECT_EQ(IC_StopLive(hGrabber), IC_SUCCESS);
    IC_CloseLibrary();
}

// Catches a close that leaves devices controlled or handles alive, and an init that cannot
// follow a close.
TEST(LibraryLifecycleTest, CloseReleasesDevicesAndHandlesAndInitWorksAgain)
{
    FakeCamera camera("127.0.0.15", "VXLIB15");
    if (!camera.isRunning())
        GTEST_SKIP() << camera.why();
    ASSERT_EQ(IC_InitLibrary(nullptr), IC_SUCCESS);
    HGRABBER hOld = IC_CreateGrabber();
    ASSERT_EQ(IC_OpenDevByUniqueName(hOld, camera.name().c_str()), IC_SUCCESS);
    ASSERT_EQ(IC_StartLive(hOld, 0), IC_SUCCESS);

    IC_CloseLibrary();
    IC_CloseLibrary();
    EXPECT_EQ(camera.readRegister(ARV_FAKE_CAMERA_REGISTER_ACQUISITION), 0u) << "acquisition left running";
    EXPECT_EQ(IC_StopLive(hOld), IC_ERROR) << "a handle from before the close";

    ASSERT_EQ(IC_InitLibrary(nullptr), IC_SUCCESS);
    HGRABBER hNew = IC_CreateGrabber();
    ASSERT_NE(hNew, nullptr);
    EXPECT_NE(hNew, hOld) << "handles are never given out twice";
    EXPECT_EQ(IC_OpenDevByUniqueName(hNew, camera.name().c_str()), IC_SUCCESS) << "the device was released";
    IC_CloseLibrary();
}
