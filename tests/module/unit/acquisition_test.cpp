// SPDX-License-Identifier: LGPL-2.1-or-later
// Acquisition control: start, stop and snap, and stops that meet a delivery in progress.
#include "modulefixture.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

const std::vector<std::string> kStartCalls = {"IC_EnableTrigger(g1, 1)", "IC_SetContinuousMode(g1, 0)", "IC_StartLive(g1, 0)"};

std::vector<std::string> StartCallsThen(std::vector<std::string> lstMore)
{
    std::vector<std::string> lstCalls = kStartCalls;
    lstCalls.insert(lstCalls.end(), lstMore.begin(), lstMore.end());
    return lstCalls;
}

// Bounds only the wait for work that must finish; a hang fails instead of blocking the run.
bool Finishes(std::future<void>& done)
{
    return done.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
}

// A delivery whose observer is held inside OnCameraFrame, on the double's callback thread,
// until the test releases it.
class HeldDelivery {
public:
    HeldDelivery(RecordingObserver& observer, HGRABBER hGrabber)
    {
        m_released = m_release.get_future().share();
        observer.setOnFrame([this](ICameraObject*) {
            m_entered.set_value();
            m_released.wait();
            m_bReturned = true;
        });
        m_delivered = RecordingGrabber::instance().fireFrame(hGrabber, m_pixels, 1);
        m_entered.get_future().wait();
    }
    // A failed assertion must not leave the callback thread held for ever.
    ~HeldDelivery()
    {
        if (!m_bReleased)
            release();
        Finishes(m_delivered);
    }
    HeldDelivery(const HeldDelivery&) = delete;
    HeldDelivery& operator=(const HeldDelivery&) = delete;
    void release()
    {
        m_bReleased = true;
        m_release.set_value();
    }
    bool observerReturned() const { return m_bReturned.load(); }
    bool finishes() { return Finishes(m_delivered); }

private:
    uint8_t m_pixels[4] = {};
    std::promise<void> m_entered;
    std::promise<void> m_release;
    std::shared_future<void> m_released;
    std::atomic<bool> m_bReturned{false};
    bool m_bReleased = false;
    std::future<void> m_delivered;
};

class Acquisition : public ModuleFixture {};

// Catches a start that acts on a camera whose device is not open.
TEST_F(Acquisition, StartIsRefusedBeforeOpenAndAfterClose)
{
    CCameraGige* pCamera = Create();
    pCamera->m_nFrameNumber.store(9);
    Grabber().clearCalls();
    EXPECT_EQ(pCamera->IStartCamera(), 0);
    ASSERT_EQ(pCamera->IOpenCamera(), 1);
    pCamera->ICloseCamera();
    Grabber().clearCalls();
    m_log.clear();
    pCamera->m_nTriggerMode = TriggerMode_FreeRunLimited;
    EXPECT_EQ(pCamera->IStartCamera(), 0);
    EXPECT_THAT(Grabber().calls(), IsEmpty());
    EXPECT_THAT(m_log.texts(), IsEmpty());
    EXPECT_FALSE(pCamera->m_bRunning);
    EXPECT_EQ(pCamera->m_nActiveTriggerMode, 0);
    EXPECT_EQ(pCamera->m_nStartCount, 0);
    EXPECT_EQ(pCamera->m_nFrameNumber.load(), 9u);
}

struct StartCase {
    const char* szName;
    int32_t nRunningMode; // mode of a run already in progress; -1 for a stopped camera
    int32_t nRequestedMode;
    std::vector<std::string> lstCalls;
};

class StartTable : public Acquisition, public ::testing::WithParamInterface<StartCase> {};

// Catches a wrong mode call: missing, doubled, or skipped on a free-running restart, whose first
// call has just enabled the trigger again and would stop the frames.
TEST_P(StartTable, StartMakesTheCallsOfItsRequestedAndActiveMode)
{
    const StartCase& c = GetParam();
    CCameraGige* pCamera = c.nRunningMode < 0 ? CreateOpen() : CreateRunning(c.nRunningMode);
    const int32_t nStartsBefore = pCamera->m_nStartCount;
    pCamera->m_nTriggerMode = c.nRequestedMode;
    EXPECT_EQ(pCamera->IStartCamera(), 1);
    EXPECT_EQ(Grabber().calls(), c.lstCalls);
    EXPECT_TRUE(pCamera->m_bRunning);
    EXPECT_EQ(pCamera->m_nActiveTriggerMode, c.nRequestedMode);
    EXPECT_EQ(pCamera->m_nStartCount, nStartsBefore + 1);
    EXPECT_THAT(m_log.texts(), ElementsAre("start camera success"));
}

