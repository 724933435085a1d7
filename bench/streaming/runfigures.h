// SPDX-License-Identifier: LGPL-2.1-or-later
// RunFigures: what one peer measured in one round, as the peer's process prints it and the bench reads it.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <numeric>
#include <unistd.h>
#include <string>
#include <thread>
#include <vector>

#include <valgrind/callgrind.h>

#include "procstat.h"

struct RunFigures {
    bool bValid = false;
    uint64_t nFrames = 0;      // complete frames delivered in the window, all cameras
    uint64_t nSent = 0;        // frames the cameras sent in the window, as their ids tell (0: not known)
    uint32_t nCameras = 0;     // cameras whose frames the peer tells apart (0: not known)
    uint64_t nSlowest = 0;     // complete frames delivered in the window by the camera that delivered fewest
    uint64_t nIncomplete = 0;  // frames that arrived broken over the whole run (-1: not known)
    int64_t nLost = 0;         // frame ids never seen over the whole run (-1: not known)
    double dSeconds = 0.0;     // wall time of the window
    double dCpuSeconds = 0.0;  // CPU time of the peer's process in the window, every thread
    uint64_t nRssKb = 0;       // resident memory of the peer's process at the end of the window
    double dStopMs = 0.0;      // the slowest camera's stop, after the window
    std::string strPath;       // receive path the peer used
    uint32_t nFreshStreams = 0; // streams the library started again on a fresh packet socket
    double dMachineCpuSeconds = 0.0; // busy CPU time of the whole machine in the window: every process and the kernel
    double dSenderCpuSeconds = 0.0;  // CPU time of the cameras' processes in the window
    double dBenchCpuSeconds = 0.0;   // CPU time of the bench's processes and the kernel's threads in the window
    uint32_t nStreams = 0;           // streams open in the window
    uint64_t nBaselineRssKb = 0;     // resident memory of the peer's process before its first open
    uint64_t nBufferBytes = 0;       // bytes of the buffers the peer gives each stream (0: not known)
    double dOpenToFrameMs = -1.0;    // median over the cameras, from the open call to the first frame (-1: none)
    uint32_t nTriggers = 0;          // software triggers sent (trigger runs)
    uint32_t nAnswered = 0;          // of them, answered by a frame
    double dTriggerP50Ms = -1.0;     // trigger to frame callback, over the answered ones (-1: none)
    double dTriggerP99Ms = -1.0;
    double dSegmentsPerRead = -1.0;  // datagrams a read of the library's own receiver took, GRO trains' segments counted (-1: not known)

    double framesPerSecond() const { return dSeconds > 0.0 ? static_cast<double>(nFrames) / dSeconds : 0.0; }
    // The camera's pace wanders from round to round; the share of its frames that reached the
    // host does not, so peers compare by it.
    double deliveredShare() const { return nSent > 0 ? static_cast<double>(nFrames) / static_cast<double>(nSent) : 0.0; }
    // A stream that stalls while the others deliver shows here, not in the share: it counts
    // nothing either. 1 when every camera delivered as many frames; NaN when not known.
    double slowestShare() const
    {
        if (nCameras == 0 || nFrames == 0)
            return std::nan("");
        return static_cast<double>(nSlowest) * nCameras / static_cast<double>(nFrames);
    }
    double cpuMicrosecondsPerFrame() const { return nFrames > 0 ? dCpuSeconds * 1e6 / static_cast<double>(nFrames) : 0.0; }
    double machineCpuMicrosecondsPerFrame() const { return nFrames > 0 ? dMachineCpuSeconds * 1e6 / static_cast<double>(nFrames) : 0.0; }
    double benchCpuMicrosecondsPerFrame() const { return nFrames > 0 ? dBenchCpuSeconds * 1e6 / static_cast<double>(nFrames) : 0.0; }
    double senderCpuMicrosecondsPerFrame() const { return nFrames > 0 ? dSenderCpuSeconds * 1e6 / static_cast<double>(nFrames) : 0.0; }
    // What opening the streams added to the process, per stream; NaN when no stream was open.
    double rssPerStreamMb() const
    {
        if (nStreams == 0 || nRssKb == 0)
            return std::nan("");
        return (static_cast<double>(nRssKb) - static_cast<double>(nBaselineRssKb)) / 1024.0 / nStreams;
    }

    std::string line() const
    {
        char aLine[512];
        std::snprintf(aLine, sizeof aLine,
                      "figures %llu %llu %u %llu %llu %lld %.6f %.6f %llu %.4f %u %.6f %.6f %.6f %u %llu %llu %.4f %u %u %.4f %.4f %.4f %s",
                      static_cast<unsigned long long>(nFrames), static_cast<unsigned long long>(nSent), nCameras,
                      static_cast<unsigned long long>(nSlowest),
                      static_cast<unsigned long long>(nIncomplete),
                      static_cast<long long>(nLost), dSeconds, dCpuSeconds, static_cast<unsigned long long>(nRssKb), dStopMs,
                      nFreshStreams, dMachineCpuSeconds, dSenderCpuSeconds, dBenchCpuSeconds, nStreams, static_cast<unsigned long long>(nBaselineRssKb),
                      static_cast<unsigned long long>(nBufferBytes), dOpenToFrameMs, nTriggers, nAnswered, dTriggerP50Ms,
                      dTriggerP99Ms, dSegmentsPerRead, strPath.empty() ? "-" : strPath.c_str());
        return aLine;
    }

