// SPDX-License-Identifier: LGPL-2.1-or-later
// Random calls on grabbers from several host threads and from inside their frame and lost callbacks, on each receive path.
#include "fakecamera.h"
#include "fakecameraprocess.h"
#include "fuzzsettings.h"
#include "grabbercalls.h"
#include "grabbermodel.h"
#include "hangwatch.h"
#include "loopbackaddress.h"
#include "receiverchoice.h"
#include "tisgrabber.h"
#include "tisgrabberstats.h"

#include <QtCore/QLoggingCategory>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double kDefaultSeconds = 8.0;
constexpr uint32_t kWidth = 96;
constexpr uint32_t kHeight = 64;
// Each own grabber has a camera no other grabber opens; the shared grabbers contend for a third;
// the dying grabber holds a camera in a process of its own, which a thread of the soak opens,
// kills and starts again, so the grabber loses it with the other threads' calls going on.
constexpr int kOwnGrabbers = 2;
constexpr int kSharedGrabbers = 2;
constexpr int kDying = kOwnGrabbers + kSharedGrabbers;
constexpr int kHostThreads = 4;
constexpr const char* kOwnAddresses[kOwnGrabbers] = {"127.0.0.81", "127.0.0.82"};
constexpr const char* kSharedAddress = "127.0.0.83";
constexpr const char* kDyingAddress = "127.0.0.84";
constexpr const char* kDyingSerial = "VXSOAK84";
// Bounds the wait for the killed camera's loss to be reported; Aravis takes about 6 s. A kill
// after the first waits for its loss only when that fits in the time left.
constexpr std::chrono::seconds kLossWait {20};
constexpr std::chrono::seconds kLossTakes {7};

// In the order of GrabberCall: Open, Close, Start, Stop, SetFormat, SetUnknownFormat,
// EnableTrigger, SoftwareTrigger, PropertyRange, SetProperty, SetUnknownProperty, Describe,
// SetCallbacks, ClearCallbacks, Pause, Nothing.
constexpr CallWeights kHostWeights = {10, 4, 12, 6, 5, 1, 3, 10, 3, 5, 1, 4, 6, 1, 8, 0};
// A frame callback lets one frame in three pass without a call, and pauses now and then, so
// that a host's call meets it between two calls of its own.
constexpr CallWeights kFrameWeights = {1, 1, 2, 2, 2, 1, 1, 8, 2, 3, 1, 4, 1, 1, 2, 15};
// An own grabber's callbacks change nothing of its state, which its owner alone does.
constexpr CallWeights kOwnFrameWeights = {0, 0, 0, 0, 0, 1, 0, 8, 2, 3, 1, 4, 0, 0, 2, 10};
// The dying grabber stays open with its callbacks until its loss: the killing thread opens and
// closes it, and only its lost callback may close it.
constexpr CallWeights kDyingHostWeights = {0, 0, 12, 6, 5, 1, 3, 10, 3, 5, 1, 4, 6, 0, 8, 0};
constexpr CallWeights kDyingFrameWeights = {0, 0, 2, 2, 2, 1, 1, 8, 2, 3, 1, 4, 1, 0, 2, 15};
constexpr CallWeights kLostWeights = {3, 10, 4, 10, 3, 1, 2, 5, 2, 3, 1, 5, 2, 1, 0, 10};

// What went wrong, from any thread: counted, and the first few kept to print. The mutex is
// taken only on a fault, so it orders no thread's calls on a clean run.
class Faults {
public:
    void add(const std::string& strFault)
    {
        if (m_nCount.fetch_add(1, std::memory_order_relaxed) >= kKept)
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_first.push_back(strFault);
    }
    long count() const { return m_nCount.load(std::memory_order_relaxed); }
    std::string first() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::string strText;
        for (const std::string& strFault : m_first)
            strText += "\n  " + strFault;
        return strText;
    }

private:
    static constexpr long kKept = 20;
    std::atomic<long> m_nCount {0};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_first;
};

struct CallCounts {
    std::array<std::atomic<long>, kGrabberCalls> counts {};
    void add(GrabberCall call, long nCount = 1) { counts[static_cast<size_t>(call)].fetch_add(nCount, std::memory_order_relaxed); }
};

