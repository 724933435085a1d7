// SPDX-License-Identifier: LGPL-2.1-or-later
// The feature extras (tisgrabberfeatures.h) as a host calls them: the versioned struct, and devices not held.
#include "grabberfixture.h"

#include "tisgrabberfeatures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

// A struct of a later header: the library's fields, then more that it must not touch.
struct LaterInfo {
    TIS_FeatureInfo info;
    unsigned char abLater[64];
};

class FeatureInfoTest : public GrabberTest {
protected:
    void SetUp() override
    {
        GrabberTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        openCamera();
    }
};

// Catches a library that writes past the size the host's header knows, or does not say
// which size it filled.
TEST_F(FeatureInfoTest, FillsNoBytePastTheSizeTheHostKnows)
{
    LaterInfo later;
    std::memset(&later, 0xA5, sizeof(later));
    later.info.nSize = sizeof(LaterInfo);
    ASSERT_EQ(TIS_FindFeature(m_pCamera->name().c_str(), "Width", &later.info), 1);
    EXPECT_EQ(later.info.nSize, TIS_FEATURE_INFO_SIZE_1);
    EXPECT_STREQ(later.info.szName, "Width");
    EXPECT_EQ(later.info.nType, static_cast<uint32_t>(TIS_FEATURE_INTEGER));
    for (unsigned char b : later.abLater)
        ASSERT_EQ(b, 0xA5);
}

// Catches a struct from an older, smaller header filled as if it were whole.
TEST_F(FeatureInfoTest, RefusesASizeBelowTheFirstVersion)
{
    TIS_FeatureInfo info {};
    info.nSize = TIS_FEATURE_INFO_SIZE_1 - 8;
    EXPECT_EQ(TIS_FindFeature(m_pCamera->name().c_str(), "Width", &info), 0);
    EXPECT_EQ(TIS_GetFeature(m_pCamera->name().c_str(), 0, &info), 0);
    EXPECT_EQ(info.szName[0], '\0');
}

// Catches an index walk that lists a feature twice, lists a category, or stops short of
// the features the description has.
TEST_F(FeatureInfoTest, ListsEachFeatureOnceByIndex)
{
    const int32_t nCount = TIS_GetFeatureCount(m_pCamera->name().c_str());
    ASSERT_GT(nCount, 10);
    std::set<std::string> names;
    for (int32_t i = 0; i < nCount; ++i) {
        TIS_FeatureInfo info {};
        info.nSize = sizeof(info);
        ASSERT_EQ(TIS_GetFeature(m_pCamera->name().c_str(), i, &info), 1) << i;
        EXPECT_TRUE(names.insert(info.szName).second) << info.szName;
        EXPECT_STRNE(info.szName, "ImageFormatControl");
    }
    EXPECT_EQ(names.count("Width"), 1u);
    EXPECT_EQ(names.count("PixelFormat"), 1u);
    TIS_FeatureInfo past {};
    past.nSize = sizeof(past);
    EXPECT_EQ(TIS_GetFeature(m_pCamera->name().c_str(), nCount, &past), 0);
}

// Catches feature calls that reach a device no grabber holds any more.
TEST_F(FeatureInfoTest, AnswersNoDeviceOnceTheDeviceIsClosed)
{
    ASSERT_EQ(IC_CloseVideoCaptureDevice(m_hGrabber), IC_SUCCESS);
    TIS_FeatureInfo info {};
    info.nSize = sizeof(info);
    EXPECT_EQ(TIS_GetFeatureCount(m_pCamera->name().c_str()), -1);
    EXPECT_EQ(TIS_FindFeature(m_pCamera->name().c_str(), "Width", &info), 0);
    EXPECT_EQ(TIS_SetFeature(m_pCamera->name().c_str(), "Width", "256"), TIS_FEATURE_NO_DEVICE);
    EXPECT_EQ(TIS_SetFeature(nullptr, "Width", "256"), TIS_FEATURE_NO_DEVICE);
}

} // namespace
