// SPDX-License-Identifier: LGPL-2.1-or-later
// soak_cycles: memory growth of the module over many create/open/start/stop/close/delete cycles on one fake camera.
#include "fakecamera.h"
#include "icameraobject.h"
#include "loadedmodule.h"
#include "nullobserver.h"
#include "privatenetwork.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QString>

#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

// Repeats the whole life of a camera object in one process and reports how far heap and resident
// memory have moved from a baseline. The network, the fake camera and the module are set up in
// that order, then warm-up cycles run, the baseline is measured and the counted cycles follow,
// with a row printed at intervals. The closing verdict scales the growth to 10,000 cycles, but the
// exit status depends on failed cycles and not on that verdict.
constexpr const char* kAddress = "127.0.0.51";
constexpr const char* kSerial = "VXSOAK51";
// First-use allocations of GLib, Aravis and Qt are not growth: the baseline is taken after these.
constexpr long kWarmUpCycles = 100;
// One MiB, or about 105 bytes per cycle.
constexpr double kTargetBytesPer10000 = 1024.0 * 1024.0;

struct Memory {
    long nRssBytes = 0;
    long nHeapBytes = 0;
};

// Heap in use is what malloc has handed out and not taken back, mapped blocks included; it
// is the figure a leak moves. RSS also moves with fragmentation and page reuse.
Memory measure()
{
    Memory memory;
    long nPages = 0;
    long nResident = 0;
    // The first two fields are total and resident pages, so the total is read only to get past it.
    // With 4096-byte pages, 2500 resident pages make 10,240,000 bytes. If the file can't be read,
    // RSS stays 0.
    std::ifstream("/proc/self/statm") >> nPages >> nResident;
    memory.nRssBytes = nResident * sysconf(_SC_PAGESIZE);
    const struct mallinfo2 info = mallinfo2();
    memory.nHeapBytes = static_cast<long>(info.uordblks + info.hblkhd);
    return memory;
}

// One whole life of a camera object as a host lives it; the start mode goes round all three.
bool cycle(LoadedModule& module, CameraParam& param, NullObserver& observer, long nCycle)
{
    ICameraObject* pCamera = module.create(&param, &observer);
    if (pCamera == nullptr)
        return false;
    // A failed open or start still goes through close and destroy below, so a failing cycle gives
    // its object back too.
    bool bOk = pCamera->IOpenCamera() == 1;
    if (bOk) {
        // Set before the start. Cycle 100 gives 100 % 3 = 1, the value after TriggerMode_Software.
        pCamera->m_nTriggerMode = static_cast<int32_t>(TriggerMode_Software + nCycle % 3);
        pCamera->m_nFrameLimit = 5;
        bOk = pCamera->IStartCamera() == 1;
        (void)pCamera->ISnapCamera(VxTriggerDirection_Default);
        // Also runs when the start failed; only open and start decide the cycle's result.
        pCamera->IStopCamera();
    }
    pCamera->ICloseCamera();
    module.destroy(pCamera);
    return bOk;
}

void printRow(long nCycles, double dSeconds, const Memory& memory, const Memory& baseline)
{
    std::printf("%10ld %9.1f %12.1f %12.1f %12.1f %12.1f\n", nCycles, dSeconds, memory.nRssBytes / 1024.0,
                (memory.nRssBytes - baseline.nRssBytes) / 1024.0, memory.nHeapBytes / 1024.0,
                (memory.nHeapBytes - baseline.nHeapBytes) / 1024.0);
    std::fflush(stdout);
}

void printVerdict(long nCycles, const Memory& memory, const Memory& baseline)
{
    // Growth of 200 kB over 5000 cycles is doubled to 400 kB, or 41.0 bytes per cycle. A short run
    // magnifies noise: 100 cycles are multiplied by 100. The caller must pass a count above zero,
    // which parse ensures.
    const double dScale = 10000.0 / static_cast<double>(nCycles);
    const double dHeap = (memory.nHeapBytes - baseline.nHeapBytes) * dScale;
    const double dRss = (memory.nRssBytes - baseline.nRssBytes) * dScale;
    std::printf("\ngrowth per 10,000 cycles: heap %.1f kB (%.1f bytes per cycle), RSS %.1f kB; target heap < %.0f kB: %s\n",
                dHeap / 1024.0, dHeap / 10000.0, dRss / 1024.0, kTargetBytesPer10000 / 1024.0,
                dHeap < kTargetBytesPer10000 ? "met" : "NOT met");
}

