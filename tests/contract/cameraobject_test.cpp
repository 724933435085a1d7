// SPDX-License-Identifier: LGPL-2.1-or-later
// The camera object's base behaviour as a host sees it, on a camera class of the test's own.
#include "icameraobject.h"
#include "nullobserver.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

// The smallest complete camera: counts its destruction and the snaps that reach it.
class ContractCamera : public ICameraObject {
public:
    ContractCamera(CameraParam* pParam, ICameraObserver* pObserver, int* pDestroyed = nullptr)
        : ICameraObject(pParam, pObserver)
        , m_pDestroyed(pDestroyed)
    {
    }
    ~ContractCamera() override
    {
        if (m_pDestroyed != nullptr)
            ++*m_pDestroyed;
    }
    int32_t IOpenCamera() override { return 0; }
    void ICloseCamera() override {}
    int32_t IStartCamera() override { return 0; }
    void IStopCamera() override {}
    void IReservedA() override {}
    void IReservedB() override {}
    int32_t ISnapCamera(emVxTriggerDirection eDirection) override
    {
        m_lstDirections.push_back(eDirection);
        return ICameraObject::ISnapCamera(eDirection) + m_nSnapOffset;
    }

    int* m_pDestroyed;
    std::vector<emVxTriggerDirection> m_lstDirections;
    int32_t m_nSnapOffset = 0;
};

struct FormatCase {
    int32_t nImageFormat;
    int32_t nBitsPerPixel;
};

class CameraObjectFormat : public ::testing::TestWithParam<FormatCase> {};

// Catches a wrong bits-per-pixel row (48-bit and BGR formats give 0 on purpose).
TEST_P(CameraObjectFormat, BitsPerPixelFollowsTheFormatTable)
{
    EXPECT_EQ(BitsPerPixel(static_cast<emVxImageFormat>(GetParam().nImageFormat)), GetParam().nBitsPerPixel);
}

// Catches a constructor that computes the image size from anything but zero geometry, or
// takes its bits per pixel from somewhere else than the record.
TEST_P(CameraObjectFormat, ConstructorTakesBitsPerPixelFromTheRecordAndImageSizeZero)
{
    CameraParam param;
    param.nImageFormat = static_cast<emVxImageFormat>(GetParam().nImageFormat);
    ContractCamera camera(&param, nullptr);
    EXPECT_EQ(camera.m_nBitsPerPixel.load(), GetParam().nBitsPerPixel);
    EXPECT_EQ(camera.m_nImageSize, 0);
}

INSTANTIATE_TEST_SUITE_P(AllFormats, CameraObjectFormat,
    ::testing::Values(FormatCase{0, 0}, FormatCase{1, 8}, FormatCase{2, 24}, FormatCase{3, 32}, FormatCase{4, 16},
                      FormatCase{5, 0}, FormatCase{7, 0}, FormatCase{11, 0}, FormatCase{12, 0}, FormatCase{-1, 0}),
    [](const ::testing::TestParamInfo<FormatCase>& p) {
        return "Format" + std::to_string(p.param.nImageFormat < 0 ? 999 : p.param.nImageFormat);
    });

// Catches any field that starts with another value than the host expects of a new object.
TEST(CameraObject, NewObjectHasTheDocumentedInitialState)
{
    CameraParam param;
    param.nImageFormat = VxImageFormat_GRAY8;
    NullObserver observer;
    ContractCamera camera(&param, &observer);

    EXPECT_EQ(camera.m_pParam, &param);
    EXPECT_EQ(camera.m_pContext, &observer);
    EXPECT_FALSE(camera.m_bOpened);
    EXPECT_FALSE(camera.m_bRunning);
    EXPECT_TRUE(camera.m_bReserved);
    EXPECT_EQ(camera.m_nWidth.load(), 0);
    EXPECT_EQ(camera.m_nHeight.load(), 0);
    EXPECT_EQ(camera.m_nImageSize, 0);
    EXPECT_EQ(camera.m_nBitsPerPixel.load(), 8);
    EXPECT_EQ(camera.m_nImageFormat, VxImageFormat_None);
    EXPECT_EQ(camera.m_nFrameLimit, 0u);
    EXPECT_EQ(camera.m_nFrameNumber.load(), 0u);
    EXPECT_EQ(camera.m_nStartCount, 0);
    EXPECT_EQ(camera.m_nActiveTriggerMode, 0);
    EXPECT_EQ(camera.m_nTriggerMode, 1);
    EXPECT_EQ(camera.m_pFrameData.load(), nullptr);
    EXPECT_TRUE(camera.m_baImage.isEmpty());
    EXPECT_EQ(camera.m_pReserved1, nullptr);
    EXPECT_EQ(camera.m_pReserved2, nullptr);
    EXPECT_TRUE(camera.m_lstLinked.isEmpty());
    EXPECT_FALSE(camera.IsBusy());
}

struct SnapCase {
    const char* szName;
    bool bRunning;
    bool bParam;
    bool bSnapDisabled;
    int32_t nActiveMode;
    uint32_t nFrameNumber;
    uint32_t nFrameLimit;
    int32_t nExpected;
};

