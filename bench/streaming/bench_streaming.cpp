// bench_streaming: one fake camera at its top frame rate, received by a plain Aravis loop and
// through vxCam_120d.so, printed as a table of frames per second and CPU time per frame.
//
//   bench_streaming [--seconds N] [--rounds R]
//
// The fake camera's own pace wanders on a shared machine, so the two runs alternate for R
// rounds and the table shows the median of each.
#include "aravisloop.h"
#include "fakecameraprocess.h"
#include "loopbackaddress.h"
#include "modulerun.h"
#include "privatenetwork.h"

#include <QtCore/QLoggingCategory>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kAddress = "127.0.0.31";
constexpr const char* kSerial = "VXBENCH31";
constexpr double kWarmUpSeconds = 1.0;
constexpr double kFpsTarget = 0.99;
constexpr double kCpuTarget = 1.10;

// Median frames per second and median CPU per frame of the rounds, taken separately; the
// counts of broken and lost frames add up over all of them.
RunFigures median(const std::vector<RunFigures>& rounds)
{
    std::vector<RunFigures> sorted = rounds;
    RunFigures result = sorted.front();
    std::sort(sorted.begin(), sorted.end(),
              [](const RunFigures& a, const RunFigures& b) { return a.framesPerSecond() < b.framesPerSecond(); });
    const RunFigures& byRate = sorted[sorted.size() / 2];
    std::sort(sorted.begin(), sorted.end(), [](const RunFigures& a, const RunFigures& b) {
        return a.cpuMicrosecondsPerFrame() < b.cpuMicrosecondsPerFrame();
    });
    const RunFigures& byCpu = sorted[sorted.size() / 2];
    result.nFrames = byRate.nFrames;
    result.dSeconds = byRate.dSeconds;
    result.dCpuSeconds = byCpu.dCpuSeconds * static_cast<double>(byRate.nFrames) / static_cast<double>(std::max<uint64_t>(byCpu.nFrames, 1));
    result.nIncomplete = 0;
    result.nLost = 0;
    for (const RunFigures& round : rounds) {
        result.nIncomplete += round.nIncomplete;
        result.nLost += round.nLost;
    }
    return result;
}

void printRound(const RunFigures& run)
{
    std::printf("  %-36s %10.1f %14.2f %11llu %6llu\n", run.szName, run.framesPerSecond(), run.cpuMicrosecondsPerFrame(),
                static_cast<unsigned long long>(run.nIncomplete), static_cast<unsigned long long>(run.nLost));
}

const char* verdict(bool bMet)
{
    return bMet ? "met" : "MISSED";
}

void printTable(double dRate, double dSeconds, int nRounds, const RunFigures& plain, const RunFigures& module)
{
    std::printf("\n512 x 512 Mono8 from one fake GigE Vision camera in another process, %.0f frames/s asked;"
                " median of %d rounds of %.1f s after %.1f s warm-up each\n\n",
                dRate, nRounds, dSeconds, kWarmUpSeconds);
    std::printf("%-38s %10s %14s %11s %6s\n", "run", "frames/s", "CPU us/frame", "incomplete", "lost");
    for (const RunFigures* pRun : {&plain, &module}) {
        std::printf("%-38s %10.1f %14.2f %11llu %6llu\n", pRun->szName, pRun->framesPerSecond(),
                    pRun->cpuMicrosecondsPerFrame(), static_cast<unsigned long long>(pRun->nIncomplete),
                    static_cast<unsigned long long>(pRun->nLost));
    }
    const double dFpsRatio = plain.framesPerSecond() > 0.0 ? module.framesPerSecond() / plain.framesPerSecond() : 0.0;
    const double dCpuRatio = plain.cpuMicrosecondsPerFrame() > 0.0
        ? module.cpuMicrosecondsPerFrame() / plain.cpuMicrosecondsPerFrame() : 0.0;
    std::printf("%-38s %10.3f %14.3f\n", "ratio (b) / (a)", dFpsRatio, dCpuRatio);
    std::printf("%-38s %10s %14s %11s %6s\n", "target for (b)", ">= 0.99", "<= 1.10", "0", "0");
    std::printf("%-38s %10s %14s %11s %6s\n", "", verdict(dFpsRatio >= kFpsTarget), verdict(dCpuRatio <= kCpuTarget),
                verdict(module.nIncomplete == 0), verdict(module.nLost == 0));
}

}

int main(int argc, char** argv)
{
    double dSeconds = 3.0;
    int nRounds = 5;
    bool bUsage = argc % 2 == 0;
    for (int i = 1; i + 1 < argc && !bUsage; i += 2) {
        if (std::strcmp(argv[i], "--seconds") == 0)
            dSeconds = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--rounds") == 0)
            nRounds = std::atoi(argv[i + 1]);
        else
            bUsage = true;
    }
    if (bUsage || dSeconds <= 0.0 || nRounds <= 0) {
        std::fprintf(stderr, "usage: %s [--seconds N] [--rounds R]\n", argv[0]);
        return 2;
    }

    QString strNetworkProblem;
    if (!CPrivateNetwork::enter({}, &strNetworkProblem))
        std::fprintf(stderr, "using the machine's own network: %s\n", qPrintable(strNetworkProblem));
    std::string strWhy;
    if (!ensureLoopbackAddress(kAddress, strWhy)) {
        std::fprintf(stderr, "bench_streaming: %s\n", strWhy.c_str());
        return 1;
    }
    // The module writes a debug line per frame; a host that streams filters them, and so does this.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));

    FakeCameraProcess camera(kAddress, kSerial, FakeCameraProcess::Pace::Realtime);
    if (!camera.isReady()) {
        std::fprintf(stderr, "bench_streaming: %s\n", camera.why().c_str());
        return 1;
    }
    const double dRate = setTopFrameRate(camera.name());
    if (dRate <= 0.0)
        return 1;
    std::vector<RunFigures> plainRounds;
    std::vector<RunFigures> moduleRounds;
    std::printf("rounds:\n");
    for (int i = 0; i < nRounds; ++i) {
        plainRounds.push_back(runAravisLoop(camera.name(), kWarmUpSeconds, dSeconds));
        printRound(plainRounds.back());
        moduleRounds.push_back(runThroughModule(VXCAM_MODULE_PATH, camera.name(), kWarmUpSeconds, dSeconds));
        printRound(moduleRounds.back());
    }
    printTable(dRate, dSeconds, nRounds, median(plainRounds), median(moduleRounds));
    return 0;
}
