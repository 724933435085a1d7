// SPDX-License-Identifier: LGPL-2.1-or-later
// Colour formats: what IC_SetFormat asks of the camera and what IC_GetImageDescription reports.
#include "fakecamera.h"
#include "streamwait.h"
#include "tisgrabber.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test writes a pixel format into the fake camera's register, opens a grabber on that camera,
// asks for a colour format and then checks the outcome on both sides: the register for what
// reached the camera, the image description for what the host is told. The table feeds the
// parameterised test, whose set-up opens the camera from the row. Two further tests open it
// themselves and ask for a format while the stream is live and between a stop and the next start.
struct FormatCase {
    const char* szName;
    FakeCamera::Formats formats;
    // Differs from nPixelFormatAfter in each row that asks for a specific format and succeeds, so
    // a call that answered success without writing the register would fail.
    uint32_t nInitialPixelFormat;
    int32_t nRequested;
    int32_t nAnswer;
    uint32_t nPixelFormatAfter;
    // Depth of the format the camera ends up with, not of the one requested: RGB32 is asked for
    // and 24 is expected, because the camera then sends packed RGB8.
    int32_t nBitsPerPixel;
    int32_t nColourFormat;
};

const FormatCase kFormatCases[] = {
    {"Y800GivesMono8", FakeCamera::Formats::Standard, ARV_PIXEL_FORMAT_MONO_16, IC_COLORFORMAT_Y800, IC_SUCCESS,
     ARV_PIXEL_FORMAT_MONO_8, 8, IC_COLORFORMAT_Y800},
    {"Rgb24GivesRgb8", FakeCamera::Formats::Standard, ARV_PIXEL_FORMAT_MONO_8, IC_COLORFORMAT_RGB24, IC_SUCCESS,
     ARV_PIXEL_FORMAT_RGB_8_PACKED, 24, IC_COLORFORMAT_RGB24},
    {"Rgb32GivesRgb8ReportedAs24Bits", FakeCamera::Formats::Standard, ARV_PIXEL_FORMAT_MONO_8, IC_COLORFORMAT_RGB32,
     IC_SUCCESS, ARV_PIXEL_FORMAT_RGB_8_PACKED, 24, IC_COLORFORMAT_RGB24},
    {"Y16GivesMono16", FakeCamera::Formats::Standard, ARV_PIXEL_FORMAT_MONO_8, IC_COLORFORMAT_Y16, IC_SUCCESS,
     ARV_PIXEL_FORMAT_MONO_16, 16, IC_COLORFORMAT_Y16},
    {"NoneLeavesTheCamerasFormat", FakeCamera::Formats::Standard, ARV_PIXEL_FORMAT_MONO_16, IC_COLORFORMAT_NONE,
     IC_SUCCESS, ARV_PIXEL_FORMAT_MONO_16, 16, IC_COLORFORMAT_Y16},
    {"UnknownColourFormatFails", FakeCamera::Formats::Standard, ARV_PIXEL_FORMAT_MONO_8, 3, IC_ERROR,
     ARV_PIXEL_FORMAT_MONO_8, 8, IC_COLORFORMAT_Y800},
    {"RgbOnAMonoCameraFailsAndChangesNothing", FakeCamera::Formats::MonoOnly, ARV_PIXEL_FORMAT_MONO_16,
     IC_COLORFORMAT_RGB24, IC_ERROR, ARV_PIXEL_FORMAT_MONO_16, 16, IC_COLORFORMAT_Y16},
    {"BayerIsDescribedAsNoColourFormatWithItsDepth", FakeCamera::Formats::Standard, ARV_PIXEL_FORMAT_BAYER_RG_8,
     IC_COLORFORMAT_NONE, IC_SUCCESS, ARV_PIXEL_FORMAT_BAYER_RG_8, 8, IC_COLORFORMAT_NONE},
};

}

class FormatFixture : public ::testing::Test {
protected:
    // The format must be in the register before the device is opened, so that the library meets
    // the camera already set to it.
    void open(FakeCamera::Formats formats, uint32_t nPixelFormat)
    {
        m_pCamera = std::make_unique<FakeCamera>("127.0.0.14", "VXLIB14", formats);
        if (!m_pCamera->isRunning())
            GTEST_SKIP() << m_pCamera->why();
        m_pCamera->writeRegister(ARV_FAKE_CAMERA_REGISTER_PIXEL_FORMAT, nPixelFormat);
        ASSERT_EQ(IC_InitLibrary(nullptr), IC_SUCCESS);
        m_hGrabber = IC_CreateGrabber();
        ASSERT_EQ(IC_OpenDevByUniqueName(m_hGrabber, m_pCamera->name().c_str()), IC_SUCCESS);
    }

    void TearDown() override
    {
        // The library goes first because closing it closes the open device, which still needs its
        // camera.
        IC_CloseLibrary();
        m_pCamera.reset();
    }

    std::unique_ptr<FakeCamera> m_pCamera;
    HGRABBER m_hGrabber = nullptr;
};

