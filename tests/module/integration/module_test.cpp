// SPDX-License-Identifier: LGPL-2.1-or-later
// The built vxCam_120d.so loaded as a host loads it, driving fake cameras through our library.
#include "fakecamera.h"
#include "fakecameraprocess.h"
#include "latch.h"
#include "loopbackaddress.h"

#include "icameraobject.h"
#include "frameseen.h"
#include "loadedmodule.h"
#include "recordingobserver.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

constexpr std::chrono::seconds kFrameWait {10};
constexpr std::chrono::seconds kLossWait {30};

// The module logs through Qt in this very process, so its lines come to this handler. The
// library's own threads may still log while a test ends (the release of a device closed from
// inside a delivery runs later), so a capture ends only once no line is being taken.
class LogCapture {
public:
    LogCapture()
    {
        std::lock_guard<std::mutex> lock(s_handlerMutex);
        s_pActive = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        std::lock_guard<std::mutex> lock(s_handlerMutex);
        qInstallMessageHandler(m_previous);
        s_pActive = nullptr;
    }

    bool waitForWarning(const QString& strLine, std::chrono::seconds limit) { return waitFor(QtWarningMsg, strLine, limit); }

    bool waitFor(QtMsgType type, const QString& strLine, std::chrono::seconds limit)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] { return countLocked(type, strLine, false) > 0; });
    }

    int count(const QString& strLine) const { return count(QtWarningMsg, strLine); }

    int count(QtMsgType type, const QString& strLine) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return countLocked(type, strLine, false);
    }

    int countStartingWith(QtMsgType type, const QString& strPrefix) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return countLocked(type, strPrefix, true);
    }

private:
    struct Line {
        QtMsgType type;
        QString strText;
    };

    static void handle(QtMsgType type, const QMessageLogContext&, const QString& strMessage)
    {
        std::lock_guard<std::mutex> active(s_handlerMutex);
        LogCapture* pActive = s_pActive.load();
        if (pActive == nullptr)
            return;
        {
            std::lock_guard<std::mutex> lock(pActive->m_mutex);
            pActive->m_lines.push_back({type, strMessage});
        }
        pActive->m_changed.notify_all();
    }

    int countLocked(QtMsgType type, const QString& strText, bool bPrefix) const
    {
        return static_cast<int>(std::count_if(m_lines.begin(), m_lines.end(), [&](const Line& line) {
            return line.type == type && (bPrefix ? line.strText.startsWith(strText) : line.strText == strText);
        }));
    }

    // Held while a line is taken and while a capture starts or ends.
    static inline std::mutex s_handlerMutex;
    static inline std::atomic<LogCapture*> s_pActive {nullptr};
    QtMessageHandler m_previous = nullptr;
    // Guards m_lines; any thread that logs appends, the test thread reads.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Line> m_lines;
};

}

class ModuleTest : public ::testing::Test {
protected:
    static constexpr const char* kAddress = "127.0.0.21";
    static constexpr const char* kSerial = "VXMOD21";

    void SetUp() override
    {
        ASSERT_EQ(m_module.error(), "");
    }

    void TearDown() override
    {
        if (m_pCamera != nullptr) {
            m_pCamera->ICloseCamera();
            m_module.destroy(m_pCamera);
        }
        m_pFake.reset();
        // The module's static state and the library stay loaded, as in a host that keeps them.
    }

    // An in-process fake camera and a camera object of the module opened on it. A camera that
    // cannot be set up fails the test: callers wrap this in ASSERT_NO_FATAL_FAILURE.
    void openOnFake(int32_t nExposure, int32_t nGain, emVxImageFormat eFormat = VxImageFormat_GRAY8)
    {
        m_pFake = std::make_unique<FakeCamera>(kAddress, kSerial);
        ASSERT_TRUE(m_pFake->isRunning()) << m_pFake->why();
        prepare(m_pFake->name(), nExposure, nGain, eFormat);
        ASSERT_EQ(m_pCamera->IOpenCamera(), 1);
    }

    void prepare(const std::string& strName, int32_t nExposure, int32_t nGain, emVxImageFormat eFormat = VxImageFormat_GRAY8)
    {
        m_param.strCameraName = QString::fromStdString(strName);
        m_param.nImageFormat = eFormat;
        m_param.nExposure = nExposure;
        m_param.nGain = nGain;
        m_pCamera = m_module.create(&m_param, &m_observer);
        ASSERT_NE(m_pCamera, nullptr);
    }