struct Soak;

enum class Kind { Own, Shared, Dying };

const char* nameOf(Kind kind)
{
    return kind == Kind::Own ? "own" : kind == Kind::Shared ? "shared" : "dying";
}

// One grabber of the soak and what its callbacks need.
struct GrabberSlot {
    Soak* pSoak = nullptr;
    int nIndex = 0;
    HGRABBER hGrabber = nullptr;
    Kind kind = Kind::Shared;
    // The camera an open names: the own or dying grabber's, or the shared one.
    std::string strCamera;
    // An own grabber's model; the owner thread's alone.
    std::unique_ptr<GrabberModel> pModel;
    // An own grabber's frames may come from its start until its stop or close returned.
    std::atomic<bool> bMayDeliver {false};
    std::atomic<long> nFrames {0};
    std::atomic<long> nLosses {0};
};

struct Soak {
    uint64_t nSeed = 0;
    std::array<GrabberSlot, kDying + 1> grabbers;
    Faults faults;
    CallCounts hostCalls, hostSucceeded, frameCalls, lostCalls;
    // Milliseconds the host threads spent in each call.
    CallCounts hostMilliseconds;
    std::atomic<int> nRandomStreams {0};
};

void onFrame(HGRABBER hGrabber, uint8_t* pData, uint32_t nNumber, void* pUserData);
void onLost(HGRABBER hGrabber, void* pUserData);

Callbacks callbacksOf(GrabberSlot& slot)
{
    return {&onFrame, &slot, &onLost, &slot};
}

std::string describe(const GrabberSlot& slot, GrabberCall call, const char* szWhere)
{
    return std::string(nameOf(call)) + " on grabber " + std::to_string(slot.nIndex) + " " + szWhere;
}

// A library thread's own random sequence: the seed gives each thread that comes a stream of its own.
std::mt19937_64& callbackRandom(Soak& soak)
{
    thread_local std::mt19937_64 t_random(soak.nSeed * 7919 + static_cast<uint64_t>(soak.nRandomStreams.fetch_add(1)) + 100);
    return t_random;
}

CallArguments drawArguments(GrabberCall call, const GrabberSlot& slot, std::mt19937_64& random)
{
    CallArguments arguments;
    if (call == GrabberCall::Open)
        arguments.szCamera = slot.strCamera.c_str();
    else if (call == GrabberCall::SetFormat)
        arguments.nValue = drawFormat(random);
    else if (call == GrabberCall::EnableTrigger)
        arguments.nValue = static_cast<int32_t>(random() % 2);
    else if (call == GrabberCall::SetProperty || call == GrabberCall::SetUnknownProperty)
        arguments.nValue = drawExposure(random);
    return arguments;
}

// Stream thread.
void onFrame(HGRABBER hGrabber, uint8_t* pData, uint32_t /*nNumber*/, void* pUserData)
{
    auto& slot = *static_cast<GrabberSlot*>(pUserData);
    Soak& soak = *slot.pSoak;
    slot.nFrames.fetch_add(1, std::memory_order_relaxed);
    if (hGrabber != slot.hGrabber || pData == nullptr)
        soak.faults.add("a frame with another grabber's handle or without data, grabber " + std::to_string(slot.nIndex));
    if (slot.kind == Kind::Own && !slot.bMayDeliver.load(std::memory_order_relaxed))
        soak.faults.add("a frame on own grabber " + std::to_string(slot.nIndex) + " after its stop or close returned");
    // Up to three calls, so that a call follows a stop or close made inside the same callback.
    std::mt19937_64& random = callbackRandom(soak);
    const CallWeights& weights = slot.kind == Kind::Own ? kOwnFrameWeights : slot.kind == Kind::Dying ? kDyingFrameWeights : kFrameWeights;
    for (uint64_t nCalls = 1 + random() % 3; nCalls > 0; --nCalls) {
        const GrabberCall call = drawCall(random, weights);
        soak.frameCalls.add(call);
        const CallAnswer answer = makeCall(hGrabber, call, drawArguments(call, slot, random), callbacksOf(slot), random);
        if (const char* szFault = statelessFault(call, answer))
            soak.faults.add(describe(slot, call, "inside its frame callback: ") + szFault);
    }
}

