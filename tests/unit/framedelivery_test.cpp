// Frame delivery and device loss, with the callbacks fired on the double's own thread.
#include "modulefixture.h"

#include <chrono>
#include <future>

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
    EXPECT_THAT(m_observer.seen(), IsEmpty());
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
    EXPECT_THAT(m_observer.seen(), IsEmpty());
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
    const std::vector<FrameSeen> lstSeen = m_observer.seen();
    ASSERT_EQ(lstSeen.size(), 2u);
    EXPECT_EQ(lstSeen[1].nFrameNumber, 42u);
    EXPECT_EQ(lstSeen[1].pFrameData, m_pixels);
    EXPECT_TRUE(lstSeen[0].bBusy);
    EXPECT_TRUE(lstSeen[1].bBusy);
    EXPECT_FALSE(m_pCamera->IsBusy());
    EXPECT_EQ(m_pCamera->m_nFrameNumber.load(), 42u);
    EXPECT_EQ(m_pCamera->m_pFrameData.load(), m_pixels);
}

// Catches geometry that is not requested on the first frame, requested again once complete,
// or that keeps the constructor's bits per pixel.
TEST_F(FrameDelivery, FirstFrameFetchesTheGeometryAndLaterFramesDoNot)
{
    EXPECT_EQ(m_pCamera->m_nBitsPerPixel.load(), 8);
    Fire(1);
    const std::vector<FrameSeen> lstSeen = m_observer.seen();
    ASSERT_EQ(lstSeen.size(), 1u);
    EXPECT_EQ(lstSeen[0].nWidth, 640);
    EXPECT_EQ(lstSeen[0].nHeight, 480);
    EXPECT_EQ(lstSeen[0].nBitsPerPixel, 24);
    Fire(2);
    m_pCamera->ICloseCamera();
    ASSERT_EQ(m_pCamera->IOpenCamera(), 1);
    WaitFor(Grabber().fireFrame(Grabber().grabber(2), m_pixels, 3));
    EXPECT_THAT(Grabber().callsOf("IC_GetImageDescription"), ElementsAre("IC_GetImageDescription(g1)"));
    EXPECT_EQ(m_observer.seen().size(), 3u);
}

// Catches a failed geometry request that is not repeated, or a frame withheld because of it.
TEST_F(FrameDelivery, FailedGeometryRequestIsRepeatedAndTheFrameStillDelivered)
{
    Grabber().setImageDescription(std::nullopt);
    Fire(1);
    Fire(2);
    EXPECT_THAT(Grabber().callsOf("IC_GetImageDescription"),
                ElementsAre("IC_GetImageDescription(g1)", "IC_GetImageDescription(g1)"));
    EXPECT_EQ(m_observer.seen().size(), 2u);
    EXPECT_EQ(m_pCamera->m_nWidth.load(), 0);
}

// Catches an image size recomputed from the delivered geometry.
TEST_F(FrameDelivery, ImageSizeStaysAsConstructedAfterManyFrames)
{
    for (uint32_t n = 1; n <= 100; ++n)
        Fire(n);
    EXPECT_EQ(m_observer.seen().size(), 100u);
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
    EXPECT_THAT(m_observer.seen(), IsEmpty());
    EXPECT_THAT(Grabber().calls(), IsEmpty());
}

} // namespace
