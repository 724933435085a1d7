// SPDX-License-Identifier: LGPL-2.1-or-later
// Random sequences of host calls through the built module, on several fake cameras from several threads and from inside the observer.
#include "fakecamera.h"
#include "frameseen.h"
#include "fuzzsettings.h"
#include "hostcalls.h"
#include "icameraobject.h"
#include "loadedmodule.h"
#include "processcounts.h"

#include <QtCore/QString>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace {

constexpr int kCameras = 3;
constexpr int kHostThreads = 3;
constexpr int kSlotsPerThread = 2;
constexpr int kSlots = kHostThreads * kSlotsPerThread;
constexpr const char* kAddresses[kCameras] = {"127.0.0.41", "127.0.0.42", "127.0.0.43"};
constexpr uint32_t kWidth = 160;
constexpr uint32_t kHeight = 120;
constexpr double kDefaultSeconds = 30.0;
constexpr int kHostCalls = static_cast<int>(HostCall::Pause) + 1;
constexpr int kInsideCalls = static_cast<int>(InsideCall::Throw) + 1;

// How often each host call is drawn: pauses let frames arrive; the device list waits about
// a second for discovery answers and an open a fifth of that.
constexpr std::array<int, kHostCalls> kHostWeights = {
    /*Create*/ 30, /*Open*/ 30, /*Start*/ 40, /*Snap*/ 40, /*SnapDefault*/ 15, /*ToggleSnapDisabled*/ 10,
    /*UpdateRecord*/ 15, /*UpdateExposure*/ 15, /*UpdateOther*/ 5, /*Stop*/ 25, /*Close*/ 20, /*Delete*/ 15,
    /*DeleteNull*/ 5, /*List*/ 1, /*Pause*/ 50};

// How often the observer draws each call, of those in kInsideObserverCalls: a stop, close
// or delete from inside ends the run, so they are rarer.
constexpr std::array<int, kInsideCalls> kInsideWeights = {
    /*Nothing*/ 10, /*ReadFrame*/ 10, /*Snap*/ 10, /*SnapDefault*/ 5, /*UpdateExposure*/ 5, /*Stop*/ 2,
    /*Close*/ 1, /*Delete*/ 1, /*Throw*/ 2};

std::array<std::atomic<long>, kHostCalls> g_hostCalls {};
std::array<std::atomic<long>, kHostCalls> g_hostCallMicroseconds {};
std::array<std::atomic<long>, kInsideCalls> g_insideCalls {};

// Everything the checks of a frame found wrong, summed over all observers.
struct FrameFaults {
    std::atomic<long> nFrames {0};
    std::atomic<long> nUnexpected {0};
    std::atomic<long> nWrongObject {0};
    std::atomic<long> nBadFields {0};
    std::atomic<long> nRepeatedNumbers {0};
};

FrameFaults g_faults;

// A device that several camera objects may try to open. The host's opens and closes take
// the open mutex, so "nobody holds it" stays true while one of them opens it; a close or
// delete from inside a delivery only lowers the count (an open waits for the release it
// starts), since an open holding the mutex may be waiting for that very delivery to end.
struct Device {
    std::unique_ptr<FakeCamera> pFake;
    std::mutex openMutex;
    std::atomic<int> nHolders {0};
};

struct Slot;

// The host's observer of one camera object. Runs on the stream thread.
class FuzzObserver : public ICameraObserver {
public:
    explicit FuzzObserver(Slot& slot) : m_slot(slot) {}

    void seed(uint64_t nSeed) { m_random.seed(nSeed); }

    // Host thread, while no delivery can run: before a start and after a stop or close.
    void beginRun()
    {
        m_seen.clear();
        m_nSeenRestarts = 0;
        m_nRestarts = 0;
        m_bExpecting = true;
    }
    // Host thread: a start on the running camera.
    void noteRestart() { ++m_nRestarts; }
    void endRun() { m_bExpecting = false; }

    void OnCameraFrame(ICameraObject* pCamera) override;

private:
    void check(ICameraObject* pCamera);
    void callInside(ICameraObject* pCamera);

