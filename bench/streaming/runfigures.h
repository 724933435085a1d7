// RunFigures: what one streaming run measured, and the clocks it was measured with.
#pragma once

#include <cstdint>
#include <ctime>

struct RunFigures {
    const char* szName = "";
    uint64_t nFrames = 0;      // complete frames delivered in the window
    uint64_t nIncomplete = 0;  // frames that arrived broken over the whole run
    uint64_t nLost = 0;        // frame ids never seen over the whole run
    double dSeconds = 0.0;     // wall time of the window
    double dCpuSeconds = 0.0;  // CPU time of this process in the window, every thread

    double framesPerSecond() const { return dSeconds > 0.0 ? static_cast<double>(nFrames) / dSeconds : 0.0; }
    double cpuMicrosecondsPerFrame() const { return nFrames > 0 ? dCpuSeconds * 1e6 / static_cast<double>(nFrames) : 0.0; }
};

// The camera runs in another process, so this process's CPU time is the receiving side alone.
inline double processCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

inline double wallSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
