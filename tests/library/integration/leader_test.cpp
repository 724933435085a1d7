// SPDX-License-Identifier: LGPL-2.1-or-later
// Frames whose leader claims more image than their data holds, sent as the camera by a stand-in.
#include "fakecamera.h"
#include "framerecorder.h"
#include "grabberfixture.h"
#include "gvspsender.h"
#include "logcapture.h"
#include "receiverchoice.h"
#include "streamwait.h"
#include "tisgrabber.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

constexpr const char* kAddress = "127.0.0.32";
constexpr const char* kSerial = "VXLIB32";
// The camera's own geometry: the library's buffers hold 4096 bytes.
constexpr uint32_t kWidth = 64;
constexpr uint32_t kHeight = 64;

struct LeaderCase {
    const char* szName;
    GvspSender::Frame frame;
    bool bDelivered;
};

const LeaderCase kLeaderCases[] = {
    {"Mono8ClaimingMoreThanItHolds", {1, 4096, 4096, ARV_PIXEL_FORMAT_MONO_8, 4096}, false},
    {"Mono8ThatFits", {1, 64, 64, ARV_PIXEL_FORMAT_MONO_8, 4096}, true},
    {"Mono16NeedsTwoBytesAPixel", {1, 64, 64, ARV_PIXEL_FORMAT_MONO_16, 4096}, false},
    {"Mono16ThatFits", {1, 64, 32, ARV_PIXEL_FORMAT_MONO_16, 4096}, true},
    {"Rgb8NeedsThreeBytesAPixel", {1, 64, 32, ARV_PIXEL_FORMAT_RGB_8_PACKED, 4096}, false},
    {"Rgb8ThatFits", {1, 32, 42, ARV_PIXEL_FORMAT_RGB_8_PACKED, 4032}, true},
    // 45 pixels of 12 bits are 67.5 bytes: rows of 68, 4080 bytes for 60 of them.
    {"PackedRowsShortOfWholeBytes", {1, 45, 60, ARV_PIXEL_FORMAT_MONO_12_PACKED, 4050}, false},
    {"PackedRowsThatFit", {1, 45, 60, ARV_PIXEL_FORMAT_MONO_12_PACKED, 4080}, true},
    {"WidthBeyondAnySignedSize", {1, 0x80000000u, 1, ARV_PIXEL_FORMAT_MONO_8, 4096}, false},
    {"PixelFormatOfNoSize", {1, 64, 64, static_cast<ArvPixelFormat>(0x01000000), 4096}, false},
};

}

class LeaderFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startCameraAndGrabber(kAddress, kSerial, kWidth, kHeight, m_pCamera, m_hGrabber));
    }

    void TearDown() override
    {
        IC_CloseLibrary();
        m_pCamera.reset();
    }

    // Live and triggered, so the camera itself sends nothing: the stand-in's frame is the
    // run's first, the one the description is taken from.
    void startSilent()
    {
        ASSERT_EQ(IC_OpenDevByUniqueName(m_hGrabber, m_pCamera->name().c_str()), IC_SUCCESS);
        ASSERT_EQ(m_recorder.attach(m_hGrabber), IC_SUCCESS);
        ASSERT_EQ(IC_SetFormat(m_hGrabber, IC_COLORFORMAT_Y800), IC_SUCCESS);
        ASSERT_EQ(IC_EnableTrigger(m_hGrabber, 1), IC_SUCCESS);
        ASSERT_EQ(IC_StartLive(m_hGrabber, 0), IC_SUCCESS);
        ASSERT_NE(m_pCamera->streamPort(), 0u);
        m_pSender.reset();
    }

    TIS_StreamCounters counters() const { return countersOf(m_pCamera->name()); }

    // As the camera, to the stream of the current run: from one source port, as a camera
    // streams from one, which the library takes for the camera's from the run's first packet.
    bool sendAsTheCamera(const GvspSender::Frame& frame)
    {
        if (m_pSender == nullptr)
            m_pSender = std::make_unique<GvspSender>(kAddress, m_pCamera->streamAddress(), m_pCamera->streamPort());
        return m_pSender->isOpen() && m_pSender->send(frame);
    }

    bool waitUntilCounted(uint64_t nFrames = 1) const
    {
        return waitUntil([&] { return framesCounted(counters()) >= nFrames; });
    }

    std::unique_ptr<FakeCamera> m_pCamera;
    HGRABBER m_hGrabber = nullptr;
    FrameRecorder m_recorder;
    std::unique_ptr<GvspSender> m_pSender;
};