    Slot& m_slot;
    std::mt19937_64 m_random;       // stream thread only
    // The frame numbers of this run, from its start or its last restart; stream thread, and
    // the host's while no delivery runs. A frame that completes after newer ones keeps its own
    // number, so numbers are unique in a run but need not increase.
    std::unordered_set<uint32_t> m_seen;
    int m_nSeenRestarts = 0;
    std::atomic<bool> m_bExpecting {false};
    std::atomic<int> m_nRestarts {0};
};

// One camera object of the host with the records it keeps alive for it. A slot belongs to
// one host thread, which takes the mutex around each call, as a host serialises its calls
// on one camera; the observer only ever tries the mutex, so a stop waiting for its delivery
// never waits for it.
struct Slot {
    Slot() : observer(*this) {}

    std::mutex mutex;
    LoadedModule* pModule = nullptr;
    Device* pDevice = nullptr;
    CameraParam param;
    FuzzObserver observer;
    ICameraObject* pCamera = nullptr;          // guarded by mutex
    // The object the observer expects its frames with; read on the stream thread.
    std::atomic<ICameraObject*> pPublished {nullptr};
};

InsideCall drawInsideCall(std::mt19937_64& random)
{
    static const std::vector<int> s_weights = [] {
        std::vector<int> weights(kInsideCalls, 0);
        for (InsideCall call : kInsideObserverCalls)
            weights[static_cast<size_t>(call)] = kInsideWeights[static_cast<size_t>(call)];
        return weights;
    }();
    std::discrete_distribution<int> weights(s_weights.begin(), s_weights.end());
    return static_cast<InsideCall>(weights(random));
}

void FuzzObserver::OnCameraFrame(ICameraObject* pCamera)
{
    ++g_faults.nFrames;
    check(pCamera);
    callInside(pCamera);
}

void FuzzObserver::check(ICameraObject* pCamera)
{
    if (!m_bExpecting)
        ++g_faults.nUnexpected;
    if (pCamera != m_slot.pPublished.load()) {
        ++g_faults.nWrongObject;
        return;
    }
    const FrameSeen frame = SeeFrame(pCamera);
    if (frame.pFrameData == nullptr || frame.nWidth != int32_t(kWidth) || frame.nHeight != int32_t(kHeight)
        || frame.nBitsPerPixel != 8 || !frame.bBusy)
        ++g_faults.nBadFields;
    if (m_nSeenRestarts != m_nRestarts.load()) {
        m_nSeenRestarts = m_nRestarts.load();
        m_seen.clear();
    }
    if (!m_seen.insert(frame.nFrameNumber).second && g_faults.nRepeatedNumbers++ == 0)
        std::fprintf(stderr, "frame number %u twice in a run, mode %d\n", frame.nFrameNumber, pCamera->m_nActiveTriggerMode);
}

// Calls that change the camera's state take the slot's mutex when it is free, so they
// never overlap the host's own calls on this camera; the rest need no lock.
void FuzzObserver::callInside(ICameraObject* pCamera)
{
    const InsideCall call = drawInsideCall(m_random);
    ++g_insideCalls[static_cast<int>(call)];
    switch (call) {
    case InsideCall::Nothing:
        return;
    case InsideCall::ReadFrame:
        (void)SeeFrame(pCamera);
        (void)pCamera->IGetImageBuffer();
        return;
    case InsideCall::Snap:
        (void)pCamera->ISnapCamera(VxTriggerDirection_Default);
        return;
    case InsideCall::SnapDefault:
        (void)pCamera->ISnapDefault();
        return;
    case InsideCall::Throw:
        throw std::runtime_error("observer failed");
    default:
        break;
    }
    std::unique_lock<std::mutex> lock(m_slot.mutex, std::try_to_lock);
    if (!lock.owns_lock() || m_slot.pCamera != pCamera)
        return;
    if (call == InsideCall::UpdateExposure) {
        CameraParamChange change;
        change.nType = VxParamChange_Exposure;
        change.nValue = static_cast<int32_t>(100 + m_random() % 20000);
        pCamera->IUpdateParam(&change);
    } else if (call == InsideCall::Stop) {
        pCamera->IStopCamera();
        m_bExpecting = false;
    } else if (call == InsideCall::Close) {
        const bool bWasOpened = pCamera->m_bOpened;
        pCamera->ICloseCamera();
        m_bExpecting = false;
        m_slot.pDevice->nHolders -= bWasOpened ? 1 : 0;
    } else if (call == InsideCall::Delete) {
        // A camera deleted in its own delivery is closed, then freed once this call returns.
        const bool bWasOpened = pCamera->m_bOpened;
        m_slot.pPublished = nullptr;
        m_slot.pCamera = nullptr;
        m_bExpecting = false;
        m_slot.pModule->destroy(pCamera);
        m_slot.pDevice->nHolders -= bWasOpened ? 1 : 0;
    }
}