class SnapPermission : public ::testing::TestWithParam<SnapCase> {};

// Catches a missing or reordered test of the permission rule, and a signed comparison of the
// frame number with the limit.
TEST_P(SnapPermission, FirstApplicableTestDecides)
{
    const SnapCase& c = GetParam();
    CameraParam param;
    param.bSnapDisabled = c.bSnapDisabled;
    ContractCamera camera(&param, nullptr);
    camera.m_bRunning = c.bRunning;
    camera.m_nActiveTriggerMode = c.nActiveMode;
    camera.m_nFrameNumber.store(c.nFrameNumber);
    camera.m_nFrameLimit = c.nFrameLimit;
    if (!c.bParam)
        camera.m_pParam = nullptr;
    EXPECT_EQ(camera.ICameraObject::ISnapCamera(VxTriggerDirection_Default), c.nExpected);
}

INSTANTIATE_TEST_SUITE_P(Rule, SnapPermission,
    ::testing::Values(
        SnapCase{"NotRunningRefusesEvenIfAllElsePermits", false, true, false, 1, 0, 0, 0},
        SnapCase{"RunningWithoutRecordRefuses", true, false, false, 1, 0, 0, 0},
        SnapCase{"SnapDisabledRefuses", true, true, true, 1, 0, 0, 0},
        SnapCase{"Mode3LimitZeroRefusesFrameZero", true, true, false, 3, 0, 0, 0},
        SnapCase{"Mode3BelowLimitPermits", true, true, false, 3, 4, 5, 1},
        SnapCase{"Mode3AtLimitRefuses", true, true, false, 3, 5, 5, 0},
        SnapCase{"Mode3FrameNumber2Pow31IsLargeNotNegative", true, true, false, 3, 0x80000000u, 1, 0},
        SnapCase{"Mode3LimitAbove2Pow31Permits", true, true, false, 3, 5, 0x80000000u, 1},
        SnapCase{"Mode1AboveLimitPermits", true, true, false, 1, 9, 5, 1},
        SnapCase{"Mode2AboveLimitPermits", true, true, false, 2, 9, 5, 1}),
    [](const ::testing::TestParamInfo<SnapCase>& p) { return std::string(p.param.szName); });

// Catches an ISnapDefault that calls the base rule directly instead of the derived snap.
TEST(CameraObject, SnapDefaultRunsTheDerivedSnapWithDirectionZero)
{
    CameraParam param;
    ContractCamera camera(&param, nullptr);
    camera.m_bRunning = true;
    camera.m_nSnapOffset = 41;
    EXPECT_EQ(camera.ISnapDefault(), 42);
    ASSERT_EQ(camera.m_lstDirections.size(), 1u);
    EXPECT_EQ(camera.m_lstDirections[0], VxTriggerDirection_Default);
}

// Catches an image buffer that is null or filled, and reserved operations that answer or write.
TEST(CameraObject, ImageBufferAndReservedOperationsChangeNothing)
{
    CameraParam param;
    ContractCamera camera(&param, nullptr);
    char* pBuffer = camera.IGetImageBuffer();
    ASSERT_NE(pBuffer, nullptr);
    EXPECT_EQ(*pBuffer, '\0');
    EXPECT_TRUE(camera.m_baImage.isEmpty());
    EXPECT_TRUE(camera.ICameraObject::IGetCameraList().isEmpty());
    EXPECT_EQ(camera.IReservedC(), 0);
    for (int32_t nValue : {INT_MIN, -1, 0, 1, INT_MAX})
        EXPECT_EQ(camera.IReservedE(nValue), 0);
    CameraParamChange change{1, 500};
    camera.IUpdateParam(&change);
    camera.IUpdateParam(nullptr);
    camera.IReservedD(&camera);
    EXPECT_EQ(param.nExposure, 0);
    EXPECT_EQ(camera.m_nStartCount, 0);
    EXPECT_FALSE(camera.m_bRunning);
}

// Catches accessors that read or write anything but the flag.
TEST(CameraObject, BusyFlagFollowsSetBusy)
{
    CameraParam param;
    ContractCamera camera(&param, nullptr);
    EXPECT_FALSE(camera.IsBusy());
    camera.SetBusy(true);
    EXPECT_TRUE(camera.IsBusy());
    camera.SetBusy(false);
    EXPECT_FALSE(camera.IsBusy());
}

// Catches a non-virtual or incomplete destruction through the host's pointer type.
TEST(CameraObject, DeleteThroughBasePointerRunsDerivedDestructorAndLeavesHostObjects)
{
    CameraParam param;
    param.strCameraName = QStringLiteral("cam");
    NullObserver observer;
    int nDestroyed = 0;
    ICameraObject* pCamera = new ContractCamera(&param, &observer, &nDestroyed);
    delete pCamera;
    EXPECT_EQ(nDestroyed, 1);
    EXPECT_EQ(param.strCameraName, QStringLiteral("cam"));
}

} // namespace