    // Starts free-running, waits until the observer has this many more frames, and stops.
    void runFreely(size_t nFrames)
    {
        const size_t nBefore = m_observer.frames().size();
        m_pCamera->m_nTriggerMode = TriggerMode_FreeRun;
        ASSERT_EQ(m_pCamera->IStartCamera(), 1);
        ASSERT_TRUE(m_observer.waitForFrames(nBefore + nFrames)) << "no frames from the started camera";
        m_pCamera->IStopCamera();
    }

    LoadedModule m_module{VXCAM_MODULE_PATH};
    std::unique_ptr<FakeCamera> m_pFake;
    CameraParam m_param;
    RecordingObserver m_observer;
    ICameraObject* m_pCamera = nullptr;
};

// Catches a list that misses the camera, an open that does not apply exposure and gain,
// and frames delivered without geometry, pixels or the busy flag raised.
TEST_F(ModuleTest, ListOpenAndFreeRunningFramesWithGeometry)
{
    ASSERT_NO_FATAL_FAILURE(openOnFake(5000, 3));
    const QList<QString> names = m_pCamera->IGetCameraList();
    EXPECT_TRUE(names.contains(QString::fromStdString(m_pFake->name())));
    EXPECT_EQ(m_pFake->readRegister(ARV_FAKE_CAMERA_REGISTER_EXPOSURE_TIME_US), 5000u);
    EXPECT_EQ(m_pFake->readRegister(ARV_FAKE_CAMERA_REGISTER_GAIN_RAW), 3u);

    m_pCamera->m_nTriggerMode = TriggerMode_FreeRun;
    ASSERT_EQ(m_pCamera->IStartCamera(), 1);
    ASSERT_TRUE(m_observer.waitForFrames(5));
    m_pCamera->IStopCamera();
    EXPECT_FALSE(m_pCamera->m_bRunning);

    const auto frames = m_observer.frames();
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].nWidth, ARV_FAKE_CAMERA_WIDTH_DEFAULT);
        EXPECT_EQ(frames[i].nHeight, ARV_FAKE_CAMERA_HEIGHT_DEFAULT);
        EXPECT_EQ(frames[i].nBitsPerPixel, 8);
        EXPECT_NE(frames[i].pFrameData, nullptr);
        EXPECT_TRUE(frames[i].bBusy);
        if (i > 0) {
            EXPECT_GT(frames[i].nFrameNumber, frames[i - 1].nFrameNumber);
        }
    }
    m_pCamera->ICloseCamera();
    EXPECT_FALSE(m_pCamera->m_bOpened);
}

// Catches snaps that fire no trigger or several frames, and a start in mode 1 that leaves
// the camera free-running (at 1000 frames/s it would flood the count).
TEST_F(ModuleTest, SoftwareTriggeredModeGivesOneFramePerSnap)
{
    ASSERT_NO_FATAL_FAILURE(openOnFake(1000, 1));
    m_pFake->setFramePeriodMicroseconds(1000);
    m_pFake->setTriggerFrequency(1000.0);
    m_pCamera->m_nTriggerMode = TriggerMode_Software;
    ASSERT_EQ(m_pCamera->IStartCamera(), 1);
    constexpr size_t kSnaps = 4;
    for (size_t i = 1; i <= kSnaps; ++i) {
        ASSERT_EQ(m_pCamera->ISnapCamera(VxTriggerDirection_Default), 1);
        ASSERT_TRUE(m_observer.waitForFrames(i)) << "no frame for snap " << i;
    }
    m_pCamera->IStopCamera();
    EXPECT_EQ(m_observer.frames().size(), kSnaps);
}

