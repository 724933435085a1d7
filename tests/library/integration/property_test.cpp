// SPDX-License-Identifier: LGPL-2.1-or-later
// Exposure (camera property 4) and gain (video property 9) on the fake camera's features.
#include "grabberfixture.h"

#include "tisgrabberranges.h"

#include <gtest/gtest.h>

namespace {

enum class Kind { Camera, Video };

struct PropertyCase {
    const char* szName;
    Kind kind;
    int32_t nId;
    int32_t nMin;
    int32_t nMax;
    int32_t nInRange;
    uint32_t nRegister;
};

// The fake camera's ExposureTimeAbs is a float feature and its GainRaw an integer one, so
// the table covers both node types.
const PropertyCase kPropertyCases[] = {
    {"ExposureOnAFloatFeature", Kind::Camera, IC_CAMERA_PROPERTY_EXPOSURE, 10, 10000000, 5000,
     ARV_FAKE_CAMERA_REGISTER_EXPOSURE_TIME_US},
    {"GainOnAnIntegerFeature", Kind::Video, IC_VIDEO_PROPERTY_GAIN, 0, 10, 7, ARV_FAKE_CAMERA_REGISTER_GAIN_RAW},
};

int32_t range(HGRABBER hGrabber, Kind kind, int32_t nId, int32_t& nMin, int32_t& nMax)
{
    return kind == Kind::Camera ? IC_CameraPropertyGetRange(hGrabber, nId, &nMin, &nMax)
                                : IC_VideoPropertyGetRange(hGrabber, nId, &nMin, &nMax);
}

int32_t set(HGRABBER hGrabber, Kind kind, int32_t nId, int32_t nValue)
{
    return kind == Kind::Camera ? IC_SetCameraProperty(hGrabber, nId, nValue) : IC_SetVideoProperty(hGrabber, nId, nValue);
}

int32_t enableAuto(HGRABBER hGrabber, Kind kind, int32_t nId, int32_t nOn)
{
    return kind == Kind::Camera ? IC_EnableAutoCameraProperty(hGrabber, nId, nOn)
                                : IC_EnableAutoVideoProperty(hGrabber, nId, nOn);
}

}

class PropertyTest : public GrabberTest, public ::testing::WithParamInterface<PropertyCase> {
protected:
    void SetUp() override
    {
        GrabberTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        openCamera();
    }
};

// Catches bounds read from the wrong feature or node type, or rounded outwards.
TEST_P(PropertyTest, RangeIsTheFeaturesBounds)
{
    int32_t nMin = -1, nMax = -1;
    ASSERT_EQ(range(m_hGrabber, GetParam().kind, GetParam().nId, nMin, nMax), IC_SUCCESS);
    EXPECT_EQ(nMin, GetParam().nMin);
    EXPECT_EQ(nMax, GetParam().nMax);
}

// Catches a range by device name that asks another property or device than the holder's
// grabber, or that still answers once the device is closed.
TEST_P(PropertyTest, RangeByDeviceNameIsTheHoldersWhileOpen)
{
    const std::string strName = m_pCamera->name();
    const int32_t nKind = GetParam().kind == Kind::Camera ? 0 : 1;
    int32_t nMin = -1, nMax = -1;
    ASSERT_EQ(TIS_GetPropertyRange(strName.c_str(), nKind, GetParam().nId, &nMin, &nMax), 1);
    EXPECT_EQ(nMin, GetParam().nMin);
    EXPECT_EQ(nMax, GetParam().nMax);
    EXPECT_EQ(TIS_GetPropertyRange("Aravis-Fake-NOSUCH", nKind, GetParam().nId, &nMin, &nMax), 0);
    ASSERT_EQ(IC_CloseVideoCaptureDevice(m_hGrabber), IC_SUCCESS);
    EXPECT_EQ(TIS_GetPropertyRange(strName.c_str(), nKind, GetParam().nId, &nMin, &nMax), 0);
}

// Catches a set that answers success without reaching the camera's register.
TEST_P(PropertyTest, SetInsideTheRangeReachesTheCamera)
{
    EXPECT_EQ(set(m_hGrabber, GetParam().kind, GetParam().nId, GetParam().nInRange), IC_SUCCESS);
    EXPECT_EQ(m_pCamera->readRegister(GetParam().nRegister), static_cast<uint32_t>(GetParam().nInRange));
}

// Catches out-of-range values written anyway, which the fake camera (like many) would take.
TEST_P(PropertyTest, SetOutsideTheRangeFailsAndChangesNothing)
{
    const uint32_t nBefore = m_pCamera->readRegister(GetParam().nRegister);
    EXPECT_EQ(set(m_hGrabber, GetParam().kind, GetParam().nId, GetParam().nMax + 1), IC_ERROR);
    EXPECT_EQ(set(m_hGrabber, GetParam().kind, GetParam().nId, GetParam().nMin - 1), IC_ERROR);
    EXPECT_EQ(m_pCamera->readRegister(GetParam().nRegister), nBefore);
}

INSTANTIATE_TEST_SUITE_P(Properties, PropertyTest, ::testing::ValuesIn(kPropertyCases),
                         [](const ::testing::TestParamInfo<PropertyCase>& testInfo) { return testInfo.param.szName; });

using AutoPropertyTest = GrabberTest;

// Catches automatic gain switched through the wrong entry; the fake camera stores GainAuto
// Off as 1 and Continuous as 2.
TEST_F(AutoPropertyTest, AutomaticGainSwitchesOnAndOff)
{
    openCamera();
    EXPECT_EQ(enableAuto(m_hGrabber, Kind::Video, IC_VIDEO_PROPERTY_GAIN, 1), IC_SUCCESS);
    EXPECT_EQ(m_pCamera->readRegister(ARV_FAKE_CAMERA_REGISTER_GAIN_MODE), 2u);
    EXPECT_EQ(enableAuto(m_hGrabber, Kind::Video, IC_VIDEO_PROPERTY_GAIN, 0), IC_SUCCESS);
    EXPECT_EQ(m_pCamera->readRegister(ARV_FAKE_CAMERA_REGISTER_GAIN_MODE), 1u);
}

// Catches success answered for a feature the camera does not have.
TEST_F(AutoPropertyTest, AutomaticExposureIsAbsentOnTheFakeCameraAndFails)
{
    openCamera();
    EXPECT_EQ(enableAuto(m_hGrabber, Kind::Camera, IC_CAMERA_PROPERTY_EXPOSURE, 1), IC_ERROR);
    EXPECT_EQ(enableAuto(m_hGrabber, Kind::Camera, IC_CAMERA_PROPERTY_EXPOSURE, 0), IC_ERROR);
}