HostCall drawHostCall(std::mt19937_64& random)
{
    static const std::discrete_distribution<int> s_weights(kHostWeights.begin(), kHostWeights.end());
    std::discrete_distribution<int> weights = s_weights;
    return static_cast<HostCall>(weights(random));
}

// One host thread's calls on its own slots, with the checks each answer allows.
class HostThread {
public:
    HostThread(std::vector<Slot*> owned, uint64_t nSeed, std::vector<std::string> names)
        : m_slots(std::move(owned)), m_random(nSeed), m_names(std::move(names))
    {
    }

    void run(std::chrono::steady_clock::time_point end)
    {
        while (std::chrono::steady_clock::now() < end) {
            Slot& slot = *m_slots[m_random() % m_slots.size()];
            const HostCall call = drawHostCall(m_random);
            ++g_hostCalls[static_cast<int>(call)];
            std::lock_guard<std::mutex> lock(slot.mutex);
            const auto start = std::chrono::steady_clock::now();
            if (slot.pCamera == nullptr)
                callWithoutCamera(slot, call);
            else
                callOnCamera(slot, *slot.pCamera, call);
            g_hostCallMicroseconds[static_cast<int>(call)] += static_cast<long>(
                std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
        }
    }

private:
    void callWithoutCamera(Slot& slot, HostCall call)
    {
        if (call == HostCall::DeleteNull) {
            slot.pModule->destroy(nullptr);
        } else if (call == HostCall::Create) {
            slot.param.nExposure = randomExposure();
            slot.param.nGain = static_cast<int32_t>(m_random() % 8);
            slot.param.bSnapDisabled = false;
            slot.pCamera = slot.pModule->create(&slot.param, &slot.observer);
            EXPECT_NE(slot.pCamera, nullptr) << "Camera_Create with the library ready";
            slot.pPublished = slot.pCamera;
        } else if (call == HostCall::Pause) {
            pause();
        }
    }

    void callOnCamera(Slot& slot, ICameraObject& camera, HostCall call)
    {
        switch (call) {
        case HostCall::Create: break;
        case HostCall::Open: open(slot, camera); break;
        case HostCall::Start: start(slot, camera); break;
        case HostCall::Snap: snap(slot, camera, camera.ISnapCamera(VxTriggerDirection_Default)); break;
        case HostCall::SnapDefault: snap(slot, camera, camera.ISnapDefault()); break;
        case HostCall::ToggleSnapDisabled: slot.param.bSnapDisabled = !slot.param.bSnapDisabled; break;
        case HostCall::UpdateRecord: updateRecord(slot, camera); break;
        case HostCall::UpdateExposure: update(camera, VxParamChange_Exposure); break;
        case HostCall::UpdateOther: update(camera, 7); break;
        case HostCall::Stop: stop(slot, camera); break;
        case HostCall::Close: close(slot, camera); break;
        case HostCall::Delete: remove(slot, camera); break;
        case HostCall::DeleteNull: slot.pModule->destroy(nullptr); break;
        case HostCall::List: list(camera); break;
        case HostCall::Pause: pause(); break;
        }
    }

    void open(Slot& slot, ICameraObject& camera)
    {
        std::lock_guard<std::mutex> lock(slot.pDevice->openMutex);
        const bool bWasOpened = camera.m_bOpened;
        const bool bFree = slot.pDevice->nHolders == 0;
        const int32_t nResult = camera.IOpenCamera();
        if (bWasOpened || bFree) {
            EXPECT_EQ(nResult, 1) << (bWasOpened ? "open again" : "open of a device nobody holds");
        }
        EXPECT_EQ(camera.m_bOpened, nResult == 1);
        if (!bWasOpened && nResult == 1)
            ++slot.pDevice->nHolders;
    }

    void start(Slot& slot, ICameraObject& camera)
    {
        if (camera.m_bRunning && !kStartWhileRunning)
            return;
        const bool bOpened = camera.m_bOpened;
        camera.m_nTriggerMode = static_cast<int32_t>(TriggerMode_Software + m_random() % 3);
        camera.m_nFrameLimit = static_cast<uint32_t>(1 + m_random() % 30);
        if (!camera.m_bRunning)
            slot.observer.beginRun();
        else
            slot.observer.noteRestart();
        EXPECT_EQ(camera.IStartCamera(), bOpened ? 1 : 0);
        EXPECT_EQ(camera.m_bRunning, bOpened);
        if (bOpened) {
            EXPECT_EQ(camera.m_nActiveTriggerMode, camera.m_nTriggerMode);
        } else {
            slot.observer.endRun();
        }
    }

    // The rule's outcome is known except in mode 3, whose frame number moves meanwhile.
    void snap(Slot& slot, ICameraObject& camera, int32_t nResult)
    {
        if (!camera.m_bRunning || slot.param.bSnapDisabled) {
            EXPECT_EQ(nResult, 0) << "snap on a stopped camera or with snaps disabled";
        } else if (camera.m_nActiveTriggerMode != TriggerMode_FreeRunLimited) {
            EXPECT_EQ(nResult, 1) << "snap in mode " << camera.m_nActiveTriggerMode;
        }
    }

    void updateRecord(Slot& slot, ICameraObject& camera)
    {
        slot.param.nExposure = randomExposure();
        slot.param.nGain = static_cast<int32_t>(m_random() % 8);
        camera.IUpdateParam(nullptr);
    }

    void update(ICameraObject& camera, int32_t nType)
    {
        CameraParamChange change;
        change.nType = nType;
        change.nValue = randomExposure();
        camera.IUpdateParam(&change);
    }

    void stop(Slot& slot, ICameraObject& camera)
    {
        camera.IStopCamera();
        slot.observer.endRun();
        EXPECT_FALSE(camera.m_bRunning);
        EXPECT_EQ(camera.m_nActiveTriggerMode, 0);
    }

    void close(Slot& slot, ICameraObject& camera)
    {
        std::lock_guard<std::mutex> lock(slot.pDevice->openMutex);
        const bool bWasOpened = camera.m_bOpened;
        camera.ICloseCamera();
        slot.observer.endRun();
        EXPECT_FALSE(camera.m_bOpened);
        EXPECT_FALSE(camera.m_bRunning);
        slot.pDevice->nHolders -= bWasOpened ? 1 : 0;
    }

    // The host closes a camera before it deletes it.
    void remove(Slot& slot, ICameraObject& camera)
    {
        if (camera.m_bOpened || camera.m_bRunning)
            return;
        slot.pPublished = nullptr;
        slot.pCamera = nullptr;
        slot.pModule->destroy(&camera);
    }

    void list(ICameraObject& camera)
    {
        const QList<QString> names = camera.IGetCameraList();
        for (const std::string& strName : m_names)
            EXPECT_TRUE(names.contains(QString::fromStdString(strName))) << strName << " missing from the list";
    }

    void pause()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(m_random() % 40));
    }

    int32_t randomExposure() { return static_cast<int32_t>(m_random() % 4 == 0 ? 0 : 100 + m_random() % 20000); }

    std::vector<Slot*> m_slots;
    std::mt19937_64 m_random;
    std::vector<std::string> m_names;
};