INSTANTIATE_TEST_SUITE_P(Modes, StartTable,
    ::testing::Values(
        StartCase{"FirstStartMode1EnablesTheTrigger", -1, 1, StartCallsThen({"IC_EnableTrigger(g1, 1)"})},
        StartCase{"FirstStartMode2DisablesTheTrigger", -1, 2, StartCallsThen({"IC_EnableTrigger(g1, 0)"})},
        StartCase{"FirstStartMode3DisablesTheTrigger", -1, 3, StartCallsThen({"IC_EnableTrigger(g1, 0)"})},
        StartCase{"RestartInMode1MakesNoModeCall", 1, 1, kStartCalls},
        StartCase{"RestartInMode2DisablesTheTriggerAgain", 2, 2, StartCallsThen({"IC_EnableTrigger(g1, 0)"})},
        StartCase{"RestartInMode3DisablesTheTriggerAgain", 3, 3, StartCallsThen({"IC_EnableTrigger(g1, 0)"})},
        StartCase{"Mode1To2DisablesTheTrigger", 1, 2, StartCallsThen({"IC_EnableTrigger(g1, 0)"})},
        StartCase{"Mode2To1EnablesTheTrigger", 2, 1, StartCallsThen({"IC_EnableTrigger(g1, 1)"})},
        StartCase{"Mode2To3DisablesTheTrigger", 2, 3, StartCallsThen({"IC_EnableTrigger(g1, 0)"})},
        StartCase{"Mode0MakesNoModeCall", -1, 0, kStartCalls},
        StartCase{"Mode7MakesNoModeCall", -1, 7, kStartCalls}),
    [](const ::testing::TestParamInfo<StartCase>& p) { return std::string(p.param.szName); });

// Catches a stop that leaves the active mode behind, so the next start would skip its mode call.
TEST_F(Acquisition, StartAfterStopMakesTheModeCallAgainAndCountsBothStarts)
{
    CCameraGige* pCamera = CreateRunning(TriggerMode_Software);
    pCamera->IStopCamera();
    Grabber().clearCalls();
    EXPECT_EQ(pCamera->IStartCamera(), 1);
    EXPECT_EQ(Grabber().calls(), StartCallsThen({"IC_EnableTrigger(g1, 1)"}));
    EXPECT_EQ(pCamera->m_nStartCount, 2);
}

class FrameNumberReset : public Acquisition, public ::testing::WithParamInterface<std::pair<int32_t, uint32_t>> {};

