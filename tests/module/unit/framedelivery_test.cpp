// SPDX-License-Identifier: LGPL-2.1-or-later
// Frame delivery and device loss, with the callbacks fired on the double's own thread.
#include "modulefixture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <ostream>
#include <stdexcept>
#include <thread>

namespace {

void WaitFor(std::future<void> done)
{
    ASSERT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "callback never returned";
}

class FrameDelivery : public ModuleFixture {
protected:
    void SetUp() override
    {
        ModuleFixture::SetUp();
        Grabber().setImageDescription(RecordingGrabber::ImageDescription{640, 480, 24, 1});
        m_pCamera = CreateRunning(TriggerMode_FreeRun);
    }

    void Fire(uint32_t nFrameNumber) { WaitFor(Grabber().fireFrame(Grabber().grabber(1), m_pixels, nFrameNumber)); }

    CCameraGige* m_pCamera = nullptr;
    uint8_t m_pixels[16] = {};
};

// Catches a frame with no user data that is logged or delivered.
TEST_F(FrameDelivery, FrameWithoutUserDataIsIgnoredSilently)
{
    WaitFor(Grabber().fireFrameAs(Grabber().grabber(1), m_pixels, 3, nullptr));
    EXPECT_THAT(m_log.texts(), IsEmpty());
    EXPECT_THAT(m_observer.frames(), IsEmpty());
    EXPECT_EQ(m_pCamera->m_pFrameData.load(), nullptr);
    EXPECT_EQ(m_pCamera->m_nFrameNumber.load(), 0u);
    EXPECT_FALSE(m_pCamera->IsBusy());
}

// Catches a frame for an old grabber (after close) that reaches the observer or the fields.
TEST_F(FrameDelivery, FrameForAnotherGrabberIsLoggedAndDropped)
{
    m_pCamera->ICloseCamera();
    m_log.clear();
    Fire(3);
    EXPECT_THAT(m_log.texts(), ElementsAre(::testing::MatchesRegex("Gige image get: [0-9]+")));
    EXPECT_THAT(m_observer.frames(), IsEmpty());
    EXPECT_EQ(m_pCamera->m_pFrameData.load(), nullptr);
    EXPECT_FALSE(m_pCamera->IsBusy());
}

// Catches a delivery to a missing observer.
TEST_F(FrameDelivery, CameraWithoutObserverOnlyLogsItsFrames)
{
    CCameraGige* pBlind = Create(nullptr);
    ASSERT_EQ(pBlind->IOpenCamera(), 1);
    m_log.clear();
    Grabber().clearCalls();
    WaitFor(Grabber().fireFrame(Grabber().grabber(2), m_pixels, 3));
    EXPECT_THAT(m_log.texts(), ElementsAre(::testing::MatchesRegex("Gige image get: [0-9]+")));
    EXPECT_THAT(Grabber().calls(), IsEmpty());
    EXPECT_EQ(pBlind->m_pFrameData.load(), nullptr);
}

// Catches an observer that finds stale fields or a lowered flag inside its call, or a flag
// left raised after it.
TEST_F(FrameDelivery, ObserverSeesTheFrameAndTheRaisedFlagInsideItsCall)
{
    Fire(41);
    Fire(42);
    const std::vector<FrameSeen> lstSeen = m_observer.frames();
    ASSERT_EQ(lstSeen.size(), 2u);
    EXPECT_EQ(lstSeen[1].nFrameNumber, 42u);
    EXPECT_EQ(lstSeen[1].pFrameData, m_pixels);
    EXPECT_TRUE(lstSeen[0].bBusy);
    EXPECT_TRUE(lstSeen[1].bBusy);
    EXPECT_FALSE(m_pCamera->IsBusy());
    EXPECT_EQ(m_pCamera->m_nFrameNumber.load(), 42u);
    EXPECT_EQ(m_pCamera->m_pFrameData.load(), m_pixels);
}

// Catches geometry that is not requested on the first frame, or requested again once complete.
TEST_F(FrameDelivery, FirstFrameFetchesTheGeometryAndLaterFramesDoNot)
{
    Fire(1);
    const std::vector<FrameSeen> lstSeen = m_observer.frames();
    ASSERT_EQ(lstSeen.size(), 1u);
    EXPECT_EQ(lstSeen[0].nWidth, 640);
    EXPECT_EQ(lstSeen[0].nHeight, 480);
    EXPECT_EQ(lstSeen[0].nBitsPerPixel, 24);
    Fire(2);
    EXPECT_THAT(Grabber().callsOf("IC_GetImageDescription"), ElementsAre("IC_GetImageDescription(g1)"));
    EXPECT_EQ(m_observer.frames().size(), 2u);
}

// Catches geometry kept from before a reopen: after RGB24 and a reopen in GRAY8 the host
// would be told 24 bits per pixel for an 8-bit buffer and read three times past its end.
TEST_F(FrameDelivery, ReopenInAnotherFormatFetchesTheGeometryOfTheNewFrames)
{
    m_param.nImageFormat = VxImageFormat_RGB24;
    m_pCamera->ICloseCamera();
    ASSERT_EQ(m_pCamera->IOpenCamera(), 1);
    WaitFor(Grabber().fireFrame(Grabber().grabber(2), m_pixels, 1));
    m_pCamera->ICloseCamera();
    m_param.nImageFormat = VxImageFormat_GRAY8;
    Grabber().setImageDescription(RecordingGrabber::ImageDescription{320, 240, 8, 0});
    ASSERT_EQ(m_pCamera->IOpenCamera(), 1);
    WaitFor(Grabber().fireFrame(Grabber().grabber(3), m_pixels, 1));
    WaitFor(Grabber().fireFrame(Grabber().grabber(3), m_pixels, 2));

    const std::vector<FrameSeen> lstSeen = m_observer.frames();
    ASSERT_EQ(lstSeen.size(), 3u);
    EXPECT_EQ(lstSeen[0].nBitsPerPixel, 24);
    for (size_t i = 1; i < lstSeen.size(); ++i) {
        EXPECT_EQ(lstSeen[i].nWidth, 320);
        EXPECT_EQ(lstSeen[i].nHeight, 240);
        EXPECT_EQ(lstSeen[i].nBitsPerPixel, 8);
    }
    EXPECT_THAT(Grabber().callsOf("IC_GetImageDescription"),
                ElementsAre("IC_GetImageDescription(g2)", "IC_GetImageDescription(g3)"));
}

// Catches geometry kept from the last run: the library describes each run by its first frame,
// and a camera whose region changed between the runs sends frames of another size.
TEST_F(FrameDelivery, EachStartFetchesTheGeometryOfItsFirstFrame)
{
    Fire(1);
    m_pCamera->IStopCamera();
    Grabber().setImageDescription(RecordingGrabber::ImageDescription{320, 240, 8, 0});
    ASSERT_EQ(m_pCamera->IStartCamera(), 1);
    Fire(1);
    Fire(2);
    const std::vector<FrameSeen> lstSeen = m_observer.frames();
    ASSERT_EQ(lstSeen.size(), 3u);
    EXPECT_EQ(lstSeen[0].nWidth, 640);
    EXPECT_EQ(lstSeen[1].nWidth, 320);
    EXPECT_EQ(lstSeen[1].nHeight, 240);
    EXPECT_EQ(lstSeen[1].nBitsPerPixel, 8);
    EXPECT_EQ(lstSeen[2].nWidth, 320);
    EXPECT_THAT(Grabber().callsOf("IC_GetImageDescription"), ElementsAre("IC_GetImageDescription(g1)", "IC_GetImageDescription(g1)"));
}

// Catches a failed open that throws away geometry still describing the device's frames.
TEST_F(FrameDelivery, FailedReopenKeepsTheGeometry)
{
    Fire(1);
    m_pCamera->ICloseCamera();
    Grabber().answerOnce("IC_OpenDevByUniqueName", 0);
    ASSERT_EQ(m_pCamera->IOpenCamera(), 0);
    EXPECT_EQ(m_pCamera->m_nWidth.load(), 640);
    EXPECT_EQ(m_pCamera->m_nHeight.load(), 480);
    EXPECT_EQ(m_pCamera->m_nBitsPerPixel.load(), 24);
}

// Catches a failed geometry request that is not repeated, or a frame withheld because of it.
TEST_F(FrameDelivery, FailedGeometryRequestIsRepeatedAndTheFrameStillDelivered)
{
    Grabber().setImageDescription(std::nullopt);
    Fire(1);
    Fire(2);
    EXPECT_THAT(Grabber().callsOf("IC_GetImageDescription"),
                ElementsAre("IC_GetImageDescription(g1)", "IC_GetImageDescription(g1)"));
    EXPECT_EQ(m_observer.frames().size(), 2u);
    EXPECT_EQ(m_pCamera->m_nWidth.load(), 0);
}

// Catches an image size recomputed from the delivered geometry.
TEST_F(FrameDelivery, ImageSizeStaysAsConstructedAfterManyFrames)
{
    for (uint32_t n = 1; n <= 100; ++n)
        Fire(n);
    EXPECT_EQ(m_observer.frames().size(), 100u);
    EXPECT_EQ(m_pCamera->m_nImageSize, 0);
}

// Catches a frame line without its source context, or written only for delivered frames.
TEST_F(FrameDelivery, EveryFrameLineCarriesTheSourceContext)
{
    Fire(1);
    const std::vector<LogCapture::Line> lstLines = m_log.lines();
    ASSERT_EQ(lstLines.size(), 1u);
    EXPECT_EQ(lstLines[0].eType, QtDebugMsg);
    EXPECT_THAT(lstLines[0].strFile, ::testing::EndsWith("cameragige.cpp"));
    EXPECT_GT(lstLines[0].nLine, 0);
    EXPECT_THAT(lstLines[0].strFunction, ::testing::HasSubstr("FrameReadyCallback"));
}

struct ThrowCase {
    const char* szName;
    std::function<void()> throwIt;
};

void PrintTo(const ThrowCase& c, std::ostream* pOut) { *pOut << c.szName; }

class ThrowingObserver : public FrameDelivery, public ::testing::WithParamInterface<ThrowCase> {
protected:
    static constexpr const char* kWarning = "OnCameraFrame of cam Aravis-Fake-GV01 threw";