// Heartbeat thread.
void onLost(HGRABBER hGrabber, void* pUserData)
{
    auto& slot = *static_cast<GrabberSlot*>(pUserData);
    Soak& soak = *slot.pSoak;
    slot.nLosses.fetch_add(1, std::memory_order_relaxed);
    if (slot.kind != Kind::Dying)
        soak.faults.add(std::string(nameOf(slot.kind)) + " grabber " + std::to_string(slot.nIndex) + " lost its camera, which nobody killed");
    std::mt19937_64& random = callbackRandom(soak);
    for (int i = 0; i < 3; ++i) {
        const GrabberCall call = drawCall(random, kLostWeights);
        soak.lostCalls.add(call);
        const CallAnswer answer = makeCall(hGrabber, call, drawArguments(call, slot, random), callbacksOf(slot), random);
        if (const char* szFault = statelessFault(call, answer))
            soak.faults.add(describe(slot, call, "inside its lost callback: ") + szFault);
    }
}

// The answer an own grabber's call must get, by its model; -1 where none is due.
int32_t expectedAnswer(GrabberModel& model, GrabberCall call, const CallArguments& arguments)
{
    switch (call) {
    case GrabberCall::Open: return model.open();
    case GrabberCall::Close: return model.close();
    case GrabberCall::Start: return model.start();
    case GrabberCall::Stop: return model.stop();
    case GrabberCall::SetFormat: return model.setFormat(arguments.nValue);
    case GrabberCall::SetUnknownFormat:
    case GrabberCall::SetUnknownProperty: return IC_ERROR;
    case GrabberCall::EnableTrigger:
    case GrabberCall::SoftwareTrigger:
    case GrabberCall::PropertyRange:
    case GrabberCall::SetProperty:
    case GrabberCall::Describe: return model.onDevice();
    case GrabberCall::SetCallbacks:
    case GrabberCall::ClearCallbacks: return IC_SUCCESS;
    case GrabberCall::Pause:
    case GrabberCall::Nothing: return -1;
    }
    return -1;
}

// One host thread: calls on the shared grabbers and, where it owns one, on its own grabber.
class HostThread {
public:
    HostThread(Soak& soak, int nIndex)
        : m_soak(soak)
        , m_pOwn(nIndex < kOwnGrabbers ? &soak.grabbers[static_cast<size_t>(nIndex)] : nullptr)
        , m_bCallsDying(nIndex == kHostThreads - 1)
        , m_random(soak.nSeed + static_cast<uint64_t>(nIndex))
    {
    }

