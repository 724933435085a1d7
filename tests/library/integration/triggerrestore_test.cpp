// SPDX-License-Identifier: LGPL-2.1-or-later
// The camera's trigger as the library found it at open, once the library has closed the camera.
#include "grabberfixture.h"
#include "opendevices.h"

#include <arv.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Snapshot of the trigger features as text. The test takes one before the library opens the camera
// and one after it has closed it, and passes when the two are equal.
struct FoundTrigger {
    std::string strSelector;
    std::string strMode;
    std::string strSource;
};

bool operator==(const FoundTrigger& a, const FoundTrigger& b)
{
    return a.strSelector == b.strSelector && a.strMode == b.strMode && a.strSource == b.strSource;
}

// Lets a failed EXPECT_EQ print both snapshots readably, for example FrameStart/Off/Line0.
std::ostream& operator<<(std::ostream& out, const FoundTrigger& trigger)
{
    return out << trigger.strSelector << "/" << trigger.strMode << "/" << trigger.strSource;
}

std::string readFeature(ArvDevice* pDevice, const char* szFeature)
{
    GError* error = nullptr;
    const char* szValue = arv_device_get_string_feature_value(pDevice, szFeature, &error);
    // Copies the text into a std::string, so the result does not depend on the device's lifetime.
    // A failed read gives a marker instead of ending the test.
    std::string strValue = szValue != nullptr && error == nullptr ? szValue : "(unreadable)";
    g_clear_error(&error);
    return strValue;
}

// Through Aravis itself, as another application sees the camera; optionally writes the
// frame-start trigger first.
FoundTrigger throughAravis(const std::string& strName, const char* szMode = nullptr, const char* szSource = nullptr)
{
    GError* error = nullptr;
    ArvCamera* pCamera = arv_camera_new(strName.c_str(), &error);
    if (pCamera == nullptr) {
        g_clear_error(&error);
        ADD_FAILURE() << "Aravis cannot open " << strName;
        return {};
    }
    ArvDevice* pDevice = arv_camera_get_device(pCamera);
    // Mode and source are read per selector, so FrameStart is selected before either is written or
    // read. The selector in the result is therefore the one set here.
    arv_device_set_string_feature_value(pDevice, "TriggerSelector", "FrameStart", &error);
    if (szSource != nullptr)
        arv_device_set_string_feature_value(pDevice, "TriggerSource", szSource, &error);
    if (szMode != nullptr)
        arv_device_set_string_feature_value(pDevice, "TriggerMode", szMode, &error);
    EXPECT_EQ(error, nullptr) << (error != nullptr ? error->message : "");
    g_clear_error(&error);
    FoundTrigger trigger {readFeature(pDevice, "TriggerSelector"), readFeature(pDevice, "TriggerMode"),
                          readFeature(pDevice, "TriggerSource")};
    // The device is borrowed from the camera and must not be used after this. Giving up the camera
    // here keeps this helper from still holding it when the library opens it.
    g_object_unref(pCamera);
    return trigger;
}

struct TriggerCase {
    const char* szName;
    const char* szFoundMode;
    bool bEnable;
};

}

// GrabberTest already brings the gtest Test base, so only the parameter interface is added;
// TestWithParam would bring a second one.
class TriggerRestoreTest : public GrabberTest, public ::testing::WithParamInterface<TriggerCase> {};

// Catches a close that leaves the camera in the library's trigger (another application then
// gets no frames, or triggered ones): mode and source as found, whatever IC_EnableTrigger did.
TEST_P(TriggerRestoreTest, CloseLeavesTheTriggerAsTheOpenFoundIt)
{
    const TriggerCase& trigger = GetParam();
    const std::string strName = m_pCamera->name();
    const FoundTrigger found = throughAravis(strName, trigger.szFoundMode, "Line0");
    // Two unreadable sources would compare equal at the end, so the write must be seen to have
    // worked first.
    ASSERT_EQ(found.strSource, "Line0");

    openCamera();
    ASSERT_EQ(IC_EnableTrigger(m_hGrabber, trigger.bEnable ? 1 : 0), IC_SUCCESS);
    ASSERT_EQ(IC_StartLive(m_hGrabber, 0), IC_SUCCESS);
    ASSERT_EQ(IC_StopLive(m_hGrabber), IC_SUCCESS);
    ASSERT_EQ(IC_CloseVideoCaptureDevice(m_hGrabber), IC_SUCCESS);
    OpenDevices::waitWhileReleasing(strName);

    // Without a mode or source argument the helper writes neither, so it reads what the close
    // left.
    EXPECT_EQ(throughAravis(strName), found);
}

// Each case asks for the opposite of the mode found: Off is enabled, On is disabled. A close that
// restored nothing would leave the wrong mode in both.
INSTANTIATE_TEST_SUITE_P(Triggers, TriggerRestoreTest,
                         ::testing::Values(TriggerCase {"FoundOffEnabled", "Off", true}, TriggerCase {"FoundOnDisabled", "On", false}),
                         [](const ::testing::TestParamInfo<TriggerCase>& testInfo) { return testInfo.param.szName; });
