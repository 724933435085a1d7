// SPDX-License-Identifier: LGPL-2.1-or-later
// A camera that vanishes and comes back on the same address, through the built module.
#include "fakecameraprocess.h"
#include "framecounter.h"
#include "loadedmodule.h"
#include "logcapture.h"
#include "loopbackaddress.h"

#include <QtCore/QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

constexpr const char* kAddress = "127.0.0.45";
constexpr const char* kSerial = "VXBACK45";
// Aravis notices a silent device after about six seconds of failed heartbeats.
constexpr std::chrono::seconds kLossWait {30};

bool waitForLine(const LogCapture& log, const std::string& strLine)
{
    const auto deadline = std::chrono::steady_clock::now() + kLossWait;
    for (;;) {
        const std::vector<std::string> texts = log.texts();
        if (std::find(texts.begin(), texts.end(), strLine) != texts.end())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}

// Catches a lost device that cannot be opened again once it is back (its name still held, its
// old session's goodbye writes reaching the new one), and a reopened camera that gives no
// frames or numbers them on from the lost run.
TEST(ModuleReopenTest, CameraBackOnTheSameAddressStreamsAgainAfterCloseAndOpen)
{
    std::string strWhy;
    ASSERT_TRUE(ensureLoopbackAddress(kAddress, strWhy)) << strWhy;
    LoadedModule module(VXCAM_MODULE_PATH);
    ASSERT_EQ(module.error(), "");
    auto pHelper = std::make_unique<FakeCameraProcess>(kAddress, kSerial);
    ASSERT_TRUE(pHelper->isReady()) << pHelper->why();
    CameraParam param;
    param.strCameraName = QString::fromStdString(pHelper->name());
    param.nImageFormat = VxImageFormat_GRAY8;
    FrameCounter frames;
    ICameraObject* pCamera = module.create(&param, &frames);
    ASSERT_NE(pCamera, nullptr);
    pCamera->m_nTriggerMode = TriggerMode_FreeRun;
    ASSERT_EQ(pCamera->IOpenCamera(), 1);
    ASSERT_EQ(pCamera->IStartCamera(), 1);
    ASSERT_TRUE(frames.waitForFrames(2));

    LogCapture log;
    pHelper->kill();
    ASSERT_TRUE(waitForLine(log, "*****************************cam " + pHelper->name() + " lost : "));
    pCamera->IStopCamera();
    pCamera->ICloseCamera();
    EXPECT_FALSE(pCamera->m_bOpened);

    pHelper = std::make_unique<FakeCameraProcess>(kAddress, kSerial);
    ASSERT_TRUE(pHelper->isReady()) << pHelper->why();
    const size_t nBefore = frames.numbers().size();
    ASSERT_EQ(pCamera->IOpenCamera(), 1) << "the camera that came back does not open";
    ASSERT_EQ(pCamera->IStartCamera(), 1);
    EXPECT_TRUE(frames.waitForFrames(nBefore + 3)) << "no frames from the camera that came back";
    pCamera->IStopCamera();
    pCamera->ICloseCamera();
    module.destroy(pCamera);
    const std::vector<uint32_t> numbers = frames.numbers();
    ASSERT_GT(numbers.size(), nBefore);
    EXPECT_EQ(numbers[nBefore], 1u) << "the new run numbers on from the lost one";
}