class FormatTest : public FormatFixture, public ::testing::WithParamInterface<FormatCase> {
protected:
    // Opening in SetUp means a skip or a fatal failure there keeps the test body from running.
    void SetUp() override { open(GetParam().formats, GetParam().nInitialPixelFormat); }
};

// Catches a wrong pixel format chosen for a colour format, a refused format that still
// changes the camera, and a description that is not the camera's.
TEST_P(FormatTest, SetsTheCamerasPixelFormatAndDescribesIt)
{
    const FormatCase& formatCase = GetParam();
    EXPECT_EQ(IC_SetFormat(m_hGrabber, formatCase.nRequested), formatCase.nAnswer);
    // Read from the camera itself, so a refused request is also shown to have left the register as
    // it was.
    EXPECT_EQ(m_pCamera->readRegister(ARV_FAKE_CAMERA_REGISTER_PIXEL_FORMAT), formatCase.nPixelFormatAfter);
    int32_t nWidth = 0, nHeight = 0, nBits = 0, nFormat = -1;
    ASSERT_EQ(IC_GetImageDescription(m_hGrabber, &nWidth, &nHeight, &nBits, &nFormat), IC_SUCCESS);
    // No size is ever written here, so the camera's default width and height are expected in each
    // row.
    EXPECT_EQ(nWidth, ARV_FAKE_CAMERA_WIDTH_DEFAULT);
    EXPECT_EQ(nHeight, ARV_FAKE_CAMERA_HEIGHT_DEFAULT);
    EXPECT_EQ(nBits, formatCase.nBitsPerPixel);
    EXPECT_EQ(nFormat, formatCase.nColourFormat);
}

INSTANTIATE_TEST_SUITE_P(ColourFormats, FormatTest, ::testing::ValuesIn(kFormatCases),
                         [](const ::testing::TestParamInfo<FormatCase>& testInfo) { return testInfo.param.szName; });

// Catches a format change under a running stream, whose buffers have the old size.
TEST_F(FormatFixture, ChangingTheFormatWhileLiveIsRefused)
{
    open(FakeCamera::Formats::Standard, ARV_PIXEL_FORMAT_MONO_8);
    ASSERT_EQ(IC_StartLive(m_hGrabber, 0), IC_SUCCESS);
    EXPECT_EQ(IC_SetFormat(m_hGrabber, IC_COLORFORMAT_RGB24), IC_ERROR);
    // The refusal alone would not show that the running stream's camera was left untouched.
    EXPECT_EQ(m_pCamera->readRegister(ARV_FAKE_CAMERA_REGISTER_PIXEL_FORMAT), ARV_PIXEL_FORMAT_MONO_8);
    EXPECT_EQ(IC_SetFormat(m_hGrabber, IC_COLORFORMAT_Y800), IC_SUCCESS) << "asking for the format in use is fine";
    EXPECT_EQ(IC_StopLive(m_hGrabber), IC_SUCCESS);
}

// Catches a stream kept from the last stop whose buffers still have the old format's size: the
// new format's frames would not fit them and none would arrive whole.
TEST_F(FormatFixture, AFormatChangedBetweenStopAndStartReachesTheFramesWhole)
{
    open(FakeCamera::Formats::Standard, ARV_PIXEL_FORMAT_MONO_8);
    // One frame every 10 ms, so the few frames waited for below take only tens of milliseconds.
    m_pCamera->setFramePeriodMicroseconds(10000);
    const std::string strName = m_pCamera->name();
    ASSERT_EQ(IC_StartLive(m_hGrabber, 0), IC_SUCCESS);
    // Two complete frames prove that the mono stream really ran with buffers of the old size
    // before it is stopped.
    ASSERT_TRUE(waitUntil([&] { return countersOf(strName).nCompleted >= 2; }));
    ASSERT_EQ(IC_StopLive(m_hGrabber), IC_SUCCESS);
    // Read after the stop, so that mono frames completed since the wait are part of the base: with
    // 5 of them, the wait below needs a count of 8.
    const uint64_t nMonoFrames = countersOf(strName).nCompleted;

    ASSERT_EQ(IC_SetFormat(m_hGrabber, IC_COLORFORMAT_RGB24), IC_SUCCESS);
    ASSERT_EQ(IC_StartLive(m_hGrabber, 0), IC_SUCCESS);
    EXPECT_TRUE(waitUntil([&] { return countersOf(strName).nCompleted >= nMonoFrames + 3; }));
    ASSERT_EQ(IC_StopLive(m_hGrabber), IC_SUCCESS);
    // An RGB8 frame holds three times the bytes of a mono one, so a buffer of the old size would
    // show up here as an incomplete frame.
    EXPECT_EQ(countersOf(strName).nIncomplete, 0u);
    int32_t nWidth = 0, nHeight = 0, nBits = 0, nFormat = 0;
    ASSERT_EQ(IC_GetImageDescription(m_hGrabber, &nWidth, &nHeight, &nBits, &nFormat), IC_SUCCESS);
    EXPECT_EQ(nBits, 24);
}
