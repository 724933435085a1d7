// SPDX-License-Identifier: LGPL-2.1-or-later
// The entry points and the registry: library initialisation, the flag, creation and deletion.
#include "modulefixture.h"

#include <climits>

namespace {

class Registry : public ModuleFixture {};

// Catches a second initialisation while the library is ready, or one with a licence text.
TEST_F(Registry, FirstCreateInitialisesTheLibraryOnceWithANullPointer)
{
    ASSERT_NE(Create(), nullptr);
    ASSERT_NE(Create(), nullptr);
    EXPECT_THAT(Grabber().calls(), ElementsAre("IC_InitLibrary(null)"));
    EXPECT_TRUE(g_bSdkReady);
}

class RegistryInitAnswer : public Registry, public ::testing::WithParamInterface<int32_t> {};

// Catches an answer other than 1 taken for success, and a failure that sticks.
TEST_P(RegistryInitAnswer, FailedInitialisationGivesNullAndIsRetried)
{
    Grabber().answerOnce("IC_InitLibrary", GetParam());
    EXPECT_EQ(Create(), nullptr);
    EXPECT_FALSE(g_bSdkReady);
    EXPECT_TRUE(g_lstCameras.isEmpty());
    EXPECT_THAT(m_log.texts(), IsEmpty());
    ASSERT_NE(Create(), nullptr);
    EXPECT_THAT(Grabber().calls(), ElementsAre("IC_InitLibrary(null)", "IC_InitLibrary(null)"));
    EXPECT_TRUE(g_bSdkReady);
}

INSTANTIATE_TEST_SUITE_P(Answers, RegistryInitAnswer, ::testing::Values(0, 2, -1),
    [](const ::testing::TestParamInfo<int32_t>& p) {
        return p.param < 0 ? "Minus" + std::to_string(-p.param) : std::to_string(p.param);
    });

// Catches a flag cleared while cameras remain, or kept after the last one went.
TEST_F(Registry, FlagClearsWhenTheLastCameraGoesAndTheNextCreateInitialisesAgain)
{
    CCameraGige* pA = Create();
    CCameraGige* pB = Create();
    Forget(pA);
    Camera_Delete(pA);
    EXPECT_TRUE(g_bSdkReady);
    Forget(pB);
    Camera_Delete(pB);
    EXPECT_FALSE(g_bSdkReady);
    ASSERT_NE(Create(), nullptr);
    EXPECT_THAT(Grabber().calls(), ElementsAre("IC_InitLibrary(null)", "IC_InitLibrary(null)"));
}

// Catches a null delete that skips the emptiness test, or one that clears a busy registry.
TEST_F(Registry, NullDeleteClearsTheFlagOnlyOnAnEmptyRegistry)
{
    g_bSdkReady = true;
    Camera_Delete(nullptr);
    EXPECT_FALSE(g_bSdkReady);

    ASSERT_NE(Create(), nullptr);
    Camera_Delete(nullptr);
    EXPECT_TRUE(g_bSdkReady);
    EXPECT_FALSE(g_lstCameras.isEmpty());
}

// Catches a create that reads through a missing record instead of refusing it.
TEST_F(Registry, CreateWithoutRecordGivesNullAndTouchesNothing)
{
    EXPECT_EQ(Camera_Create(nullptr, &m_observer), nullptr);
    EXPECT_THAT(Grabber().calls(), IsEmpty());
    EXPECT_TRUE(g_lstCameras.isEmpty());
    EXPECT_FALSE(g_bSdkReady);
    EXPECT_THAT(m_log.texts(), ElementsAre("Camera_Create: no parameter record, no camera made"));
}

// Catches a second destruction of a deleted camera, or the destruction of a foreign object.
TEST_F(Registry, DeleteDestroysOnlyRegisteredCamerasAndEachOnce)
{
    CCameraGige* pCamera = Create();
    Forget(pCamera);
    Camera_Delete(pCamera);
    Camera_Delete(pCamera);
    EXPECT_THAT(m_log.texts(), ElementsAre("~CCameraGige"));

    auto* pForeign = new CCameraGige(&m_param, &m_observer);
    Camera_Delete(pForeign);
    EXPECT_THAT(m_log.texts(), ElementsAre("~CCameraGige"));
    delete pForeign;
}

// Catches a constructor that leaves an own field at another value, or refuses a null observer.
TEST_F(Registry, NewCameraHasItsInitialStateAndANullObserverIsAllowed)
{
    CCameraGige* pCamera = Create();
    EXPECT_EQ(pCamera->m_pObserver, &m_observer);
    EXPECT_EQ(pCamera->m_pContext, &m_observer);
    EXPECT_EQ(pCamera->m_hGrabber.load(), nullptr);
    EXPECT_EQ(pCamera->m_nExposureMin, 0);
    EXPECT_EQ(pCamera->m_nExposureMax, 0);
    EXPECT_EQ(pCamera->m_nLastExposure, INT_MAX);
    EXPECT_EQ(pCamera->m_nLastGain, INT_MAX);
    EXPECT_FALSE(pCamera->m_bOpened);
    EXPECT_FALSE(pCamera->m_bRunning);
    EXPECT_EQ(pCamera->m_nBitsPerPixel.load(), 8);

    CCameraGige* pBlind = Create(nullptr);
    ASSERT_NE(pBlind, nullptr);
    EXPECT_EQ(pBlind->m_pObserver, nullptr);
    Forget(pBlind);
    Camera_Delete(pBlind);
    EXPECT_FALSE(g_lstCameras.isEmpty()); // the first camera is still there
}

// Catches a create that logs, and a destructor line without file, line and function.
TEST_F(Registry, OnlyDeletionLogsAndItsLineCarriesTheSourceContext)
{
    CCameraGige* pCamera = Create();
    EXPECT_THAT(m_log.texts(), IsEmpty());
    Forget(pCamera);
    Camera_Delete(pCamera);
    const std::vector<LogCapture::Line> lstLines = m_log.lines();
    ASSERT_EQ(lstLines.size(), 1u);
    EXPECT_EQ(lstLines[0].eType, QtDebugMsg);
    EXPECT_EQ(lstLines[0].strText, "~CCameraGige");
    EXPECT_THAT(lstLines[0].strFile, ::testing::EndsWith("vxcamgige.cpp"));
    EXPECT_GT(lstLines[0].nLine, 0);
    EXPECT_THAT(lstLines[0].strFunction, ::testing::HasSubstr("CCameraGige"));
}

// Catches reserved operations that act.
TEST_F(Registry, ReservedOperationsChangeNothingAndCallNothing)
{
    CCameraGige* pCamera = CreateOpen();
    pCamera->IReservedA();
    pCamera->IReservedB();
    EXPECT_THAT(Grabber().calls(), IsEmpty());
    EXPECT_TRUE(pCamera->m_bOpened);
    EXPECT_FALSE(pCamera->m_bRunning);
}

} // namespace
