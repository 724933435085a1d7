// SPDX-License-Identifier: LGPL-2.1-or-later
// The built module loaded as a host loads it: by path, with the two entry points by plain name,
// the camera object read at its byte offsets and driven through its table of operations.
#include "icameraobject.h"
#include "loadedmodule.h"
#include "nullobserver.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class ModuleLoad : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(m_module.error(), ""); }

    template <typename T>
    static T At(const ICameraObject* pCamera, size_t nOffset)
    {
        T value;
        std::memcpy(&value, reinterpret_cast<const uint8_t*>(pCamera) + nOffset, sizeof value);
        return value;
    }

    LoadedModule m_module{VXCAM_MODULE_PATH};
};

// Catches a module whose entry points are decorated, whose object differs in layout from
// the host's declarations, or whose table of operations is out of order.
TEST_F(ModuleLoad, HostCreatesReadsAtOffsetsDrivesAndDeletesACamera)
{
    CameraParam param;
    param.strCameraName = QStringLiteral("no-such-camera");
    param.nImageFormat = VxImageFormat_GRAY16;
    NullObserver observer;
    ICameraObject* pCamera = m_module.create(&param, &observer);
    ASSERT_NE(pCamera, nullptr);

    EXPECT_EQ(At<CameraParam*>(pCamera, 0x08), &param);
    EXPECT_EQ(At<uint8_t>(pCamera, 0x10), 0u); // not opened
    EXPECT_EQ(At<uint8_t>(pCamera, 0x11), 0u); // not running
    EXPECT_EQ(At<uint8_t>(pCamera, 0x12), 1u); // reserved, true
    EXPECT_EQ(At<int32_t>(pCamera, 0x1C), 0);  // image size
    EXPECT_EQ(At<int32_t>(pCamera, 0x20), 16); // bits per pixel of GRAY16
    EXPECT_EQ(At<int32_t>(pCamera, 0x38), 1);  // requested trigger mode
    EXPECT_EQ(At<void*>(pCamera, 0x40), nullptr);
    EXPECT_EQ(At<void*>(pCamera, 0x50), &observer);
    EXPECT_EQ(At<uint8_t>(pCamera, 0x80), 0u); // not busy

    pCamera->m_nTriggerMode = TriggerMode_FreeRun;
    EXPECT_EQ(At<int32_t>(pCamera, 0x38), 2);
    EXPECT_EQ(pCamera->IReservedC(), 0);
    EXPECT_EQ(pCamera->IReservedE(-7), 0);
    ASSERT_NE(pCamera->IGetImageBuffer(), nullptr);
    EXPECT_EQ(*pCamera->IGetImageBuffer(), '\0');
    EXPECT_EQ(pCamera->IStartCamera(), 0); // not opened
    EXPECT_EQ(pCamera->ISnapDefault(), 0); // not running
    pCamera->IStopCamera();
    pCamera->ICloseCamera();
    m_module.destroy(pCamera);
    EXPECT_EQ(param.strCameraName, QStringLiteral("no-such-camera"));
}

// Catches a create that reads a missing record.
TEST_F(ModuleLoad, CreateWithoutRecordAnswersNull)
{
    EXPECT_EQ(m_module.create(nullptr, nullptr), nullptr);
    m_module.destroy(nullptr);
}

} // namespace