// The module logs a line per frame; only warnings are kept, and counted. An observer that
// throws is reported once per camera and run; any other warning is a fault here.
std::atomic<int> g_nWarnings {0};
std::atomic<int> g_nThrowWarnings {0};

void CountWarnings(QtMsgType type, const QMessageLogContext&, const QString& strMessage)
{
    if (type != QtWarningMsg && type != QtCriticalMsg && type != QtFatalMsg)
        return;
    if (strMessage.startsWith(QLatin1String("OnCameraFrame of cam ")) && strMessage.contains(QLatin1String(" threw: "))) {
        ++g_nThrowWarnings;
        return;
    }
    ++g_nWarnings;
    std::fprintf(stderr, "warning: %s\n", qPrintable(strMessage));
}

class HostFuzzTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_module.error(), "");
        qInstallMessageHandler(&CountWarnings);
        for (int i = 0; i < kCameras; ++i) {
            m_devices[i].pFake = std::make_unique<FakeCamera>(kAddresses[i], "VXFUZZ" + std::to_string(i + 1));
            ASSERT_TRUE(m_devices[i].pFake->isRunning()) << m_devices[i].pFake->why();
            m_devices[i].pFake->writeRegister(ARV_FAKE_CAMERA_REGISTER_WIDTH, kWidth);
            m_devices[i].pFake->writeRegister(ARV_FAKE_CAMERA_REGISTER_HEIGHT, kHeight);
            m_devices[i].pFake->setFramePeriodMicroseconds(10000);
            m_devices[i].pFake->setTriggerFrequency(200.0);
            m_names.push_back(m_devices[i].pFake->name());
        }
        for (int i = 0; i < kSlots; ++i) {
            Slot& slot = m_slots[i];
            slot.pModule = &m_module;
            slot.pDevice = &m_devices[i % kCameras];
            slot.param.strCameraName = QString::fromStdString(slot.pDevice->pFake->name());
            slot.param.nImageFormat = VxImageFormat_GRAY8;
        }
    }

    void TearDown() override { qInstallMessageHandler(nullptr); }

    // One whole life of a camera object on each device, so the threads and descriptors that
    // Aravis and GLib keep from their first use are in the baseline.
    void warmUp()
    {
        for (int i = 0; i < kCameras; ++i) {
            Slot& slot = m_slots[i];
            slot.observer.seed(0);
            ICameraObject* pCamera = m_module.create(&slot.param, &slot.observer);
            ASSERT_NE(pCamera, nullptr);
            slot.pPublished = pCamera;
            ASSERT_EQ(pCamera->IOpenCamera(), 1);
            (void)pCamera->IGetCameraList();
            pCamera->m_nTriggerMode = TriggerMode_FreeRun;
            slot.observer.beginRun();
            ASSERT_EQ(pCamera->IStartCamera(), 1);
            const long nBefore = g_faults.nFrames;
            for (int n = 0; n < 500 && g_faults.nFrames == nBefore; ++n)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            pCamera->ICloseCamera();
            slot.observer.endRun();
            slot.pPublished = nullptr;
            m_module.destroy(pCamera);
        }
    }

    // What the fuzz left behind: the host closes and deletes every camera it still has.
    void cleanUp()
    {
        for (Slot& slot : m_slots) {
            std::lock_guard<std::mutex> lock(slot.mutex);
            if (slot.pCamera == nullptr)
                continue;
            slot.pCamera->ICloseCamera();
            slot.observer.endRun();
            slot.pPublished = nullptr;
            m_module.destroy(std::exchange(slot.pCamera, nullptr));
        }
    }

    static void printCalls()
    {
        std::printf("%-28s %10s %12s\n", "host call", "count", "ms in calls");
        for (int i = 0; i < kHostCalls; ++i)
            std::printf("%-28s %10ld %12ld\n", HostCallName(static_cast<HostCall>(i)), g_hostCalls[i].load(),
                        g_hostCallMicroseconds[i].load() / 1000);
        std::printf("%-28s %10s\n", "inside OnCameraFrame", "count");
        for (int i = 0; i < kInsideCalls; ++i)
            std::printf("%-28s %10ld\n", InsideCallName(static_cast<InsideCall>(i)), g_insideCalls[i].load());
        std::printf("%-28s %10ld\n", "frames delivered", g_faults.nFrames.load());
        std::printf("%-28s %10d\n", "warnings of throws", g_nThrowWarnings.load());
    }

    LoadedModule m_module {VXCAM_MODULE_PATH};
    std::array<Device, kCameras> m_devices;
    std::array<Slot, kSlots> m_slots;
    std::vector<std::string> m_names;
};

