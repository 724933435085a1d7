// SPDX-License-Identifier: LGPL-2.1-or-later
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

class LibraryWithCameraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_camera.isRunning())
            FAIL() << m_camera.why();
        ASSERT_EQ(IC_InitLibrary(nullptr), IC_SUCCESS);
        m_hGrabber = IC_CreateGrabber();
        ASSERT_EQ(IC_OpenDevByUniqueName(m_hGrabber, m_camera.name().c_str()), IC_SUCCESS);
    }

    void TearDown() override { IC_CloseLibrary(); }

    FakeCamera m_camera {"127.0.0.15", "VXLIB15"};
    HGRABBER m_hGrabber = nullptr;
};

// Catches an init that fails or resets the library when called again without a close, as
// the module does each time its last camera went and a new one is created.
TEST_F(LibraryWithCameraTest, InitAgainWithoutCloseKeepsGrabbersAndDevices)
{
    EXPECT_EQ(IC_InitLibrary(nullptr), IC_SUCCESS);
    EXPECT_EQ(IC_StartLive(m_hGrabber, 0), IC_SUCCESS);
    EXPECT_EQ(IC_StopLive(m_hGrabber), IC_SUCCESS);
}

// Catches a close that leaves devices controlled or handles alive, and an init that cannot
// follow a close.
TEST_F(LibraryWithCameraTest, CloseReleasesDevicesAndHandlesAndInitWorksAgain)
{
    const HGRABBER hOld = m_hGrabber;
    ASSERT_EQ(IC_StartLive(hOld, 0), IC_SUCCESS);

    IC_CloseLibrary();
    IC_CloseLibrary();
    EXPECT_EQ(m_camera.readRegister(ARV_FAKE_CAMERA_REGISTER_ACQUISITION), 0u) << "acquisition left running";
    EXPECT_EQ(IC_StopLive(hOld), IC_ERROR) << "a handle from before the close";

    ASSERT_EQ(IC_InitLibrary(nullptr), IC_SUCCESS);
    HGRABBER hNew = IC_CreateGrabber();
    ASSERT_NE(hNew, nullptr);
    EXPECT_NE(hNew, hOld) << "handles are never given out twice";
    EXPECT_EQ(IC_OpenDevByUniqueName(hNew, m_camera.name().c_str()), IC_SUCCESS) << "the device was released";
}