// Catches frame numbers that do not start over at each run, which would make the limit of
// mode 3 refuse from the first frame, or that never reach it. Each snap is asked on the host's
// thread while the frame it is judged on is held in the observer.
TEST_F(ModuleTest, FrameLimitModeRefusesSnapsOnceTheLimitIsReached)
{
    ASSERT_NO_FATAL_FAILURE(openOnFake(1000, 1));
    constexpr uint32_t kLimit = 5;
    m_pCamera->m_nFrameLimit = kLimit;
    m_pCamera->m_nTriggerMode = TriggerMode_FreeRunLimited;
    m_observer.holdAt(kLimit - 1);
    ASSERT_EQ(m_pCamera->IStartCamera(), 1);
    const uint32_t nBelow = m_observer.waitUntilHeld();
    ASSERT_EQ(nBelow, kLimit - 1);
    EXPECT_EQ(m_pCamera->ISnapCamera(VxTriggerDirection_Default), 1) << "below the limit";
    m_observer.holdAt(kLimit);
    m_observer.release();
    const uint32_t nAt = m_observer.waitUntilHeld();
    ASSERT_EQ(nAt, kLimit);
    EXPECT_EQ(m_pCamera->ISnapCamera(VxTriggerDirection_Default), 0) << "at the limit";
    m_observer.release();
    m_pCamera->IStopCamera();
    EXPECT_EQ(m_observer.frames().front().nFrameNumber, 1u);
}

// Catches a loss that is never reported or reported more than once, and stop or close that
// hang on the lost device.
TEST_F(ModuleTest, DeviceLossGivesTheWarningLineOnce)
{
    constexpr const char* kLossAddress = "127.0.0.29";
    std::string strWhy;
    ASSERT_TRUE(ensureLoopbackAddress(kLossAddress, strWhy)) << strWhy;
    FakeCameraProcess helper(kLossAddress, "VXMOD29");
    ASSERT_TRUE(helper.isReady()) << helper.why();
    LogCapture log;
    prepare(helper.name(), 1000, 1);
    ASSERT_EQ(m_pCamera->IOpenCamera(), 1);
    m_pCamera->m_nTriggerMode = TriggerMode_FreeRun;
    ASSERT_EQ(m_pCamera->IStartCamera(), 1);
    ASSERT_TRUE(m_observer.waitForFrames(2));

    helper.kill();
    const QString strLine = QStringLiteral("*****************************cam %1 lost : ").arg(QString::fromStdString(helper.name()));
    ASSERT_TRUE(log.waitForWarning(strLine, kLossWait));
    m_pCamera->IStopCamera();
    m_pCamera->ICloseCamera();
    EXPECT_EQ(log.count(strLine), 1);
    m_module.destroy(m_pCamera);
    m_pCamera = nullptr;
}

// Catches geometry kept from before a reopen in another format: the host would be told 24 bits
// per pixel for the 8-bit frames it is handed and read three times past their end.
TEST_F(ModuleTest, ReopenInAnotherFormatDeliversTheGeometryOfTheNewFrames)
{
    ASSERT_NO_FATAL_FAILURE(openOnFake(1000, 1, VxImageFormat_RGB24));
    ASSERT_NO_FATAL_FAILURE(runFreely(2));
    const size_t nColour = m_observer.frames().size();
    m_pCamera->ICloseCamera();
    m_param.nImageFormat = VxImageFormat_GRAY8;
    ASSERT_EQ(m_pCamera->IOpenCamera(), 1);
    ASSERT_NO_FATAL_FAILURE(runFreely(2));

    const auto frames = m_observer.frames();
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].nBitsPerPixel, i < nColour ? 24 : 8) << "frame " << i;
        EXPECT_EQ(frames[i].nWidth, ARV_FAKE_CAMERA_WIDTH_DEFAULT);
        EXPECT_EQ(frames[i].nHeight, ARV_FAKE_CAMERA_HEIGHT_DEFAULT);
    }
}

// Catches an observer's exception that crosses the module and the library into Aravis's
// thread (the host process aborts), stops the frames, or gives one warning per frame.
TEST_F(ModuleTest, ObserverThatThrowsGetsFurtherFramesAndOneWarning)
{
    LogCapture log;
    ASSERT_NO_FATAL_FAILURE(openOnFake(1000, 1));
    m_observer.setOnFrame([](ICameraObject*) { throw std::runtime_error("host fault"); });
    ASSERT_NO_FATAL_FAILURE(runFreely(5));
    EXPECT_FALSE(m_pCamera->m_bRunning);
    const QString strWarning = QStringLiteral("OnCameraFrame of cam %1 threw").arg(QString::fromStdString(m_pFake->name()));
    EXPECT_EQ(log.countStartingWith(QtWarningMsg, strWarning), 1);
}

class ModuleRestartTest : public ModuleTest, public ::testing::WithParamInterface<int32_t> {};

