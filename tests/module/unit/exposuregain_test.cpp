// SPDX-License-Identifier: LGPL-2.1-or-later
// Exposure and gain: the setters' call sequences and the update caches of IUpdateParam.
#include "modulefixture.h"

#include <climits>

namespace {

class ExposureGain : public ModuleFixture {
protected:
    void SetUp() override
    {
        ModuleFixture::SetUp();
        Grabber().setCameraRange(RecordingGrabber::Range{100, 1000});
        Grabber().setVideoRange(RecordingGrabber::Range{0, 100});
        m_pCamera = CreateOpen();
        Grabber().name(&m_pCamera->m_nExposureMin, "&min");
        Grabber().name(&m_pCamera->m_nExposureMax, "&max");
    }

    static std::vector<std::string> ExposureCalls(int32_t nValue)
    {
        if (nValue == 0)
            return {"IC_EnableAutoCameraProperty(g1, 4, 1)"};
        return {"IC_EnableAutoCameraProperty(g1, 4, 0)", "IC_CameraPropertyGetRange(g1, 4, &min, &max)",
                "IC_SetCameraProperty(g1, 4, " + std::to_string(nValue) + ")"};
    }
    static std::vector<std::string> GainCalls(int32_t nValue, bool bInRange = true)
    {
        if (nValue == 0)
            return {"IC_EnableAutoVideoProperty(g1, 9, 1)"};
        std::vector<std::string> lstCalls = {"IC_EnableAutoVideoProperty(g1, 9, 0)", "IC_VideoPropertyGetRange(g1, 9, ptr, ptr)"};
        if (bInRange)
            lstCalls.push_back("IC_SetVideoProperty(g1, 9, " + std::to_string(nValue) + ")");
        return lstCalls;
    }

