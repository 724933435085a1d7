// SPDX-License-Identifier: LGPL-2.1-or-later
// SteadyNs: one monotonic clock, read alike on the host's threads and the grabber library's.
#pragma once

#include <QtCore/QtGlobal>

#include <chrono>

inline qint64 SteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr qint64 NsPerMs = 1000000;