    void run(std::chrono::steady_clock::time_point end)
    {
        while (std::chrono::steady_clock::now() < end) {
            if (m_pOwn != nullptr && m_random() % 2 == 0)
                callOwn(*m_pOwn);
            else
                callShared(m_soak.grabbers[kOwnGrabbers + m_random() % (m_bCallsDying ? kSharedGrabbers + 1 : kSharedGrabbers)]);
        }
    }

private:
    CallAnswer timed(GrabberSlot& slot, GrabberCall call, const CallArguments& arguments)
    {
        const auto began = std::chrono::steady_clock::now();
        const CallAnswer answer = makeCall(slot.hGrabber, call, arguments, callbacksOf(slot), m_random);
        m_soak.hostMilliseconds.add(call, static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now() - began).count()));
        if (answer.nAnswer == IC_SUCCESS)
            m_soak.hostSucceeded.add(call);
        return answer;
    }

    void callShared(GrabberSlot& slot)
    {
        const GrabberCall call = drawCall(m_random, slot.kind == Kind::Dying ? kDyingHostWeights : kHostWeights);
        m_soak.hostCalls.add(call);
        const CallAnswer answer = timed(slot, call, drawArguments(call, slot, m_random));
        if (const char* szFault = statelessFault(call, answer))
            m_soak.faults.add(describe(slot, call, "on a host thread: ") + szFault);
        // A host registers its callbacks after each open; a close forgets them.
        if (call == GrabberCall::Open && answer.nAnswer == IC_SUCCESS)
            makeCall(slot.hGrabber, GrabberCall::SetCallbacks, {}, callbacksOf(slot), m_random);
    }

    void callOwn(GrabberSlot& slot)
    {
        const GrabberCall call = drawCall(m_random, kHostWeights);
        m_soak.hostCalls.add(call);
        const CallArguments arguments = drawArguments(call, slot, m_random);
        const int32_t nExpected = expectedAnswer(*slot.pModel, call, arguments);
        if (call == GrabberCall::Start && nExpected == IC_SUCCESS)
            slot.bMayDeliver.store(true, std::memory_order_relaxed);
        const CallAnswer answer = timed(slot, call, arguments);
        if ((call == GrabberCall::Stop || call == GrabberCall::Close) && answer.nAnswer == IC_SUCCESS)
            slot.bMayDeliver.store(false, std::memory_order_relaxed);
        if (nExpected != -1 && answer.nAnswer != nExpected)
            m_soak.faults.add(describe(slot, call, "") + " answered " + std::to_string(answer.nAnswer) + " where its state gives "
                              + std::to_string(nExpected));
        if (const char* szFault = statelessFault(call, answer))
            m_soak.faults.add(describe(slot, call, "") + ": " + szFault);
        if (call == GrabberCall::Open && answer.nAnswer == IC_SUCCESS)
            makeCall(slot.hGrabber, GrabberCall::SetCallbacks, {}, callbacksOf(slot), m_random);
    }

    Soak& m_soak;
    GrabberSlot* const m_pOwn;
    // One host thread calls on the dying grabber, beside the killing thread and the callbacks:
    // each call on a camera that died waits out the control protocol's timeouts until the
    // loss is reported, and every thread that came to it would wait behind.
    const bool m_bCallsDying;
    std::mt19937_64 m_random;
};

// Lines per kind are counted; warnings (Aravis's timeouts on the killed camera among them) are
// printed, up to a few. Debug lines are switched off: thousands of calls log thousands.
std::atomic<long> g_nWarnings {0};

void countWarnings(QtMsgType type, const QMessageLogContext&, const QString& strMessage)
{
    if (type != QtWarningMsg && type != QtCriticalMsg && type != QtFatalMsg)
        return;
    if (g_nWarnings.fetch_add(1, std::memory_order_relaxed) < 30)
        std::fprintf(stderr, "warning: %s\n", qPrintable(strMessage));
}

struct ReceivePath {
    const char* szName;
    const char* szReceiver;
};

const ReceivePath kReceivePaths[] = {{"Own", "gvsp"}, {"PacketSocket", "packet"}, {"UdpSocket", "udp"}};

}

class GrabberSoakTest : public ::testing::TestWithParam<ReceivePath> {
protected:
    void SetUp() override
    {
        QLoggingCategory::setFilterRules(QStringLiteral("vxcam.tisgrabber.debug=false"));
        qInstallMessageHandler(&countWarnings);
        for (int i = 0; i < kOwnGrabbers; ++i) {
            m_ownCameras[i] = std::make_unique<FakeCamera>(kOwnAddresses[i], "VXSOAK" + std::to_string(81 + i));
            ASSERT_TRUE(m_ownCameras[i]->isRunning()) << m_ownCameras[i]->why();
            prepare(*m_ownCameras[i]);
        }
        m_pSharedCamera = std::make_unique<FakeCamera>(kSharedAddress, "VXSOAK83");
        ASSERT_TRUE(m_pSharedCamera->isRunning()) << m_pSharedCamera->why();
        prepare(*m_pSharedCamera);
        std::string strWhy;
        ASSERT_TRUE(ensureLoopbackAddress(kDyingAddress, strWhy)) << strWhy;
        m_pDyingCamera = std::make_unique<FakeCameraProcess>(kDyingAddress, kDyingSerial);
        ASSERT_TRUE(m_pDyingCamera->isReady()) << m_pDyingCamera->why();
        ASSERT_EQ(IC_InitLibrary(nullptr), IC_SUCCESS);
        for (size_t i = 0; i < m_soak.grabbers.size(); ++i) {
            GrabberSlot& slot = m_soak.grabbers[i];
            slot.pSoak = &m_soak;
            slot.nIndex = static_cast<int>(i);
            slot.hGrabber = IC_CreateGrabber();
            ASSERT_NE(slot.hGrabber, nullptr);
            slot.kind = i < kOwnGrabbers ? Kind::Own : i < kDying ? Kind::Shared : Kind::Dying;
            if (slot.kind == Kind::Own) {
                slot.strCamera = m_ownCameras[i]->name();
                ASSERT_NO_FATAL_FAILURE(setCameraFormat(slot, IC_COLORFORMAT_Y800));
            } else {
                slot.strCamera = slot.kind == Kind::Shared ? m_pSharedCamera->name() : m_pDyingCamera->name();
            }
        }
    }

