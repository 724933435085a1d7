// SPDX-License-Identifier: LGPL-2.1-or-later
// A camera another application controls, opened through the built module, which opens by name without listing first.
#include "controllerprocess.h"
#include "discoveryresponder.h"
#include "fakecamera.h"
#include "loadedmodule.h"
#include "logcapture.h"
#include "nullobserver.h"

#include <QtCore/QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

constexpr const char* kAddress = "127.0.0.46";
constexpr const char* kSerial = "VXCTL46";
constexpr const char* kResponderAddress = "127.0.0.47";

}

// Catches IOpenCamera on a camera another application controls that waits out Aravis's two
// attempts to take control (5 s) before it answers 0: the module names the device and the
// library asks the device itself, claiming nothing.
TEST(ModuleControlledTest, OpeningACameraAnotherApplicationControlsClaimsNothingAndAnswersZero)
{
    FakeCamera camera(kAddress, kSerial);
    ASSERT_TRUE(camera.isRunning()) << camera.why();
    ControllerProcess other(camera.name());
    ASSERT_TRUE(other.waitForFramesBeyond(0)) << "the other application never streamed";
    DiscoveryResponder responder(kResponderAddress, kAddress, {"Aravis", "Fake", "VXRESP47", {0x02, 0, 0, 0, 0, 0x47}});
    ASSERT_TRUE(responder.isRunning()) << responder.why();
    LoadedModule module(VXCAM_MODULE_PATH);
    ASSERT_EQ(module.error(), "");
    CameraParam param;
    param.strCameraName = QStringLiteral("Aravis-Fake-VXRESP47");
    param.nImageFormat = VxImageFormat_GRAY8;
    NullObserver observer;
    ICameraObject* pCamera = module.create(&param, &observer);
    ASSERT_NE(pCamera, nullptr);

    LogCapture log;
    EXPECT_EQ(pCamera->IOpenCamera(), 0);
    EXPECT_EQ(responder.controlClaims(), 0u) << "the open tried to take control of the device";
    const std::vector<std::string> texts = log.texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "open Aravis-Fake-VXRESP47: another application controls the device"), 1);
    module.destroy(pCamera);
    const unsigned long nFramesAfterOpen = other.frames();
    EXPECT_TRUE(other.waitForFramesBeyond(nFramesAfterOpen + 10)) << "the other application stopped receiving";
}
