// SPDX-License-Identifier: LGPL-2.1-or-later
// The rounds of each peer and their medians: figures over the rounds, ratios over the rounds two peers shared.
#pragma once

#include "callgrinddump.h"
#include "runfigures.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

// The middle value, the mean of the two middle ones for an even count; 0 for none.
double median(std::vector<double> values);
// The nearest-rank percentile: the smallest value that at least dShare of the values do not
// exceed (the largest of fewer than 100 values for 0.99); 0 for none.
double percentile(std::vector<double> values, double dShare);

// One peer's figures of each round of a case, and their medians.
struct PeerRounds {
    std::vector<RunFigures> rounds;

    std::vector<double> each(double (*pick)(const RunFigures&)) const
    {
        std::vector<double> values;
        for (const RunFigures& round : rounds)
            values.push_back(round.bValid ? pick(round) : 0.0);
        return values;
    }
    double fps() const { return median(each([](const RunFigures& r) { return r.framesPerSecond(); })); }
    double sentPerSecond() const
    {
        return median(each([](const RunFigures& r) { return r.dSeconds > 0.0 ? static_cast<double>(r.nSent) / r.dSeconds : 0.0; }));
    }
    double share() const { return median(each([](const RunFigures& r) { return r.deliveredShare(); })); }
    // The worst round: one stalled stream is the fault to see.
    double slowest() const
    {
        // fmin passes over a NaN: rounds that cannot tell leave the worst as it is.
        double dWorst = std::nan("");
        for (const RunFigures& round : rounds) {
            if (round.bValid)
                dWorst = std::fmin(dWorst, round.slowestShare());
        }
        return dWorst;
    }
    // The median over the rounds that measured it: valid, and pick not NaN; NaN for none.
    double medianMeasured(double (*pick)(const RunFigures&)) const
    {
        std::vector<double> values;
        for (const RunFigures& round : rounds) {
            if (round.bValid && !std::isnan(pick(round)))
                values.push_back(pick(round));
        }
        return values.empty() ? std::nan("") : median(values);
    }
    double cpu() const { return median(each([](const RunFigures& r) { return r.cpuMicrosecondsPerFrame(); })); }
    double machineCpu() const { return median(each([](const RunFigures& r) { return r.machineCpuMicrosecondsPerFrame(); })); }
    double benchCpu() const { return median(each([](const RunFigures& r) { return r.benchCpuMicrosecondsPerFrame(); })); }
    double senderCpu() const { return median(each([](const RunFigures& r) { return r.senderCpuMicrosecondsPerFrame(); })); }
    double rssPerStreamMb() const { return medianMeasured([](const RunFigures& r) { return r.rssPerStreamMb(); }); }
    // NaN where the peer does not know its buffers.
    double bufferMb() const
    {
        return medianMeasured([](const RunFigures& r) { return r.nBufferBytes > 0 ? static_cast<double>(r.nBufferBytes) / 1048576.0 : std::nan(""); });
    }
    double openToFrameMs() const
    {
        return medianMeasured([](const RunFigures& r) { return r.dOpenToFrameMs >= 0.0 ? r.dOpenToFrameMs : std::nan(""); });
    }
    double triggerP50Ms() const
    {
        return medianMeasured([](const RunFigures& r) { return r.dTriggerP50Ms >= 0.0 ? r.dTriggerP50Ms : std::nan(""); });
    }
    double triggerP99Ms() const
    {
        return medianMeasured([](const RunFigures& r) { return r.dTriggerP99Ms >= 0.0 ? r.dTriggerP99Ms : std::nan(""); });
    }
    // Cores taken in the window: by the cameras' processes, and by the whole machine.
    double camerasCores() const { return median(each([](const RunFigures& r) { return r.dSeconds > 0.0 ? r.dSenderCpuSeconds / r.dSeconds : 0.0; })); }
    double machineCores() const { return median(each([](const RunFigures& r) { return r.dSeconds > 0.0 ? r.dMachineCpuSeconds / r.dSeconds : 0.0; })); }
    double segmentsPerRead() const
    {
        return medianMeasured([](const RunFigures& r) { return r.dSegmentsPerRead >= 0.0 ? r.dSegmentsPerRead : std::nan(""); });
    }
    double rssMb() const { return median(each([](const RunFigures& r) { return static_cast<double>(r.nRssKb) / 1024.0; })); }
    double stopMs() const { return median(each([](const RunFigures& r) { return r.dStopMs; })); }
    long long freshStreams() const
    {
        long long n = 0;
        for (const RunFigures& round : rounds)
            n += round.nFreshStreams;
        return n;
    }
    long long incomplete() const
    {
        long long n = 0;
        for (const RunFigures& round : rounds)
            n += static_cast<long long>(round.nIncomplete);
        return n;
    }
    long long lost() const
    {
        long long n = 0;
        for (const RunFigures& round : rounds) {
            if (round.nLost < 0)
                return -1;
            n += round.nLost;
        }
        return n;
    }
    std::string path() const
    {
        for (const RunFigures& round : rounds) {
            if (round.bValid)
                return round.strPath;
        }
        return "failed";
    }
};

// Median over rounds of a / b of the same round; pick gives NaN for a round that failed.
template <typename Round, typename Pick>
double medianRatio(const std::vector<Round>& a, const std::vector<Round>& b, Pick pick)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const double dA = pick(a[i]);
        const double dB = pick(b[i]);
        if (!std::isnan(dA) && !std::isnan(dB) && dB > 0.0)
            ratios.push_back(dA / dB);
    }
    return ratios.empty() ? std::nan("") : median(ratios);
}

double ratio(const PeerRounds& a, const PeerRounds& b, double (*pick)(const RunFigures&));

// One round under callgrind: the peer's figures and the instructions its window counted.
struct InstrumentedRound {
    RunFigures figures;
    InstructionCounts counts;

    bool isValid() const { return figures.bValid && counts.bValid && figures.nFrames > 0; }
    double perFrame() const { return static_cast<double>(counts.nAll) / static_cast<double>(figures.nFrames); }
    double outsideCopiesPerFrame() const { return static_cast<double>(counts.nAll - counts.nCopies) / static_cast<double>(figures.nFrames); }
    double callbackPerFrame() const { return static_cast<double>(counts.nCallback) / static_cast<double>(figures.nFrames); }
};

using InstrumentedPeers = std::map<std::string, std::vector<InstrumentedRound>>;

// Median over the valid rounds.
double medianOver(const std::vector<InstrumentedRound>& rounds, double (InstrumentedRound::*pick)() const);
double instrumentedRatio(const std::vector<InstrumentedRound>& a, const std::vector<InstrumentedRound>& b,
                         double (InstrumentedRound::*pick)() const);
// Broken and lost frames of all rounds.
long long lossOf(const std::vector<InstrumentedRound>& rounds);
