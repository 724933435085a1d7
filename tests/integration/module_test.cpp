// The built vxCam_120d.so loaded as a host loads it, driving fake cameras through our library.
#include "fakecamera.h"
#include "fakecameraprocess.h"
#include "latch.h"
#include "loopbackaddress.h"

#include "icameraobject.h"
#include "frameseen.h"
#include "loadedmodule.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

constexpr std::chrono::seconds kFrameWait {10};
constexpr std::chrono::seconds kLossWait {30};

class RecordingObserver : public ICameraObserver {
public:
    // The next frame numbered at least this is held inside OnCameraFrame until released, so
    // the host's thread can look at the camera while its frame number cannot move on.
    void holdAt(uint32_t nNumber)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_nHoldAt = nNumber;
    }

    // The number of the held frame, or 0 when none came in time.
    uint32_t waitUntilHeld()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, kFrameWait, [&] { return m_nHeld != 0; });
        return m_nHeld;
    }

    void release()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_nReleased = std::exchange(m_nHeld, 0);
        }
        m_changed.notify_all();
    }

    void OnCameraFrame(ICameraObject* pCamera) override
    {
        const FrameSeen frame = SeeFrame(pCamera);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_frames.push_back(frame);
        if (m_nHoldAt != 0 && frame.nFrameNumber >= m_nHoldAt) {
            m_nHoldAt = 0;
            m_nHeld = frame.nFrameNumber;
            m_changed.notify_all();
            m_changed.wait_for(lock, kFrameWait, [&] { return m_nReleased == frame.nFrameNumber; });
        }
        m_changed.notify_all();
    }

    bool waitForFrames(size_t nCount)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kFrameWait, [&] { return m_frames.size() >= nCount; });
    }

    std::vector<FrameSeen> frames() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_frames;
    }

private:
    // Guards every field below; the library's thread appends and holds, the test thread
    // waits, reads and releases.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<FrameSeen> m_frames;
    uint32_t m_nHoldAt = 0;
    uint32_t m_nHeld = 0;
    uint32_t m_nReleased = 0;
};

// The module logs through Qt in this very process, so its lines come to this handler.
class LogCapture {
public:
    LogCapture() { s_pActive = this; m_previous = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture() { qInstallMessageHandler(m_previous); s_pActive = nullptr; }

    bool waitForWarning(const QString& strLine, std::chrono::seconds limit)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] { return countLocked(strLine) > 0; });
    }

    int count(const QString& strLine) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return countLocked(strLine);
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& strMessage)
    {
        if (type != QtWarningMsg || s_pActive == nullptr)
            return;
        {
            std::lock_guard<std::mutex> lock(s_pActive->m_mutex);
            s_pActive->m_warnings.push_back(strMessage);
        }
        s_pActive->m_changed.notify_all();
    }

    int countLocked(const QString& strLine) const
    {
        return static_cast<int>(std::count(m_warnings.begin(), m_warnings.end(), strLine));
    }

    static inline LogCapture* s_pActive = nullptr;
    QtMessageHandler m_previous = nullptr;
    // Guards m_warnings; any thread that logs appends, the test thread reads.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<QString> m_warnings;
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

    // An in-process fake camera and a camera object of the module opened on it.
    void openOnFake(int32_t nExposure, int32_t nGain)
    {
        m_pFake = std::make_unique<FakeCamera>(kAddress, kSerial);
        if (!m_pFake->isRunning())
            GTEST_SKIP() << m_pFake->why();
        prepare(m_pFake->name(), nExposure, nGain);
        ASSERT_EQ(m_pCamera->IOpenCamera(), 1);
    }

    void prepare(const std::string& strName, int32_t nExposure, int32_t nGain)
    {
        m_param.strCameraName = QString::fromStdString(strName);
        m_param.nImageFormat = VxImageFormat_GRAY8;
        m_param.nExposure = nExposure;
        m_param.nGain = nGain;
        m_pCamera = m_module.create(&m_param, &m_observer);
        ASSERT_NE(m_pCamera, nullptr);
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
    openOnFake(5000, 3);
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
    openOnFake(1000, 1);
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
    openOnFake(1000, 1);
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
    if (!ensureLoopbackAddress(kLossAddress, strWhy))
        GTEST_SKIP() << strWhy;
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
