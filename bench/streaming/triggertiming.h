// SPDX-License-Identifier: LGPL-2.1-or-later
// The software trigger's latency: triggers at a steady pace, each timed from the call to the frame it brought.
#pragma once

#include "roundstats.h"
#include "runfigures.h"

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

// A frame that comes later than this is taken as no answer; the next trigger goes out.
constexpr double kTriggerAnswerSeconds = 1.0;
// Sent and not timed first: the stream's first frame takes its own path (the library's watch
// for a first frame, Aravis's first packets).
constexpr int kUntimedTriggers = 3;

// trigger() sends one and answers false when it could not; frames() counts the frames the
// callbacks delivered, lastFrameAt() the wall time the latest of them arrived, written before
// the count went up.
template <typename Trigger, typename Frames, typename LastFrameAt>
void timeTriggers(int nTriggers, double dPeriodSeconds, Trigger trigger, Frames frames, LastFrameAt lastFrameAt, RunFigures& figures)
{
    std::vector<double> latencies;
    for (int i = -kUntimedTriggers; i < nTriggers; ++i) {
        const uint64_t nBefore = frames();
        const double dStart = wallSeconds();
        const bool bSent = trigger();
        while (bSent && frames() == nBefore && wallSeconds() < dStart + kTriggerAnswerSeconds)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        if (i >= 0) {
            ++figures.nTriggers;
            if (bSent && frames() != nBefore) {
                ++figures.nAnswered;
                latencies.push_back((lastFrameAt() - dStart) * 1e3);
            }
        }
        std::this_thread::sleep_until(std::chrono::steady_clock::now()
                                      + std::chrono::duration<double>(std::max(0.0, dStart + dPeriodSeconds - wallSeconds())));
    }
    if (!latencies.empty()) {
        figures.dTriggerP50Ms = median(latencies);
        figures.dTriggerP99Ms = percentile(latencies, 0.99);
    }
}