// Options come in pairs, so a name without a value is refused. Text that is no number becomes 0 in
// atol and fails the final check; an option not given keeps the caller's default.
bool parse(int argc, char** argv, long& nCycles, long& nRows)
{
    for (int i = 1; i < argc; i += 2) {
        if (i + 1 >= argc)
            return false;
        if (std::strcmp(argv[i], "--cycles") == 0)
            nCycles = std::atol(argv[i + 1]);
        else if (std::strcmp(argv[i], "--rows") == 0)
            nRows = std::atol(argv[i + 1]);
        else
            return false;
    }
    return nCycles > 0 && nRows > 0;
}

}

int main(int argc, char** argv)
{
    long nCycles = 10000;
    long nRows = 10;
    if (!parse(argc, argv, nCycles, nRows)) {
        std::fprintf(stderr, "usage: %s [--cycles N] [--rows R]\n", argv[0]);
        return 2;
    }
    QString strProblem;
    if (!CPrivateNetwork::enter({}, &strProblem)) {
        std::fprintf(stderr, "soak_cycles: no private network namespace: %s\n", qPrintable(strProblem));
        return 1;
    }
    // The module writes a debug line per frame and per call; a host that cycles filters them.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    FakeCamera fake(kAddress, kSerial);
    if (!fake.isRunning()) {
        std::fprintf(stderr, "soak_cycles: %s\n", fake.why().c_str());
        return 1;
    }
    fake.setFramePeriodMicroseconds(10000);
    LoadedModule module(VXCAM_MODULE_PATH);
    if (!module.error().empty()) {
        std::fprintf(stderr, "soak_cycles: %s\n", module.error().c_str());
        return 1;
    }
    // All cycles share this one param and observer, which must outlive each camera object that is
    // given their addresses.
    CameraParam param;
    param.strCameraName = QString::fromStdString(fake.name());
    param.nImageFormat = VxImageFormat_GRAY8;
    param.nExposure = 5000;
    param.nGain = 2;
    NullObserver observer;

    for (long i = 0; i < kWarmUpCycles; ++i) {
        // A failure here ends the run, while one in the counted cycles is only added up and
        // reported at the end.
        if (!cycle(module, param, observer, i)) {
            std::fprintf(stderr, "soak_cycles: warm-up cycle %ld failed to open or start\n", i);
            return 1;
        }
    }
    const Memory baseline = measure();
    std::printf("%ld cycles after %ld warm-up cycles, on %s\n", nCycles, kWarmUpCycles, fake.name().c_str());
    std::printf("%10s %9s %12s %12s %12s %12s\n", "cycles", "seconds", "RSS kB", "RSS +kB", "heap kB", "heap +kB");
    printRow(0, 0.0, baseline, baseline);
    const auto start = std::chrono::steady_clock::now();
    long nFailed = 0;
    Memory memory = baseline;
    for (long i = 1; i <= nCycles; ++i) {
        nFailed += cycle(module, param, observer, i) ? 0 : 1;
        // The interval is rounded up, so it is at least 1 and there are never more rows than asked
        // for, row 0 aside. With 25 cycles and 10 rows it is 34 / 10 = 3: rows at 3, 6 and so on
        // to 24, then 25 through the second condition. That condition also makes the verdict use
        // memory measured after the last cycle.
        if (i % ((nCycles + nRows - 1) / nRows) == 0 || i == nCycles) {
            memory = measure();
            printRow(i, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), memory, baseline);
        }
    }
    printVerdict(nCycles, memory, baseline);
    if (nFailed != 0)
        std::printf("cycles that failed to open or start: %ld\n", nFailed);
    return nFailed == 0 ? 0 : 1;
}
