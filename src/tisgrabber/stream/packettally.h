// SPDX-License-Identifier: LGPL-2.1-or-later
// PacketTally: a stream's packet counts as its receiver keeps them, added into the open's counters as they grow.
#pragma once

#include "streamcounters.h"

#include <atomic>
#include <cstdint>

// A receiver keeps running totals of its own; the open's counters add up every stream of the
// open, so each stream adds only what its totals grew by since it last did.
struct PacketTally {
    uint32_t nCounted = 0; // TIS_PACKETS_* kept by the receiver
    uint64_t nReceived = 0;
    uint64_t nMissing = 0;
    uint64_t nResendRequests = 0;
    uint64_t nResent = 0;
    uint64_t nRecovered = 0;
    uint64_t nLate = 0;
    uint64_t nError = 0;
    uint64_t nKernelDropped = 0;
};

// Threads: any, several at once (the stream's receive thread at each frame, the host at a stop).
class PacketTallyGrowth {
public:
    // Threads: any, several at once (the totals only ever move forward).
    void addTo(const PacketTally& now, StreamCounters& counters);

private:
    static constexpr int kCounts = 8;
    std::atomic<uint64_t> m_anAdded[kCounts] {};
};
