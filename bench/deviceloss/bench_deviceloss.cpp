// SPDX-License-Identifier: LGPL-2.1-or-later
// bench_deviceloss: a camera in another process is killed while streaming; the table shows how
// long IC_StopLive and IC_CloseVideoCaptureDevice take once the library reported the loss, and
// how long the first open of the camera takes after it came back on the same address.
//
//   bench_deviceloss [--rounds R] [--frozen SECONDS]
//
// Each round waits about six seconds for Aravis to notice the silent camera; that wait is not
// part of any figure. With --frozen the camera is not killed but stopped (SIGSTOP) one second
// before IC_StopLive and IC_CloseVideoCaptureDevice, which then face a camera that does not
// answer; it goes on (SIGCONT) SECONDS after it stopped, whether or not they have returned by
// then, and the table counts the rounds in which a re-open after it went on gave a frame.
#include "fakecameraprocess.h"
#include "loopbackaddress.h"
#include "privatenetwork.h"
#include "tisgrabber.h"

#include <QtCore/QLoggingCategory>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr const char* kAddress = "127.0.0.32";
constexpr const char* kSerial = "VXBENCH32";
constexpr double kTargetMs = 100.0;
constexpr std::chrono::seconds kEventWait {30};
// Before a frozen camera's stop, as in the case this bench was made for.
constexpr std::chrono::seconds kFrozenBeforeStop {1};

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Frames and the loss as they arrive on the library's threads.
class Events {
public:
    static void onFrame(HGRABBER, uint8_t*, uint32_t, void* pUserData) { static_cast<Events*>(pUserData)->note(false); }
    static void onLost(HGRABBER, void* pUserData) { static_cast<Events*>(pUserData)->note(true); }

    bool waitForFrame() { return wait([&] { return m_nFrames > 0; }); }
    bool hasLoss()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_bLost;
    }
    bool waitForLoss() { return wait([&] { return m_bLost; }); }

private:
    void note(bool bLoss)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (bLoss)
                m_bLost = true;
            else
                ++m_nFrames;
        }
        m_changed.notify_all();
    }

    template <typename Predicate>
    bool wait(Predicate predicate)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kEventWait, predicate);
    }

    // Guards both fields; the library's threads note, the bench's thread waits.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    unsigned m_nFrames = 0;
    bool m_bLost = false;
};

struct Round {
    double dStopMs = 0.0;
    double dCloseMs = 0.0;
    double dReopenMs = 0.0;
    // Frozen rounds: whether the re-open gave a frame, whether the loss was reported meanwhile.
    bool bReopened = true;
    bool bLossReported = false;
};

// Opens the camera in a new grabber and waits for its first frame; null on failure, with the
// grabber closed, so that a later round can open the camera again.
HGRABBER startStreaming(const std::string& strName, Events& events)
{
    HGRABBER hGrabber = IC_CreateGrabber();
    if (IC_OpenDevByUniqueName(hGrabber, strName.c_str()) != IC_SUCCESS)
        return nullptr;
    IC_SetCallbacks(hGrabber, &Events::onFrame, &events, &Events::onLost, &events);
    if (IC_StartLive(hGrabber, 0) != IC_SUCCESS || !events.waitForFrame()) {
        IC_CloseVideoCaptureDevice(hGrabber);
        return nullptr;
    }
    return hGrabber;
}

bool runRound(Round& round)
{
    auto pCamera = std::make_unique<FakeCameraProcess>(kAddress, kSerial);
    Events events;
    HGRABBER hGrabber = pCamera->isReady() ? startStreaming(pCamera->name(), events) : nullptr;
    if (hGrabber == nullptr) {
        std::fprintf(stderr, "bench_deviceloss: no stream from the camera %s\n", pCamera->why().c_str());
        return false;
    }
    pCamera->kill();
    if (!events.waitForLoss()) {
        std::fprintf(stderr, "bench_deviceloss: the loss was never reported\n");
        return false;
    }
    Clock::time_point start = Clock::now();
    IC_StopLive(hGrabber);
    round.dStopMs = millisecondsSince(start);
    start = Clock::now();
    IC_CloseVideoCaptureDevice(hGrabber);
    round.dCloseMs = millisecondsSince(start);

    pCamera = std::make_unique<FakeCameraProcess>(kAddress, kSerial);
    Events again;
    start = Clock::now();
    HGRABBER hAgain = pCamera->isReady() ? startStreaming(pCamera->name(), again) : nullptr;
    round.dReopenMs = millisecondsSince(start);
    if (hAgain == nullptr) {
        std::fprintf(stderr, "bench_deviceloss: the camera that came back gave no frame\n");
        return false;
    }
    IC_StopLive(hAgain);
    IC_CloseVideoCaptureDevice(hAgain);
    return true;
}