    void TearDown() override
    {
        IC_CloseLibrary();
        qInstallMessageHandler(nullptr);
        QLoggingCategory::setFilterRules(QString());
    }

    static void prepare(FakeCamera& camera)
    {
        camera.writeRegister(ARV_FAKE_CAMERA_REGISTER_WIDTH, kWidth);
        camera.writeRegister(ARV_FAKE_CAMERA_REGISTER_HEIGHT, kHeight);
        camera.setFramePeriodMicroseconds(2000);
        camera.setTriggerFrequency(200.0);
    }

    // The format the own grabber's model starts from, left in the camera.
    static void setCameraFormat(GrabberSlot& slot, int32_t nFormat)
    {
        ASSERT_EQ(IC_OpenDevByUniqueName(slot.hGrabber, slot.strCamera.c_str()), IC_SUCCESS);
        ASSERT_EQ(IC_SetFormat(slot.hGrabber, nFormat), IC_SUCCESS);
        ASSERT_EQ(IC_CloseVideoCaptureDevice(slot.hGrabber), IC_SUCCESS);
        slot.pModel = std::make_unique<GrabberModel>(nFormat);
    }

    // The dying grabber's lives: opened on its camera, streaming, the camera killed a moment
    // later, its loss waited for, closed, the camera started again on the same address. The
    // first life whatever the length of the run, later ones while a loss fits in the time left.
    void killAndRestart(std::chrono::steady_clock::time_point end, std::mt19937_64 random)
    {
        GrabberSlot& slot = m_soak.grabbers[kDying];
        do {
            const long nLossesBefore = slot.nLosses.load(std::memory_order_relaxed);
            if (watched("IC_OpenDevByUniqueName of the dying camera", [&] { return IC_OpenDevByUniqueName(slot.hGrabber, slot.strCamera.c_str()); })
                != IC_SUCCESS) {
                m_soak.faults.add("the dying camera did not open");
                return;
            }
            makeCall(slot.hGrabber, GrabberCall::SetCallbacks, {}, callbacksOf(slot), random);
            makeCall(slot.hGrabber, GrabberCall::Start, {}, callbacksOf(slot), random);
            std::this_thread::sleep_for(std::chrono::milliseconds(200 + random() % 800));
            m_pDyingCamera->kill();
            ++m_nKills;
            const auto lossLimit = std::chrono::steady_clock::now() + kLossWait;
            while (slot.nLosses.load(std::memory_order_relaxed) == nLossesBefore && std::chrono::steady_clock::now() < lossLimit)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            makeCall(slot.hGrabber, GrabberCall::Close, {}, callbacksOf(slot), random);
            m_pDyingCamera = std::make_unique<FakeCameraProcess>(kDyingAddress, kDyingSerial);
            if (!m_pDyingCamera->isReady()) {
                m_soak.faults.add("the killed camera did not start again: " + m_pDyingCamera->why());
                return;
            }
        } while (end - std::chrono::steady_clock::now() > kLossTakes);
    }

    void closeEverything()
    {
        for (GrabberSlot& slot : m_soak.grabbers)
            watched("IC_CloseVideoCaptureDevice after the soak", [&] { return IC_CloseVideoCaptureDevice(slot.hGrabber); });
        watched("IC_CloseLibrary after the soak", [] {
            IC_CloseLibrary();
            return 0;
        });
    }