// Catches a start on a running free-running camera that leaves the trigger enabled by its
// first call: the camera then waits for triggers that never come while the start answered 1.
TEST_P(ModuleRestartTest, RepeatedStartKeepsTheFramesFlowing)
{
    ASSERT_NO_FATAL_FAILURE(openOnFake(1000, 1));
    m_pCamera->m_nFrameLimit = 1000000;
    m_pCamera->m_nTriggerMode = GetParam();
    ASSERT_EQ(m_pCamera->IStartCamera(), 1);
    ASSERT_TRUE(m_observer.waitForFrames(2));
    ASSERT_EQ(m_pCamera->IStartCamera(), 1);
    const size_t nAtRestart = m_observer.frames().size();
    EXPECT_TRUE(m_observer.waitForFrames(nAtRestart + 5)) << "the repeated start stopped the frames";
    m_pCamera->IStopCamera();
}

INSTANTIATE_TEST_SUITE_P(FreeRunningModes, ModuleRestartTest, ::testing::Values(TriggerMode_FreeRun, TriggerMode_FreeRunLimited),
    [](const ::testing::TestParamInfo<int32_t>& p) { return "Mode" + std::to_string(p.param); });

class ModuleCloseInsideTest : public ModuleTest, public ::testing::WithParamInterface<bool> {};

// Catches a close from inside OnCameraFrame that the library refuses while the module drops
// its handle anyway, so that the device stays claimed and no camera object can open it again,
// and one that lets further frames through.
TEST_P(ModuleCloseInsideTest, CloseFromInsideOnCameraFrameStopsDeliveryAndFreesTheDevice)
{
    const bool bAnotherObject = GetParam();
    ASSERT_NO_FATAL_FAILURE(openOnFake(1000, 1));
    Latch closed;
    std::atomic<size_t> nFramesAtClose {0};
    m_observer.setOnFrame([&](ICameraObject* pSeen) {
        if (closed.isRaised())
            return;
        pSeen->ICloseCamera();
        nFramesAtClose = m_observer.frames().size();
        closed.raise();
    });
    m_pCamera->m_nTriggerMode = TriggerMode_FreeRun;
    ASSERT_EQ(m_pCamera->IStartCamera(), 1);
    ASSERT_TRUE(closed.wait(kFrameWait)) << "no frame arrived";
    EXPECT_FALSE(m_pCamera->m_bOpened);
    EXPECT_FALSE(m_pCamera->m_bRunning);
    EXPECT_EQ(m_observer.frames().size(), nFramesAtClose.load()) << "a frame came after the close";
    m_observer.setOnFrame(nullptr);

    if (bAnotherObject) {
        m_module.destroy(m_pCamera);
        m_pCamera = nullptr;
        prepare(m_pFake->name(), 1000, 1);
    }
    ASSERT_EQ(m_pCamera->IOpenCamera(), 1) << "the device is still claimed by the closed grabber";
    ASSERT_NO_FATAL_FAILURE(runFreely(3));
}

INSTANTIATE_TEST_SUITE_P(Reopen, ModuleCloseInsideTest, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "AnotherObject" : "SameObject"; });

// Catches a Camera_Delete from inside OnCameraFrame that frees the camera under the frame path
// (a write into freed memory), never frees it, or leaves its device claimed for ever.
TEST_F(ModuleTest, DeleteFromInsideOnCameraFrameFreesTheCameraAndTheDevice)
{
    LogCapture log;
    ASSERT_NO_FATAL_FAILURE(openOnFake(1000, 1));
    std::atomic<bool> bDeleted {false};
    m_observer.setOnFrame([&](ICameraObject* pSeen) {
        if (!bDeleted.exchange(true))
            m_module.destroy(pSeen);
    });
    m_pCamera->m_nTriggerMode = TriggerMode_FreeRun;
    ASSERT_EQ(m_pCamera->IStartCamera(), 1);
    m_pCamera = nullptr;
    // Camera_Delete closes the device at once; the destructor, once the observer has returned,
    // is the last step, which its line starts.
    ASSERT_TRUE(log.waitFor(QtDebugMsg, QStringLiteral("~CCameraGige"), kFrameWait)) << "the camera was never destroyed";
    EXPECT_EQ(log.count(QtDebugMsg, QStringLiteral("ICloseCamera")), 1);
    m_observer.setOnFrame(nullptr);

    prepare(m_pFake->name(), 1000, 1);
    ASSERT_EQ(m_pCamera->IOpenCamera(), 1) << "the device is still claimed by the deleted camera";
    ASSERT_NO_FATAL_FAILURE(runFreely(3));
}