// The camera stops answering one second before the stop and goes on dThawS seconds after it
// stopped, also while a stop or close still waits for it.
bool runFrozenRound(Round& round, double dThawS)
{
    auto pCamera = std::make_unique<FakeCameraProcess>(kAddress, kSerial);
    Events events;
    HGRABBER hGrabber = pCamera->isReady() ? startStreaming(pCamera->name(), events) : nullptr;
    if (hGrabber == nullptr) {
        std::fprintf(stderr, "bench_deviceloss: no stream from the camera %s\n", pCamera->why().c_str());
        return false;
    }
    pCamera->freeze();
    const Clock::time_point frozen = Clock::now();
    std::thread thawer([&] {
        std::this_thread::sleep_until(frozen + std::chrono::duration<double>(dThawS));
        pCamera->thaw();
    });
    std::this_thread::sleep_for(kFrozenBeforeStop);
    Clock::time_point start = Clock::now();
    IC_StopLive(hGrabber);
    round.dStopMs = millisecondsSince(start);
    start = Clock::now();
    IC_CloseVideoCaptureDevice(hGrabber);
    round.dCloseMs = millisecondsSince(start);
    thawer.join();
    round.bLossReported = events.hasLoss();

    Events again;
    start = Clock::now();
    HGRABBER hAgain = startStreaming(pCamera->name(), again);
    round.dReopenMs = millisecondsSince(start);
    round.bReopened = hAgain != nullptr;
    if (hAgain != nullptr)
        IC_CloseVideoCaptureDevice(hAgain);
    return true;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void printTable(const std::vector<Round>& rounds, bool bFrozen)
{
    std::vector<double> stops, closes, reopens;
    for (const Round& round : rounds) {
        stops.push_back(round.dStopMs);
        closes.push_back(round.dCloseMs);
        reopens.push_back(round.dReopenMs);
    }
    std::printf("\n%s, median and worst of %zu rounds, ms\n\n", bFrozen ? "on a camera that does not answer" : "after the loss was reported",
                rounds.size());
    std::printf("%-44s %10s %10s %10s %8s\n", "call", "median", "worst", "target", "");
    const double dWorstStop = *std::max_element(stops.begin(), stops.end());
    const double dWorstClose = *std::max_element(closes.begin(), closes.end());
    std::printf("%-44s %10.1f %10.1f %10s %8s\n", "IC_StopLive", median(stops), dWorstStop, "< 100",
                dWorstStop < kTargetMs ? "met" : "MISSED");
    std::printf("%-44s %10.1f %10.1f %10s %8s\n", "IC_CloseVideoCaptureDevice", median(closes), dWorstClose, "< 100",
                dWorstClose < kTargetMs ? "met" : "MISSED");
    std::printf("%-44s %10.1f %10.1f\n", "open and first frame once the camera is back", median(reopens),
                *std::max_element(reopens.begin(), reopens.end()));
    const auto nReopened = std::count_if(rounds.begin(), rounds.end(), [](const Round& round) { return round.bReopened; });
    std::printf("%-44s %7td of %zu\n", "rounds whose re-open gave a frame", nReopened, rounds.size());
}

}

int main(int argc, char** argv)
{
    int nRounds = 3;
    double dThawS = 0.0;
    bool bUsage = false;
    for (int i = 1; i < argc; i += 2) {
        if (i + 1 < argc && std::strcmp(argv[i], "--rounds") == 0)
            nRounds = std::atoi(argv[i + 1]);
        else if (i + 1 < argc && std::strcmp(argv[i], "--frozen") == 0)
            dThawS = std::atof(argv[i + 1]);
        else
            bUsage = true;
    }
    if (bUsage || nRounds <= 0 || dThawS < 0.0) {
        std::fprintf(stderr, "usage: %s [--rounds R] [--frozen SECONDS]\n", argv[0]);
        return 2;
    }
    const bool bFrozen = dThawS > 0.0;
    QString strNetworkProblem;
    if (!CPrivateNetwork::enter({}, &strNetworkProblem))
        std::fprintf(stderr, "using the machine's own network: %s\n", qPrintable(strNetworkProblem));
    std::string strWhy;
    if (!ensureLoopbackAddress(kAddress, strWhy)) {
        std::fprintf(stderr, "bench_deviceloss: %s\n", strWhy.c_str());
        return 1;
    }
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    if (IC_InitLibrary(nullptr) != IC_SUCCESS)
        return 1;

    std::vector<Round> rounds;
    std::printf("rounds (stop, close, reopen ms%s):\n", bFrozen ? ", re-open gave a frame, loss reported" : "");
    for (int i = 0; i < nRounds; ++i) {
        Round round;
        if (!(bFrozen ? runFrozenRound(round, dThawS) : runRound(round)))
            return 1;
        std::printf("  %10.1f %10.1f %10.1f", round.dStopMs, round.dCloseMs, round.dReopenMs);
        if (bFrozen)
            std::printf(" %5s %5s", round.bReopened ? "yes" : "NO", round.bLossReported ? "yes" : "no");
        std::printf("\n");
        std::fflush(stdout);
        rounds.push_back(round);
    }
    const Clock::time_point start = Clock::now();
    IC_CloseLibrary();
    const double dCloseLibraryMs = millisecondsSince(start);
    printTable(rounds, bFrozen);
    std::printf("%-44s %10.1f\n", "IC_CloseLibrary at the end", dCloseLibraryMs);
    return 0;
}