    void printCounts() const
    {
        std::printf("%-44s %8s %8s %8s %8s %8s\n", "call", "host", "answered", "ms in", "frame", "lost");
        std::printf("%-44s %8s %8s %8s %8s %8s\n", "", "", "success", "calls", "callback", "callback");
        for (size_t i = 0; i < kGrabberCalls; ++i)
            std::printf("%-44s %8ld %8ld %8ld %8ld %8ld\n", nameOf(static_cast<GrabberCall>(i)), m_soak.hostCalls.counts[i].load(),
                        m_soak.hostSucceeded.counts[i].load(), m_soak.hostMilliseconds.counts[i].load(), m_soak.frameCalls.counts[i].load(),
                        m_soak.lostCalls.counts[i].load());
        for (const GrabberSlot& slot : m_soak.grabbers)
            std::printf("grabber %d (%s): %ld frames, %ld losses\n", slot.nIndex, nameOf(slot.kind), slot.nFrames.load(),
                        slot.nLosses.load());
        std::printf("camera kills %d, warnings %ld\n", m_nKills, g_nWarnings.load());
    }

    // Read at each open, by whichever thread opens: set before any thread of the soak exists.
    const ReceiverChoice m_receiver {GetParam().szReceiver};
    Soak m_soak;
    std::array<std::unique_ptr<FakeCamera>, kOwnGrabbers> m_ownCameras;
    std::unique_ptr<FakeCamera> m_pSharedCamera;
    std::unique_ptr<FakeCameraProcess> m_pDyingCamera;
    int m_nKills = 0;
};

// Catches hangs (the watch prints the stacks), crashes and sanitizer reports on random calls on
// one grabber from several threads, from inside its frame and lost callbacks, and beside calls on
// other grabbers; answers of own grabbers that their state does not give; frames after a stop or
// close returned; and answers that are wrong in any state.
TEST_P(GrabberSoakTest, RandomCallsFromEveryThreadKindNeitherHangNorCrashAndAnswerAsTheStateGives)
{
    const FuzzSettings settings = FuzzSettings::fromEnvironment(kDefaultSeconds, "TISGRABBER_SOAK_SEED", "TISGRABBER_SOAK_SECONDS");
    std::printf("grabber soak on the %s receiver: seed %llu for %.0f s; replay with TISGRABBER_SOAK_SEED=%llu TISGRABBER_SOAK_SECONDS=%.0f\n",
                GetParam().szReceiver, static_cast<unsigned long long>(settings.nSeed), settings.dSeconds,
                static_cast<unsigned long long>(settings.nSeed), settings.dSeconds);
    std::fflush(stdout);
    SCOPED_TRACE("seed " + std::to_string(settings.nSeed));
    m_soak.nSeed = settings.nSeed;

    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long long>(settings.dSeconds * 1000));
    std::vector<std::thread> threads;
    for (int i = 0; i < kHostThreads; ++i)
        threads.emplace_back([this, i, end] { HostThread(m_soak, i).run(end); });
    threads.emplace_back([this, end, nSeed = settings.nSeed] { killAndRestart(end, std::mt19937_64(nSeed + 99)); });
    for (std::thread& thread : threads)
        thread.join();
    const auto closing = std::chrono::steady_clock::now();
    closeEverything();
    printCounts();
    std::printf("closing took %ld ms\n", static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - closing).count()));

    EXPECT_EQ(m_soak.faults.count(), 0) << m_soak.faults.first();
    for (int i = 0; i < kOwnGrabbers; ++i) {
        EXPECT_GT(m_soak.grabbers[static_cast<size_t>(i)].nFrames.load(), 0) << "own grabber " << i << " never streamed";
    }
    // Once per open: the killing thread opens the dying grabber once per kill.
    EXPECT_EQ(m_soak.grabbers[kDying].nLosses.load(), m_nKills) << "losses reported other than once per killed camera";
}

INSTANTIATE_TEST_SUITE_P(ReceivePaths, GrabberSoakTest, ::testing::ValuesIn(kReceivePaths),
                         [](const ::testing::TestParamInfo<ReceivePath>& testInfo) { return testInfo.param.szName; });