// Catches a frame number reset in a mode that has no frame limit, or none in the one that has.
TEST_P(FrameNumberReset, OnlyAStartInMode3ResetsTheFrameNumber)
{
    CCameraGige* pCamera = CreateOpen();
    pCamera->m_nFrameNumber.store(9);
    pCamera->m_nTriggerMode = GetParam().first;
    ASSERT_EQ(pCamera->IStartCamera(), 1);
    EXPECT_EQ(pCamera->m_nFrameNumber.load(), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(Modes, FrameNumberReset,
    ::testing::Values(std::make_pair(1, 9u), std::make_pair(2, 9u), std::make_pair(3, 0u)),
    [](const ::testing::TestParamInfo<std::pair<int32_t, uint32_t>>& p) { return "Mode" + std::to_string(p.param.first); });

class Snap : public Acquisition {};

// Catches a snap that triggers or logs on a stopped camera or with snaps disabled.
TEST_F(Snap, RefusedSnapsMakeNoCallAndNoLine)
{
    CCameraGige* pCamera = CreateOpen();
    EXPECT_EQ(pCamera->ISnapCamera(VxTriggerDirection_Default), 0);
    pCamera->m_nTriggerMode = TriggerMode_Software;
    ASSERT_EQ(pCamera->IStartCamera(), 1);
    Grabber().clearCalls();
    m_log.clear();
    m_param.bSnapDisabled = true;
    EXPECT_EQ(pCamera->ISnapCamera(VxTriggerDirection_Default), 0);
    EXPECT_THAT(Grabber().calls(), IsEmpty());
    EXPECT_THAT(m_log.texts(), IsEmpty());
}

struct LimitCase {
    uint32_t nFrameNumber;
    int32_t nExpected;
};

class SnapLimit : public Acquisition, public ::testing::WithParamInterface<LimitCase> {};

// Catches a limit compared as signed, or a snap in mode 3 that fires a trigger.
TEST_P(SnapLimit, Mode3RefusesOnceTheFrameNumberReachesTheLimit)
{
    CCameraGige* pCamera = CreateRunning(TriggerMode_FreeRunLimited);
    pCamera->m_nFrameLimit = 5;
    pCamera->m_nFrameNumber.store(GetParam().nFrameNumber);
    EXPECT_EQ(pCamera->ISnapCamera(VxTriggerDirection_Default), GetParam().nExpected);
    EXPECT_THAT(Grabber().calls(), IsEmpty());
    EXPECT_THAT(m_log.texts(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Numbers, SnapLimit,
    ::testing::Values(LimitCase{0, 1}, LimitCase{4, 1}, LimitCase{5, 0}, LimitCase{6, 0}, LimitCase{0x80000000u, 0},
                      LimitCase{0xFFFFFFFFu, 0}),
    [](const ::testing::TestParamInfo<LimitCase>& p) { return "Frame" + std::to_string(p.param.nFrameNumber); });

// Catches a trigger fired before its line, more than one trigger, or a refused answer taken
// for a refused snap.
TEST_F(Snap, Mode1LogsThenTriggersOnceAndPermitsEvenWhenTheTriggerFails)
{
    CCameraGige* pCamera = CreateRunning(TriggerMode_Software);
    Grabber().answer("IC_SoftwareTrigger", 0);
    size_t nLinesAtTrigger = 0;
    Grabber().setCallHook([&](const std::string& strCall) {
        if (strCall == "IC_SoftwareTrigger(g1)")
            nLinesAtTrigger = m_log.texts().size();
    });
    EXPECT_EQ(pCamera->ISnapCamera(VxTriggerDirection_Default), 1);
    EXPECT_THAT(Grabber().calls(), ElementsAre("IC_SoftwareTrigger(g1)"));
    EXPECT_EQ(nLinesAtTrigger, 1u);
    EXPECT_THAT(m_log.texts(), ElementsAre(::testing::MatchesRegex("Gige snap image: [0-9]+")));
}

// Catches an ISnapDefault that bypasses the module's snap.
TEST_F(Snap, SnapDefaultFiresTheTriggerInMode1)
{
    CCameraGige* pCamera = CreateRunning(TriggerMode_Software);
    EXPECT_EQ(pCamera->ISnapDefault(), 1);
    EXPECT_THAT(Grabber().calls(), ElementsAre("IC_SoftwareTrigger(g1)"));
}

class SnapFreeRunning : public Acquisition, public ::testing::WithParamInterface<int32_t> {};

// Catches a trigger fired in a free-running mode.
TEST_P(SnapFreeRunning, PermittedSnapMakesNoCallAndNoLine)
{
    CCameraGige* pCamera = CreateRunning(GetParam());
    pCamera->m_nFrameLimit = 100;
    EXPECT_EQ(pCamera->ISnapCamera(VxTriggerDirection_Default), 1);
    EXPECT_THAT(Grabber().calls(), IsEmpty());
    EXPECT_THAT(m_log.texts(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Modes, SnapFreeRunning, ::testing::Values(2, 3, 0, 7),
    [](const ::testing::TestParamInfo<int32_t>& p) { return "Mode" + std::to_string(p.param); });

class Stop : public Acquisition {};

// Catches a stop of a stopped camera that calls the library or waits: with the flag raised,
// a waiting stop would never return.
TEST_F(Stop, StopOfAStoppedCameraMakesNoCallAndDoesNotWait)
{
    CCameraGige* pCamera = CreateOpen();
    pCamera->SetBusy(true);
    pCamera->IStopCamera();
    pCamera->SetBusy(false);
    EXPECT_THAT(Grabber().calls(), IsEmpty());
    EXPECT_FALSE(pCamera->m_bRunning);
    EXPECT_EQ(pCamera->m_nActiveTriggerMode, 0);
}

// Catches a stop that returns while the observer is still inside OnCameraFrame, or one that
// waits before it stops the stream.
TEST_F(Stop, StopWaitsForDeliveryInProgress)
{
    CCameraGige* pCamera = CreateRunning(TriggerMode_FreeRun);
    std::promise<void> stopLiveCalled;
    Grabber().setCallHook([&](const std::string& strCall) {
        if (strCall == "IC_StopLive(g1)")
            stopLiveCalled.set_value();
    });
    HeldDelivery delivery(m_observer, Grabber().grabber(1));

    std::atomic<bool> bStopReturned{false};
    std::atomic<bool> bObserverReturnedWhenStopReturned{false};
    std::thread host([&] {
        pCamera->IStopCamera();
        bObserverReturnedWhenStopReturned = delivery.observerReturned();
        bStopReturned = true;
    });
    stopLiveCalled.get_future().wait(); // made at once, while the observer is still held
    EXPECT_FALSE(bStopReturned.load());
    delivery.release();
    host.join();
    ASSERT_TRUE(delivery.finishes());
    EXPECT_TRUE(bObserverReturnedWhenStopReturned.load());
    EXPECT_FALSE(pCamera->m_bRunning);
    EXPECT_FALSE(pCamera->IsBusy());
}

class StopFromObserver : public Acquisition, public ::testing::WithParamInterface<bool> {};

// Catches a stop or close from inside OnCameraFrame that waits for its own delivery for ever.
TEST_P(StopFromObserver, StopOnTheDeliveringThreadDoesNotWaitForItsOwnDelivery)
{
    const bool bClose = GetParam();
    CCameraGige* pCamera = CreateRunning(TriggerMode_FreeRun);
    m_observer.setOnFrame([&](ICameraObject* pSeen) {
        if (bClose)
            pSeen->ICloseCamera();
        else
            pSeen->IStopCamera();
    });
    uint8_t pixels[4] = {};
    std::future<void> delivered = Grabber().fireFrame(Grabber().grabber(1), pixels, 1);
    ASSERT_TRUE(Finishes(delivered));
    EXPECT_FALSE(pCamera->m_bRunning);
    EXPECT_FALSE(pCamera->IsBusy());
    if (bClose) {
        EXPECT_THAT(Grabber().calls(), ::testing::Contains("IC_CloseVideoCaptureDevice(g1)"));
        EXPECT_EQ(pCamera->m_hGrabber.load(), nullptr);
    } else {
        EXPECT_THAT(Grabber().calls(), ::testing::Contains("IC_StopLive(g1)"));
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, StopFromObserver, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Close" : "Stop"; });

class DeleteOpenCamera : public Acquisition {};

// Catches a deletion that leaves an open or running device calling into freed memory.
TEST_F(DeleteOpenCamera, DeleteOfARunningCameraStopsAndClosesItFirst)
{
    CCameraGige* pCamera = CreateRunning(TriggerMode_FreeRun);
    Forget(pCamera);
    Camera_Delete(pCamera);
    EXPECT_THAT(Grabber().calls(), ElementsAre("IC_StopLive(g1)", "IC_StopLive(g1)", "IC_CloseVideoCaptureDevice(g1)"));
    EXPECT_THAT(m_log.texts(), ElementsAre("~CCameraGige", "ICloseCamera"));
}

TEST_F(DeleteOpenCamera, DeleteOfAnOpenCameraClosesTheDevice)
{
    CCameraGige* pCamera = CreateOpen();
    Forget(pCamera);
    Camera_Delete(pCamera);
    EXPECT_THAT(Grabber().calls(), ElementsAre("IC_StopLive(g1)", "IC_CloseVideoCaptureDevice(g1)"));
}

// Catches the close-on-delete acting on a camera the host closed properly.
TEST_F(DeleteOpenCamera, DeleteAfterCloseMakesNoCallAndNoExtraLine)
{
    CCameraGige* pCamera = CreateRunning(TriggerMode_FreeRun);
    pCamera->ICloseCamera();
    Grabber().clearCalls();
    m_log.clear();
    Forget(pCamera);
    Camera_Delete(pCamera);
    EXPECT_THAT(Grabber().calls(), IsEmpty());
    EXPECT_THAT(m_log.texts(), ElementsAre("~CCameraGige"));
}

// Catches a deletion that frees the camera during a delivery, or waits holding the registry's
// lock: another host thread creates a camera while the deletion waits.
TEST_F(DeleteOpenCamera, DeleteWaitsForTheDeliveryWithoutHoldingTheRegistry)
{
    CCameraGige* pCamera = CreateRunning(TriggerMode_FreeRun);
    std::promise<void> waitingStopCalled;
    std::atomic<int> nStopLive{0};
    Grabber().setCallHook([&](const std::string& strCall) {
        if (strCall == "IC_StopLive(g1)" && ++nStopLive == 2)
            waitingStopCalled.set_value(); // the second one comes from the stop that waits
    });
    HeldDelivery delivery(m_observer, Grabber().grabber(1));

    Forget(pCamera);
    std::atomic<bool> bObserverReturnedWhenDeleted{false};
    std::thread host([&] {
        Camera_Delete(pCamera);
        bObserverReturnedWhenDeleted = delivery.observerReturned();
    });
    waitingStopCalled.get_future().wait();
    EXPECT_NE(Create(), nullptr); // would block for ever if the deletion held the lock
    delivery.release();
    host.join();
    ASSERT_TRUE(delivery.finishes());
    EXPECT_TRUE(bObserverReturnedWhenDeleted.load());
}

} // namespace
