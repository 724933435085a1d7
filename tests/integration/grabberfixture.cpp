// GrabberTest: a fixture with the library initialised, one fake camera and one grabber on it.
#include "grabberfixture.h"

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