class LeaderTest : public LeaderFixture, public ::testing::WithParamInterface<LeaderCase> {};

// Catches a frame delivered as complete, or described to the host, with a geometry its data
// does not hold, for plain, 16-bit, colour and packed pixel formats; and a check so strict
// that frames which do hold their image are held back.
TEST_P(LeaderTest, FrameReachesTheHostOnlyWhenItsDataHoldsTheClaimedImage)
{
    ASSERT_NO_FATAL_FAILURE(startSilent());
    const GvspSender::Frame& frame = GetParam().frame;
    ASSERT_TRUE(sendAsTheCamera(frame));
    ASSERT_TRUE(waitUntilCounted()) << "the stand-in's frame never reached the library";
    const bool bDelivered = GetParam().bDelivered;
    if (bDelivered) {
        ASSERT_TRUE(m_recorder.waitForFrames(1));
    }
    const TIS_StreamCounters c = counters();
    int32_t nWidth = 0, nHeight = 0, nBits = 0, nFormat = 0;
    ASSERT_EQ(IC_GetImageDescription(m_hGrabber, &nWidth, &nHeight, &nBits, &nFormat), IC_SUCCESS);
    ASSERT_EQ(IC_StopLive(m_hGrabber), IC_SUCCESS);

    EXPECT_EQ(c.nCompleted, bDelivered ? 1u : 0u);
    EXPECT_EQ(c.nIncomplete, bDelivered ? 0u : 1u);
    EXPECT_EQ(c.nLost, 0u);
    EXPECT_EQ(m_recorder.frameCount(), bDelivered ? 1u : 0u);
    const uint32_t nDescribedWidth = bDelivered ? frame.nWidth : kWidth;
    const uint32_t nDescribedHeight = bDelivered ? frame.nHeight : kHeight;
    const int32_t nDescribedBits = bDelivered ? static_cast<int32_t>(ARV_PIXEL_FORMAT_BIT_PER_PIXEL(frame.pixelFormat)) : 8;
    EXPECT_EQ(static_cast<uint32_t>(nWidth), nDescribedWidth);
    EXPECT_EQ(static_cast<uint32_t>(nHeight), nDescribedHeight);
    EXPECT_EQ(nBits, nDescribedBits);
}

INSTANTIATE_TEST_SUITE_P(Leaders, LeaderTest, ::testing::ValuesIn(kLeaderCases),
                         [](const ::testing::TestParamInfo<LeaderCase>& testInfo) { return testInfo.param.szName; });

namespace {

size_t shortFrameWarnings(const LogCapture& log)
{
    const std::vector<LogCapture::Line> lines = log.lines();
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [](const LogCapture::Line& line) {
        return line.eType == QtWarningMsg && line.strText.find("4096 x 4096") != std::string::npos
            && line.strText.find("16777216 bytes") != std::string::npos && line.strText.find("holds 4096 bytes") != std::string::npos;
    }));
}

}

// Catches short frames that go unreported, or that flood the log with a line per frame.
TEST_F(LeaderFixture, ShortFramesGiveOneWarningPerRunWithTheClaimedAndReceivedSizes)
{
    LogCapture log;
    GvspSender::Frame frame {1, 4096, 4096, ARV_PIXEL_FORMAT_MONO_8, 4096};
    ASSERT_NO_FATAL_FAILURE(startSilent());
    for (frame.nBlockId = 1; frame.nBlockId <= 3; ++frame.nBlockId)
        ASSERT_TRUE(sendAsTheCamera(frame));
    ASSERT_TRUE(waitUntilCounted(3));
    EXPECT_EQ(shortFrameWarnings(log), 1u);

    // The stream is kept across the stop; the camera goes on from its next id.
    ASSERT_EQ(IC_StopLive(m_hGrabber), IC_SUCCESS);
    ASSERT_EQ(IC_StartLive(m_hGrabber, 0), IC_SUCCESS);
    ASSERT_TRUE(sendAsTheCamera(frame));
    ASSERT_TRUE(waitUntilCounted(4));
    ASSERT_EQ(IC_StopLive(m_hGrabber), IC_SUCCESS);
    EXPECT_EQ(shortFrameWarnings(log), 2u);
    EXPECT_EQ(counters().nIncomplete, 4u);
    EXPECT_EQ(m_recorder.frameCount(), 0u);
}

