// SPDX-License-Identifier: LGPL-2.1-or-later
// Device ids through the built module: every listed name opens its camera, whatever bytes its id holds.
#include "fakecameraprocess.h"
#include "framecounter.h"
#include "loadedmodule.h"
#include "loopbackaddress.h"

#include <QtCore/QString>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

constexpr const char* kAddress = "127.0.0.43";

struct IdCase {
    const char* szName;
    std::string strSerial;
    // The name the module lists for the camera, as UTF-8 bytes.
    std::string strListed;
};

const IdCase kIdCases[] = {
    {"Ascii", "VXID43", "Aravis-Fake-VXID43"},
    {"InvalidUtf8", "VX\xff\xfe" "43", "Aravis-Fake-VX\\xff\\xfe43"},
    {"TruncatedUtf8Sequence", "VX43\xc3", "Aravis-Fake-VX43\\xc3"},
    {"InvalidUtf8AndABackslash", "VX\\\xff", "Aravis-Fake-VX\\x5c\\xff"},
    {"Utf8WithABackslashKeptAsItIs", "VX\\43", "Aravis-Fake-VX\\43"},
    {"Utf8BeyondAsciiKeptAsItIs", "VXK\xc3\xa4mera", "Aravis-Fake-VXK\xc3\xa4mera"},
};

}

class ModuleDeviceIdTest : public ::testing::TestWithParam<IdCase> {
protected:
    void SetUp() override { ASSERT_EQ(m_module.error(), ""); }

    void TearDown() override
    {
        if (m_pCamera != nullptr) {
            m_pCamera->ICloseCamera();
            m_module.destroy(m_pCamera);
        }
    }

    LoadedModule m_module {VXCAM_MODULE_PATH};
    // Outlives the camera object's close, which would otherwise wait out a vanished device.
    std::unique_ptr<FakeCameraProcess> m_pHelper;
    CameraParam m_param;
    FrameCounter m_frames;
    ICameraObject* m_pCamera = nullptr;
};

// Catches an id whose bytes do not survive the host's text round trip (listed as UTF-8, opened
// in the local 8-bit encoding), so the camera is listed but cannot be opened by its name, and
// an escaping that changes ids that needed none.
TEST_P(ModuleDeviceIdTest, TheListedNameOpensTheCameraAndFramesFlow)
{
    std::string strWhy;
    ASSERT_TRUE(ensureLoopbackAddress(kAddress, strWhy)) << strWhy;
    m_pHelper = std::make_unique<FakeCameraProcess>(kAddress, GetParam().strSerial);
    ASSERT_TRUE(m_pHelper->isReady()) << m_pHelper->why();
    m_param.nImageFormat = VxImageFormat_GRAY8;
    m_pCamera = m_module.create(&m_param, &m_frames);
    ASSERT_NE(m_pCamera, nullptr);

    // The camera is the only one in this test's private network.
    const QList<QString> names = m_pCamera->IGetCameraList();
    ASSERT_EQ(names.size(), 1);
    EXPECT_EQ(names.front().toStdString(), GetParam().strListed);
    m_param.strCameraName = names.front();
    ASSERT_EQ(m_pCamera->IOpenCamera(), 1) << "the listed name opens nothing";
    m_pCamera->m_nTriggerMode = TriggerMode_FreeRun;
    ASSERT_EQ(m_pCamera->IStartCamera(), 1);
    EXPECT_TRUE(m_frames.waitForFrames(3));
    m_pCamera->IStopCamera();
}

INSTANTIATE_TEST_SUITE_P(Ids, ModuleDeviceIdTest, ::testing::ValuesIn(kIdCases),
                         [](const ::testing::TestParamInfo<IdCase>& testInfo) { return testInfo.param.szName; });