// Catches crashes, sanitizer reports, deadlocks, frames after a stop, twice or with wrong fields,
// wrong answers to the host, and descriptors or threads left behind, on random sequences of
// every host call across several cameras and threads and from inside the observer.
TEST_F(HostFuzzTest, RandomHostCallsLeaveNoFaultAndNothingBehind)
{
    const FuzzSettings settings = FuzzSettings::fromEnvironment(kDefaultSeconds);
    std::printf("host fuzz: seed %llu for %.0f s; replay with VXCAM_FUZZ_SEED=%llu VXCAM_FUZZ_SECONDS=%.0f\n",
                static_cast<unsigned long long>(settings.nSeed), settings.dSeconds,
                static_cast<unsigned long long>(settings.nSeed), settings.dSeconds);
    std::fflush(stdout);
    SCOPED_TRACE("seed " + std::to_string(settings.nSeed));

    warmUp();
    const ProcessCounts baseline = CountProcess();
    for (int i = 0; i < kSlots; ++i)
        m_slots[i].observer.seed(settings.nSeed + 1000 + i);

    const auto end = std::chrono::steady_clock::now()
        + std::chrono::milliseconds(static_cast<long long>(settings.dSeconds * 1000));
    std::vector<std::thread> threads;
    for (int t = 0; t < kHostThreads; ++t) {
        std::vector<Slot*> owned;
        for (int s = 0; s < kSlotsPerThread; ++s)
            owned.push_back(&m_slots[t * kSlotsPerThread + s]);
        threads.emplace_back([owned, t, &settings, end, this] {
            HostThread(owned, settings.nSeed + t, m_names).run(end);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    cleanUp();
    printCalls();

    EXPECT_GT(g_faults.nFrames.load(), 0) << "the fuzz never streamed";
    EXPECT_EQ(g_faults.nUnexpected.load(), 0) << "frames delivered after a stop or close returned";
    EXPECT_EQ(g_faults.nWrongObject.load(), 0) << "frames handed over with another camera object";
    EXPECT_EQ(g_faults.nBadFields.load(), 0) << "frames with wrong pixels, geometry or busy flag";
    EXPECT_EQ(g_faults.nRepeatedNumbers.load(), 0) << "frames delivered with a number already delivered in the run";
    EXPECT_EQ(g_nWarnings.load(), 0) << "warnings logged, e.g. a device reported lost";
    const long nThrows = g_insideCalls[static_cast<int>(InsideCall::Throw)].load();
    EXPECT_LE(g_nThrowWarnings.load(), nThrows) << "more warnings than observers that threw";
    EXPECT_EQ(g_nThrowWarnings.load() > 0, nThrows > 0) << "observers that threw went unreported, or the reverse";

    const ProcessCounts after = WaitForCountsAtMost(baseline);
    EXPECT_LE(after.nDescriptors, baseline.nDescriptors) << "file descriptors left open; open now:\n" << DescribeDescriptors();
    EXPECT_LE(after.nThreads, baseline.nThreads) << "threads left running";
    std::printf("descriptors %d -> %d, threads %d -> %d\n", baseline.nDescriptors, after.nDescriptors,
                baseline.nThreads, after.nThreads);
}

}
