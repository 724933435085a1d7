// SPDX-License-Identifier: LGPL-2.1-or-later
// GrabberTest: a fixture with the library initialised, one fake camera and one grabber on it; and that set-up for fixtures of their own.
#include "grabberfixture.h"

#include "loopbackaddress.h"

#include <string>

void startCameraAndGrabber(const char* szAddress, const char* szSerial, uint32_t nWidth, uint32_t nHeight,
                           std::unique_ptr<FakeCamera>& pCamera, HGRABBER& hGrabber)
{
    pCamera = std::make_unique<FakeCamera>(szAddress, szSerial);
    ASSERT_TRUE(pCamera->isRunning()) << pCamera->why();
    pCamera->writeRegister(ARV_FAKE_CAMERA_REGISTER_WIDTH, nWidth);
    pCamera->writeRegister(ARV_FAKE_CAMERA_REGISTER_HEIGHT, nHeight);
    ASSERT_EQ(IC_InitLibrary(nullptr), IC_SUCCESS);
    hGrabber = IC_CreateGrabber();
    ASSERT_NE(hGrabber, nullptr);
}

void startCameraProcess(const char* szAddress, const char* szSerial, std::unique_ptr<FakeCameraProcess>& pCamera)
{
    std::string strWhy;
    ASSERT_TRUE(ensureLoopbackAddress(szAddress, strWhy)) << strWhy;
    ASSERT_EQ(IC_InitLibrary(nullptr), IC_SUCCESS);
    pCamera = std::make_unique<FakeCameraProcess>(szAddress, szSerial);
    ASSERT_TRUE(pCamera->isReady()) << pCamera->why();
}

void GrabberTest::SetUp()
{
    m_pCamera = std::make_unique<FakeCamera>(kAddress, kSerial);
    if (!m_pCamera->isRunning())
        GTEST_SKIP() << m_pCamera->why();
    ASSERT_EQ(IC_InitLibrary(nullptr), IC_SUCCESS);
    m_hGrabber = IC_CreateGrabber();
    ASSERT_NE(m_hGrabber, nullptr);
}

void GrabberTest::TearDown()
{
    // Closing the library closes every device still open, as a host that exits would.
    IC_CloseLibrary();
    m_pCamera.reset();
}

void GrabberTest::openCamera()
{
    ASSERT_EQ(IC_OpenDevByUniqueName(m_hGrabber, m_pCamera->name().c_str()), IC_SUCCESS);
    ASSERT_EQ(m_recorder.attach(m_hGrabber), IC_SUCCESS);
}