    static RunFigures parse(const std::string& strLine)
    {
        RunFigures figures;
        unsigned long long nFrames = 0;
        unsigned long long nSent = 0;
        unsigned long long nSlowest = 0;
        unsigned long long nIncomplete = 0;
        long long nLost = 0;
        unsigned long long nRss = 0;
        unsigned long long nBaseline = 0;
        unsigned long long nBuffers = 0;
        char aPath[64] = {};
        figures.bValid = std::sscanf(strLine.c_str(),
                                     "figures %llu %llu %u %llu %llu %lld %lf %lf %llu %lf %u %lf %lf %lf %u %llu %llu %lf %u %u %lf %lf %lf %63s",
                                     &nFrames, &nSent, &figures.nCameras, &nSlowest, &nIncomplete, &nLost, &figures.dSeconds,
                                     &figures.dCpuSeconds, &nRss, &figures.dStopMs, &figures.nFreshStreams,
                                     &figures.dMachineCpuSeconds, &figures.dSenderCpuSeconds, &figures.dBenchCpuSeconds, &figures.nStreams, &nBaseline,
                                     &nBuffers, &figures.dOpenToFrameMs, &figures.nTriggers, &figures.nAnswered,
                                     &figures.dTriggerP50Ms, &figures.dTriggerP99Ms, &figures.dSegmentsPerRead, aPath)
            == 24;
        figures.nFrames = nFrames;
        figures.nSent = nSent;
        figures.nSlowest = nSlowest;
        figures.nIncomplete = nIncomplete;
        figures.nLost = nLost;
        figures.nRssKb = nRss;
        figures.nBaselineRssKb = nBaseline;
        figures.nBufferBytes = nBuffers;
        figures.strPath = aPath;
        return figures;
    }
};

inline uint64_t sumOf(const std::vector<uint64_t>& counts)
{
    return std::accumulate(counts.begin(), counts.end(), uint64_t {0});
}

// The fewest frames any camera delivered between two readings of every camera's count.
inline uint64_t slowestGain(const std::vector<uint64_t>& before, const std::vector<uint64_t>& after)
{
    uint64_t nSlowest = UINT64_MAX;
    for (size_t i = 0; i < before.size() && i < after.size(); ++i)
        nSlowest = std::min(nSlowest, after[i] - before[i]);
    return nSlowest == UINT64_MAX ? 0 : nSlowest;
}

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

inline uint64_t residentKb()
{
    FILE* pFile = std::fopen("/proc/self/status", "r");
    if (pFile == nullptr)
        return 0;
    char aLine[256];
    unsigned long long nKb = 0;
    while (std::fgets(aLine, sizeof aLine, pFile) != nullptr) {
        if (std::sscanf(aLine, "VmRSS: %llu kB", &nKb) == 1)
            break;
    }
    std::fclose(pFile);
    return nKb;
}

// The window of a peer that tells its cameras apart, after the warm-up: framesOfEach gives the
// frames each camera delivered so far, sentOf every frame id the streams accounted for. Under
// callgrind the window's instructions go to a dump of their own, the frame counts inside it, so
// the frames that go on while callgrind zeroes and writes its counts stay out; elsewhere the two
// requests are a few no-op instructions.
template <typename FramesOfEach, typename SentOf>
void measureWindow(double dWarmUpSeconds, double dSeconds, FramesOfEach framesOfEach, SentOf sentOf, const std::vector<pid_t>& senders,
                   RunFigures& figures)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(dWarmUpSeconds));
    // The readings that scan /proc stay outside callgrind's window: their instructions are the
    // bench's, not the receiver's.
    const double dMachineStart = machineBusySeconds();
    const double dBenchStart = benchAndKernelCpuSeconds(getppid());
    const double dSendersStart = processesRunSeconds(senders);
    CALLGRIND_ZERO_STATS;
    const std::vector<uint64_t> framesStart = framesOfEach();
    const uint64_t nSentStart = sentOf();
    const double dCpuStart = processCpuSeconds();
    const double dWallStart = wallSeconds();
    std::this_thread::sleep_for(std::chrono::duration<double>(dSeconds));
    const std::vector<uint64_t> framesEnd = framesOfEach();
    figures.nSent = sentOf() - nSentStart;
    figures.dCpuSeconds = processCpuSeconds() - dCpuStart;
    figures.dSeconds = wallSeconds() - dWallStart;
    CALLGRIND_DUMP_STATS_AT("window");
    figures.dSenderCpuSeconds = processesRunSeconds(senders) - dSendersStart;
    figures.dBenchCpuSeconds = benchAndKernelCpuSeconds(getppid()) - dBenchStart;
    figures.dMachineCpuSeconds = machineBusySeconds() - dMachineStart;
    figures.nFrames = sumOf(framesEnd) - sumOf(framesStart);
    figures.nCameras = static_cast<uint32_t>(framesEnd.size());
    figures.nStreams = figures.nCameras;
    figures.nSlowest = slowestGain(framesStart, framesEnd);
    figures.nRssKb = residentKb();
    figures.bValid = true;
}
