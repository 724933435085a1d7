// SPDX-License-Identifier: LGPL-2.1-or-later
// Waiting on a stream from a test: its counters, and a poll that only bounds a hang.
#pragma once

#include "tisgrabberstats.h"

#include <chrono>
#include <string>
#include <thread>

inline TIS_StreamCounters countersOf(const std::string& strName)
{
    TIS_StreamCounters counters {};
    TIS_GetStreamCounters(strName.c_str(), &counters);
    return counters;
}

inline uint64_t framesCounted(const TIS_StreamCounters& counters)
{
    return counters.nCompleted + counters.nIncomplete + counters.nLost;
}

// The limit, 20 s, only bounds a hang.
template <typename Condition>
bool waitUntil(Condition condition)
{
    for (int i = 0; i < 2000; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}
