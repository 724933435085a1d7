// SPDX-License-Identifier: LGPL-2.1-or-later
// Cameras whose GenICam description cannot be used: the open fails with a warning saying why.
#include "framerecorder.h"
#include "loopbackaddress.h"
#include "logcapture.h"
#include "tisgrabber.h"

#include <arv.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include <unistd.h>

namespace {

constexpr const char* kAddress = "127.0.0.51";
constexpr const char* kSerial = "VXDESC51";

std::string fakeCameraXml()
{
    ArvFakeCamera* pTemplate = arv_fake_camera_new(kSerial);
    size_t nSize = 0;
    const char* szXml = arv_fake_camera_get_genicam_xml(pTemplate, &nSize);
    std::string strXml(szXml, nSize);
    g_object_unref(pTemplate);
    return strXml;
}

// The element that defines the feature keeps its body under another name, so every reference
// to the feature finds nothing.
std::string withoutFeature(std::string strXml, const std::string& strElement, const std::string& strFeature)
{
    const std::string strDefinition = "<" + strElement + " Name=\"" + strFeature + "\"";
    const size_t nAt = strXml.find(strDefinition);
    if (nAt == std::string::npos)
        return {};
    strXml.replace(nAt, strDefinition.size(), "<" + strElement + " Name=\"VxRemoved" + strFeature + "\"");
    return strXml;
}

bool contains(std::string strText, std::string strPart)
{
    for (std::string* pText : {&strText, &strPart})
        std::transform(pText->begin(), pText->end(), pText->begin(), [](unsigned char c) { return std::tolower(c); });
    return strText.find(strPart) != std::string::npos;
}

struct DescriptionCase {
    const char* szName;
    // The description the camera serves, made from the fake camera's own; empty when the
    // original lacks what the case changes.
    std::function<std::string(const std::string&)> make;
    // Found in the open's warning, in any case; null for a description that must open and stream.
    const char* szWhy;
};

const DescriptionCase kCases[] = {
    {"Intact", [](const std::string& strXml) { return strXml; }, nullptr},
    {"NotXml", [](const std::string&) { return std::string("this is no description at all\n"); }, "genicam"},
    {"TruncatedInTheMiddle", [](const std::string& strXml) { return strXml.substr(0, strXml.size() / 2); }, "genicam"},
    {"EmptyRegisterDescription",
     [](const std::string&) { return std::string("<?xml version=\"1.0\"?>\n<RegisterDescription></RegisterDescription>\n"); },
     "Width"},
    {"WithoutWidth", [](const std::string& strXml) { return withoutFeature(strXml, "Integer", "Width"); }, "Width"},
    {"WithoutHeight", [](const std::string& strXml) { return withoutFeature(strXml, "Integer", "Height"); }, "Height"},
    {"WithoutPixelFormat", [](const std::string& strXml) { return withoutFeature(strXml, "Enumeration", "PixelFormat"); },
     "PixelFormat"},
    {"WithoutPayloadSize", [](const std::string& strXml) { return withoutFeature(strXml, "IntSwissKnife", "PayloadSize"); },
     "PayloadSize"},
    {"WithoutAcquisitionStart",
     [](const std::string& strXml) { return withoutFeature(strXml, "Command", "AcquisitionStart"); }, "AcquisitionStart"},
    {"WithoutAcquisitionStop",
     [](const std::string& strXml) { return withoutFeature(strXml, "Command", "AcquisitionStop"); }, "AcquisitionStop"},
};

}

class DescriptionTest : public ::testing::TestWithParam<DescriptionCase> {
protected:
    void SetUp() override
    {
        std::string strWhy;
        ASSERT_TRUE(ensureLoopbackAddress(kAddress, strWhy)) << strWhy;
        const std::string strXml = GetParam().make(fakeCameraXml());
        ASSERT_FALSE(strXml.empty()) << "the fake camera's description no longer has what this case changes";
        m_strFile = "/tmp/vxcam-description-" + std::to_string(getpid()) + ".xml";
        std::ofstream(m_strFile) << strXml;
        m_pCamera = arv_gv_fake_camera_new_full(kAddress, kSerial, m_strFile.c_str());
        ASSERT_TRUE(m_pCamera != nullptr && arv_gv_fake_camera_is_running(m_pCamera)) << "no fake camera on " << kAddress;
        ASSERT_EQ(IC_InitLibrary(nullptr), IC_SUCCESS);
        m_hGrabber = IC_CreateGrabber();
    }

    void TearDown() override
    {
        IC_CloseLibrary();
        g_clear_object(&m_pCamera);
        std::remove(m_strFile.c_str());
    }

    std::string m_strFile;
    ArvGvFakeCamera* m_pCamera = nullptr;
    HGRABBER m_hGrabber = nullptr;
};

// Catches a camera whose description lacks what streaming needs being opened and started,
// answering success but never delivering a frame, and a refusal that does not say why.
TEST_P(DescriptionTest, UnusableDescriptionFailsTheOpenWithAWarningSayingWhy)
{
    const DescriptionCase& description = GetParam();
    const std::string strName = std::string("Aravis-Fake-") + kSerial;
    LogCapture log;
    const int32_t nOpened = IC_OpenDevByUniqueName(m_hGrabber, strName.c_str());
    if (description.szWhy == nullptr) {
        ASSERT_EQ(nOpened, IC_SUCCESS);
        FrameRecorder recorder;
        ASSERT_EQ(recorder.attach(m_hGrabber), IC_SUCCESS);
        ASSERT_EQ(IC_StartLive(m_hGrabber, 0), IC_SUCCESS);
        EXPECT_TRUE(recorder.waitForFrames(2)) << "the intact description gives no frames: the harness is broken";
        // Stopped while the recorder, which the stream thread calls, is still there.
        EXPECT_EQ(IC_StopLive(m_hGrabber), IC_SUCCESS);
        return;
    }
    EXPECT_EQ(nOpened, IC_ERROR);
    bool bExplained = false;
    std::string strWarnings;
    for (const LogCapture::Line& line : log.lines()) {
        if (line.eType != QtWarningMsg)
            continue;
        strWarnings += "\n  " + line.strText;
        bExplained = bExplained
            || (line.strText.find(strName) != std::string::npos && contains(line.strText, description.szWhy));
    }
    EXPECT_TRUE(bExplained) << "no warning naming the camera and '" << description.szWhy << "' among:" << strWarnings;
    EXPECT_EQ(IC_StartLive(m_hGrabber, 0), IC_ERROR);
    EXPECT_EQ(IC_CloseVideoCaptureDevice(m_hGrabber), IC_ERROR) << "nothing was left open";
}

INSTANTIATE_TEST_SUITE_P(Descriptions, DescriptionTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DescriptionCase>& testInfo) { return testInfo.param.szName; });