    void SetUp() override
    {
        FrameDelivery::SetUp();
        m_observer.setOnFrame([](ICameraObject*) { GetParam().throwIt(); });
    }

    // The callback's future carries anything that escaped the module.
    void FireAndExpectNothingEscapes(uint32_t nFrameNumber)
    {
        std::future<void> done = Grabber().fireFrame(Grabber().grabber(1), m_pixels, nFrameNumber);
        WaitFor(std::move(done));
    }

    void WaitFor(std::future<void> done)
    {
        ASSERT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        EXPECT_NO_THROW(done.get()) << "the observer's exception crossed into the library's thread";
    }

    size_t Warnings() const { return m_log.textsStartingWith(kWarning).size(); }
};

// Catches an observer's exception that escapes into the library's C thread (a process abort
// on a real camera), leaves the busy flag raised so that a stop waits for ever, stops the
// delivery of later frames, or floods the log with one warning per frame.
TEST_P(ThrowingObserver, DeliveryGoesOnWithTheFlagLoweredAndOneWarningPerRun)
{
    for (uint32_t n = 1; n <= 3; ++n) {
        FireAndExpectNothingEscapes(n);
        if (m_pCamera->IsBusy()) {
            m_pCamera->SetBusy(false); // else the stop at the end of the test would wait for ever
            FAIL() << "the busy flag stayed raised after frame " << n;
        }
    }
    EXPECT_EQ(m_observer.frames().size(), 3u);
    EXPECT_EQ(m_pCamera->m_nFrameNumber.load(), 3u);
    const std::vector<LogCapture::Line> lstLines = m_log.lines();
    const auto itWarning = std::find_if(lstLines.begin(), lstLines.end(),
                                        [](const LogCapture::Line& line) { return line.eType == QtWarningMsg; });
    ASSERT_NE(itWarning, lstLines.end());
    EXPECT_THAT(itWarning->strText, ::testing::StartsWith(kWarning));
    EXPECT_EQ(Warnings(), 1u);

    m_pCamera->IStopCamera();
    EXPECT_FALSE(m_pCamera->m_bRunning);
    ASSERT_EQ(m_pCamera->IStartCamera(), 1);
    FireAndExpectNothingEscapes(4);
    FireAndExpectNothingEscapes(5);
    EXPECT_EQ(Warnings(), 2u) << "a new run warns once again";
}

// Catches a warning that is kept for the whole module instead of each camera.
TEST_P(ThrowingObserver, EachCameraWarnsForItself)
{
    CCameraGige* pSecond = Create();
    ASSERT_EQ(pSecond->IOpenCamera(), 1);
    pSecond->m_nTriggerMode = TriggerMode_FreeRun;
    ASSERT_EQ(pSecond->IStartCamera(), 1);
    FireAndExpectNothingEscapes(1);
    WaitFor(Grabber().fireFrame(Grabber().grabber(2), m_pixels, 1));
    WaitFor(Grabber().fireFrame(Grabber().grabber(2), m_pixels, 2));
    EXPECT_EQ(Warnings(), 2u);
    for (CCameraGige* pCamera : {m_pCamera, pSecond}) {
        if (pCamera->IsBusy()) {
            pCamera->SetBusy(false);
            ADD_FAILURE() << "the busy flag stayed raised";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Thrown, ThrowingObserver,
    ::testing::Values(ThrowCase{"StandardException", [] { throw std::runtime_error("%s%n host fault"); }},
                      ThrowCase{"AnythingElse", [] { throw 42; }}),
    [](const ::testing::TestParamInfo<ThrowCase>& p) { return std::string(p.param.szName); });

struct DeleteCase {
    const char* szName;
    bool bCloseFirst;
    std::vector<std::string> lstLines; // after the frame's own line
};

void PrintTo(const DeleteCase& c, std::ostream* pOut) { *pOut << c.szName; }

class DeleteFromObserver : public FrameDelivery, public ::testing::WithParamInterface<DeleteCase> {};

// Catches a Camera_Delete inside OnCameraFrame that frees the camera while the frame path
// still has to lower its flag in it (a write into freed memory), one that never frees it
// (a leak), and one that leaves the device open until the observer returns, so that an open
// of it from another thread meanwhile finds it held.
TEST_P(DeleteFromObserver, CameraIsFreedOnlyAfterTheObserverReturnedAndItsDeviceIsClosed)
{
    const DeleteCase& c = GetParam();
    m_observer.setOnFrame([&](ICameraObject* pSeen) {
        if (c.bCloseFirst)
            pSeen->ICloseCamera();
        Camera_Delete(pSeen);
        qDebug("observer returns");
    });
    Forget(m_pCamera);
    Fire(1);
    EXPECT_TRUE(g_lstCameras.isEmpty());
    EXPECT_FALSE(g_bSdkReady) << "the registry emptied by the deletion";
    EXPECT_THAT(Grabber().calls(), ::testing::Contains("IC_CloseVideoCaptureDevice(g1)"));
    std::vector<std::string> lstTexts = m_log.texts();
    ASSERT_FALSE(lstTexts.empty());
    lstTexts.erase(lstTexts.begin());
    EXPECT_EQ(lstTexts, c.lstLines);

    CCameraGige* pNext = Create();
    EXPECT_EQ(pNext->IOpenCamera(), 1);
}

INSTANTIATE_TEST_SUITE_P(Ways, DeleteFromObserver,
    ::testing::Values(DeleteCase{"DeleteOnly", false, {"ICloseCamera", "observer returns", "~CCameraGige"}},
                      DeleteCase{"CloseThenDelete", true, {"ICloseCamera", "observer returns", "~CCameraGige"}}),
    [](const ::testing::TestParamInfo<DeleteCase>& p) { return std::string(p.param.szName); });

// Polls for the line: the deleting thread gives no other sign that it has got that far.
bool WaitForLine(const LogCapture& log, const std::string& strText)
{
    for (int i = 0; i < 2000; ++i) {
        const std::vector<std::string> lstTexts = log.texts();
        if (std::find(lstTexts.begin(), lstTexts.end(), strText) != lstTexts.end())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Catches a deletion on another thread that frees a camera closed from inside its own
// delivery while that delivery still runs: the frame path then writes into freed memory.
TEST_F(FrameDelivery, DeleteOfACameraClosedInsideItsDeliveryWaitsForThatDelivery)
{
    std::promise<void> closed;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> bObserverReturned {false};
    m_observer.setOnFrame([&](ICameraObject* pSeen) {
        pSeen->ICloseCamera();
        closed.set_value();
        released.wait();
        bObserverReturned = true;
    });
    std::future<void> delivered = Grabber().fireFrame(Grabber().grabber(1), m_pixels, 1);
    closed.get_future().wait();

    Forget(m_pCamera);
    std::atomic<bool> bObserverReturnedWhenDeleted {false};
    std::thread host([&] {
        Camera_Delete(m_pCamera);
        bObserverReturnedWhenDeleted = bObserverReturned.load();
    });
    const bool bDeleting = WaitForLine(m_log, "~CCameraGige");
    release.set_value();
    host.join();
    WaitFor(std::move(delivered));
    ASSERT_TRUE(bDeleting) << "the deletion never began";
    EXPECT_TRUE(bObserverReturnedWhenDeleted.load());
}

class DeviceLoss : public FrameDelivery {};

// Catches a warning for a loss report without user data or for another grabber.
TEST_F(DeviceLoss, ReportsWithoutUserDataOrForAnotherGrabberGiveNoWarning)
{
    WaitFor(Grabber().fireDeviceLostAs(Grabber().grabber(1), nullptr));
    WaitFor(Grabber().fireDeviceLostAs(nullptr, m_pCamera));
    EXPECT_THAT(m_log.texts(), IsEmpty());
}

// Catches a loss that changes the acquisition state, calls the observer or the library, or
// words its warning differently.
TEST_F(DeviceLoss, OwnLossGivesExactlyOneWarningAndChangesNothing)
{
    m_param.strCameraName = QStringLiteral("%s-cam");
    Grabber().clearCalls();
    WaitFor(Grabber().fireDeviceLost(Grabber().grabber(1)));
    const std::vector<LogCapture::Line> lstLines = m_log.lines();
    ASSERT_EQ(lstLines.size(), 1u);
    EXPECT_EQ(lstLines[0].eType, QtWarningMsg);
    EXPECT_EQ(lstLines[0].strText, "*****************************cam %s-cam lost : ");
    EXPECT_TRUE(m_pCamera->m_bOpened);
    EXPECT_TRUE(m_pCamera->m_bRunning);
    EXPECT_EQ(m_pCamera->m_nActiveTriggerMode, TriggerMode_FreeRun);
    EXPECT_EQ(m_pCamera->m_hGrabber.load(), Grabber().grabber(1));
    EXPECT_THAT(m_observer.frames(), IsEmpty());
    EXPECT_THAT(Grabber().calls(), IsEmpty());
}

} // namespace
