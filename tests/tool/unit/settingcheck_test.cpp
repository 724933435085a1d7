// SPDX-License-Identifier: LGPL-2.1-or-later
// Tests of SettingCheck: which formats, exposures and gains draw a warning, at the edges of the camera's ranges.
#include "settingcheck.h"

#include <gtest/gtest.h>

namespace {

struct DepthCase {
    const char* name;
    emVxImageFormat nFormat;
    int32_t nDelivered;
    bool bWarns;
};

void PrintTo(const DepthCase& depthCase, std::ostream* pStream)
{
    *pStream << depthCase.name;
}

class DepthCheckTest : public ::testing::TestWithParam<DepthCase> {};

// Catches a format delivered at another depth without a warning, or a warning for one that
// arrives as its name says.
TEST_P(DepthCheckTest, WarnsExactlyWhenTheDepthIsNotTheNamedOne)
{
    const QString text = SettingCheck::depth(GetParam().nFormat, GetParam().nDelivered);
    EXPECT_EQ(!text.isEmpty(), GetParam().bWarns) << text.toStdString();
    if (GetParam().bWarns) {
        EXPECT_TRUE(text.contains(QStringLiteral("arrive with %1 bits per pixel").arg(GetParam().nDelivered)))
            << text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, DepthCheckTest, ::testing::Values(
    DepthCase{"Gray8As8", VxImageFormat_GRAY8, 8, false},
    DepthCase{"Gray16As8", VxImageFormat_GRAY16, 8, true},
    DepthCase{"Gray16As16", VxImageFormat_GRAY16, 16, false},
    DepthCase{"Rgb24As24", VxImageFormat_RGB24, 24, false},
    DepthCase{"Rgb32As24", VxImageFormat_RGB32, 24, true},
    DepthCase{"Rgb32As32", VxImageFormat_RGB32, 32, false},
    DepthCase{"Bgr24As8", VxImageFormat_BGR24, 8, true},
    DepthCase{"Rgb48As8", VxImageFormat_RGB48, 8, true},
    DepthCase{"NoFormatNamesNoDepth", VxImageFormat_None, 8, false}),
    [](const ::testing::TestParamInfo<DepthCase>& testInfo) { return std::string(testInfo.param.name); });

struct RangeCase {
    const char* name;
    int32_t nValue;
    CPropertyRanges::Range range;
    bool bWarns;
};

void PrintTo(const RangeCase& rangeCase, std::ostream* pStream)
{
    *pStream << rangeCase.name;
}

class RangeCheckTest : public ::testing::TestWithParam<RangeCase> {};

// Catches refused values that pass in silence, the bounds themselves taken as outside, a
// warning for automatic control (0), and one where the camera reported no range.
TEST_P(RangeCheckTest, ExposureAndGainWarnExactlyOutsideTheRange)
{
    const QString exposure = SettingCheck::exposure(GetParam().nValue, GetParam().range);
    const QString gain = SettingCheck::gain(GetParam().nValue, GetParam().range);
    EXPECT_EQ(!exposure.isEmpty(), GetParam().bWarns) << exposure.toStdString();
    EXPECT_EQ(!gain.isEmpty(), GetParam().bWarns) << gain.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Values, RangeCheckTest, ::testing::Values(
    RangeCase{"AtTheMinimum", 10, {true, 10, 100}, false},
    RangeCase{"AtTheMaximum", 100, {true, 10, 100}, false},
    RangeCase{"BelowTheMinimum", 9, {true, 10, 100}, true},
    RangeCase{"AboveTheMaximum", 101, {true, 10, 100}, true},
    RangeCase{"NegativeInsideASignedRange", -5, {true, -10, 10}, false},
    RangeCase{"AutomaticIsNeverRefused", 0, {true, 10, 100}, false},
    RangeCase{"UnknownRange", 500, {false, 0, 0}, false}),
    [](const ::testing::TestParamInfo<RangeCase>& testInfo) { return std::string(testInfo.param.name); });

} // namespace