    CCameraGige* m_pCamera = nullptr;
};

class ExposureValue : public ExposureGain, public ::testing::WithParamInterface<int32_t> {};

// Catches a clamped exposure, a range query for automatic exposure, or a record left behind.
TEST_P(ExposureValue, ExposureGoesToTheLibraryUnchangedAndIntoTheRecord)
{
    m_pCamera->SetExposure(GetParam());
    EXPECT_EQ(Grabber().calls(), ExposureCalls(GetParam()));
    EXPECT_EQ(m_param.nExposure, GetParam());
    if (GetParam() != 0) {
        EXPECT_EQ(m_pCamera->m_nExposureMin, 100);
        EXPECT_EQ(m_pCamera->m_nExposureMax, 1000);
    }
}

INSTANTIATE_TEST_SUITE_P(Values, ExposureValue, ::testing::Values(0, 500, 5000, -3),
    [](const ::testing::TestParamInfo<int32_t>& p) {
        return p.param < 0 ? "Minus3" : p.param == 0 ? "ZeroIsAutomatic" : std::to_string(p.param);
    });

struct GainCase {
    const char* szName;
    int32_t nMin;
    int32_t nMax;
    int32_t nValue;
    bool bSet;
};

class GainValue : public ExposureGain, public ::testing::WithParamInterface<GainCase> {};

// Catches an unsigned or off-by-one range test at either bound (also one that only holds for a
// lower bound of 0), and a gain written into the record.
TEST_P(GainValue, GainIsSetOnlyInsideTheReportedRange)
{
    const GainCase& c = GetParam();
    Grabber().setVideoRange(RecordingGrabber::Range{c.nMin, c.nMax});
    m_param.nGain = 77;
    m_pCamera->SetGain(c.nValue);
    EXPECT_EQ(Grabber().calls(), GainCalls(c.nValue, c.bSet));
    EXPECT_EQ(m_param.nGain, 77);
}

INSTANTIATE_TEST_SUITE_P(Values, GainValue,
    ::testing::Values(GainCase{"ZeroIsAutomatic", 0, 100, 0, false}, GainCase{"Lowest", 0, 100, 1, true},
                      GainCase{"Highest", 0, 100, 100, true}, GainCase{"AboveRange", 0, 100, 101, false},
                      GainCase{"BelowRange", 0, 100, -1, false}, GainCase{"NegativeInSignedRange", -10, 10, -5, true},
                      GainCase{"LowerBoundAboveZero", 5, 100, 5, true}, GainCase{"UpperBoundAboveZero", 5, 100, 100, true},
                      GainCase{"JustBelowALowerBoundAboveZero", 5, 100, 4, false},
                      GainCase{"JustAboveTheUpperBoundOfThatRange", 5, 100, 101, false}),
    [](const ::testing::TestParamInfo<GainCase>& p) { return std::string(p.param.szName); });

// Catches bounds that admit a value when the range query writes nothing.
TEST_F(ExposureGain, GainRangeQueryThatWritesNothingSetsNoGain)
{
    Grabber().setVideoRange(std::nullopt);
    for (int32_t nValue : {1, -1, INT_MAX, INT_MIN})
        m_pCamera->SetGain(nValue);
    EXPECT_THAT(Grabber().callsOf("IC_SetVideoProperty"), IsEmpty());
}

// Catches caches that start at another value, or an update that applies gain before exposure.
TEST_F(ExposureGain, FirstNullUpdateAppliesExposureThenGainAndCachesThem)
{
    m_param.nExposure = 500;
    m_param.nGain = 10;
    m_pCamera->IUpdateParam(nullptr);
    std::vector<std::string> lstExpected = ExposureCalls(500);
    for (const std::string& strCall : GainCalls(10))
        lstExpected.push_back(strCall);
    EXPECT_EQ(Grabber().calls(), lstExpected);
    EXPECT_EQ(m_pCamera->m_nLastExposure, 500);
    EXPECT_EQ(m_pCamera->m_nLastGain, 10);

    Grabber().clearCalls();
    m_pCamera->IUpdateParam(nullptr);
    EXPECT_THAT(Grabber().calls(), IsEmpty());
}

// Catches an update that re-applies the unchanged exposure.
TEST_F(ExposureGain, NullUpdateAfterAGainChangeSetsOnlyTheGain)
{
    m_param.nExposure = 500;
    m_param.nGain = 10;
    m_pCamera->IUpdateParam(nullptr);
    Grabber().clearCalls();
    m_param.nGain = 20;
    m_pCamera->IUpdateParam(nullptr);
    EXPECT_EQ(Grabber().calls(), GainCalls(20));
    EXPECT_EQ(m_pCamera->m_nLastGain, 20);
}

// Catches a comparison other than plain equality with the cache's start value.
TEST_F(ExposureGain, RecordHoldingIntMaxLeavesExposureAloneOnTheFirstUpdate)
{
    m_param.nExposure = INT_MAX;
    m_param.nGain = 10;
    m_pCamera->IUpdateParam(nullptr);
    EXPECT_EQ(Grabber().calls(), GainCalls(10));
}

// Catches a typed change that does not move the exposure cache, or touches the gain.
TEST_F(ExposureGain, ExposureChangeIsAppliedOnceAndNotAgainByANullUpdate)
{
    m_param.nGain = 10;
    m_pCamera->IUpdateParam(nullptr);
    Grabber().clearCalls();

    CameraParamChange change{VxParamChange_Exposure, 800};
    m_pCamera->IUpdateParam(&change);
    EXPECT_EQ(Grabber().calls(), ExposureCalls(800));
    EXPECT_EQ(m_param.nExposure, 800);
    EXPECT_EQ(m_pCamera->m_nLastExposure, 800);
    EXPECT_EQ(m_pCamera->m_nLastGain, 10);

    Grabber().clearCalls();
    m_pCamera->IUpdateParam(nullptr);
    EXPECT_THAT(Grabber().calls(), IsEmpty());
}

// Catches an exposure change to 0 that sets a value instead of switching to automatic.
TEST_F(ExposureGain, ExposureChangeToZeroSwitchesAutomaticExposureOn)
{
    m_param.nExposure = 500;
    CameraParamChange change{VxParamChange_Exposure, 0};
    m_pCamera->IUpdateParam(&change);
    EXPECT_EQ(Grabber().calls(), ExposureCalls(0));
    EXPECT_EQ(m_param.nExposure, 0);
    EXPECT_EQ(m_pCamera->m_nLastExposure, 0);
    EXPECT_EQ(m_pCamera->m_nLastGain, INT_MAX);
}

class ChangeType : public ExposureGain, public ::testing::WithParamInterface<int32_t> {};

// Catches a change of another type taken for an exposure.
TEST_P(ChangeType, ChangesOfOtherTypesAreIgnored)
{
    m_param.nExposure = 500;
    CameraParamChange change{GetParam(), 800};
    m_pCamera->IUpdateParam(&change);
    EXPECT_THAT(Grabber().calls(), IsEmpty());
    EXPECT_EQ(m_param.nExposure, 500);
    EXPECT_EQ(m_pCamera->m_nLastExposure, INT_MAX);
}

INSTANTIATE_TEST_SUITE_P(Types, ChangeType, ::testing::Values(0, 2, -1),
    [](const ::testing::TestParamInfo<int32_t>& p) { return p.param < 0 ? "Minus1" : std::to_string(p.param); });

class ExposureGainBeforeOpen : public ModuleFixture {};

// Catches an open that fills the caches, so the next null update would skip both values.
TEST_F(ExposureGainBeforeOpen, NullUpdateAfterOpenAppliesBothValuesAgain)
{
    m_param.nExposure = 500;
    m_param.nGain = 10;
    Grabber().setVideoRange(RecordingGrabber::Range{0, 100});
    CCameraGige* pCamera = CreateOpen();
    pCamera->IUpdateParam(nullptr);
    EXPECT_THAT(Grabber().callsOf("IC_SetCameraProperty"), ElementsAre("IC_SetCameraProperty(g1, 4, 500)"));
    EXPECT_THAT(Grabber().callsOf("IC_SetVideoProperty"), ElementsAre("IC_SetVideoProperty(g1, 9, 10)"));
}

// Catches a change lost because no device was open: the record carries it to the open.
TEST_F(ExposureGainBeforeOpen, ExposureChangeBeforeTheFirstOpenReachesTheDeviceAtOpen)
{
    CCameraGige* pCamera = Create();
    CameraParamChange change{VxParamChange_Exposure, 700};
    pCamera->IUpdateParam(&change);
    EXPECT_EQ(m_param.nExposure, 700);
    EXPECT_THAT(Grabber().callsOf("IC_SetCameraProperty"), ElementsAre("IC_SetCameraProperty(null, 4, 700)"));
    Grabber().clearCalls();
    ASSERT_EQ(pCamera->IOpenCamera(), 1);
    EXPECT_THAT(Grabber().callsOf("IC_SetCameraProperty"), ElementsAre("IC_SetCameraProperty(g1, 4, 700)"));
}

} // namespace