// Catches a kept stream that drops the frames of a camera which numbers each start's frames
// anew, as late behind the last run's ids. (Aravis's streams do: see AravisStream.)
TEST_F(LeaderFixture, ACameraThatNumbersEachStartAnewLosesNoFrameOnTheKeptStream)
{
    const GvspSender::Frame whole {1, kWidth, kHeight, ARV_PIXEL_FORMAT_MONO_8, kWidth * kHeight};
    {
        const ReceiverChoice receiver("gvsp");
        ASSERT_NO_FATAL_FAILURE(startSilent());
    }
    GvspSender::Frame frame = whole;
    for (frame.nBlockId = 1; frame.nBlockId <= 3; ++frame.nBlockId)
        ASSERT_TRUE(sendAsTheCamera(frame));
    ASSERT_TRUE(m_recorder.waitForFrames(3));
    ASSERT_EQ(IC_StopLive(m_hGrabber), IC_SUCCESS);
    ASSERT_EQ(IC_StartLive(m_hGrabber, 0), IC_SUCCESS);
    for (frame.nBlockId = 1; frame.nBlockId <= 2; ++frame.nBlockId)
        ASSERT_TRUE(sendAsTheCamera(frame));
    EXPECT_TRUE(m_recorder.waitForFrames(5)) << m_recorder.frameCount() << " of 5 frames delivered";
    ASSERT_EQ(IC_StopLive(m_hGrabber), IC_SUCCESS);
    const auto frames = m_recorder.frames();
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames[3].nNumber, 1u);
    EXPECT_EQ(frames[4].nNumber, 2u);
}

namespace {

size_t geometryWarnings(const LogCapture& log)
{
    const std::vector<LogCapture::Line> lines = log.lines();
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [](const LogCapture::Line& line) {
        return line.eType == QtWarningMsg && line.strText.find("a frame of 32 x 32") != std::string::npos
            && line.strText.find("in a run of 64 x 64") != std::string::npos;
    }));
}

}

// Catches a frame of a smaller region, whole in itself, delivered under the run's larger
// geometry (the host would read past its data into the last frame's), and a warning per frame.
TEST_F(LeaderFixture, AFrameOfAnotherGeometryThanTheRunsCountsIncompleteWithOneWarningPerRun)
{
    LogCapture log;
    const GvspSender::Frame whole {1, kWidth, kHeight, ARV_PIXEL_FORMAT_MONO_8, kWidth * kHeight};
    const GvspSender::Frame smaller {1, kWidth / 2, kHeight / 2, ARV_PIXEL_FORMAT_MONO_8, kWidth * kHeight / 4};
    ASSERT_NO_FATAL_FAILURE(startSilent());
    uint16_t nBlockId = 1;
    for (const GvspSender::Frame* pFrame : {&whole, &smaller, &smaller, &smaller, &whole}) {
        GvspSender::Frame frame = *pFrame;
        frame.nBlockId = nBlockId++;
        ASSERT_TRUE(sendAsTheCamera(frame));
    }
    ASSERT_TRUE(m_recorder.waitForFrames(2));
    ASSERT_TRUE(waitUntilCounted(5));
    EXPECT_EQ(geometryWarnings(log), 1u);

    ASSERT_EQ(IC_StopLive(m_hGrabber), IC_SUCCESS);
    ASSERT_EQ(IC_StartLive(m_hGrabber, 0), IC_SUCCESS);
    for (const GvspSender::Frame* pFrame : {&whole, &smaller}) {
        GvspSender::Frame frame = *pFrame;
        frame.nBlockId = nBlockId++;
        ASSERT_TRUE(sendAsTheCamera(frame));
    }
    ASSERT_TRUE(waitUntilCounted(7));
    ASSERT_EQ(IC_StopLive(m_hGrabber), IC_SUCCESS);
    EXPECT_EQ(geometryWarnings(log), 2u);
    const TIS_StreamCounters c = counters();
    EXPECT_EQ(c.nCompleted, 3u);
    EXPECT_EQ(c.nIncomplete, 4u);
    EXPECT_EQ(m_recorder.frameCount(), 3u);
}
