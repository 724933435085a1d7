// SPDX-License-Identifier: LGPL-2.1-or-later
// PacketTally: a stream's packet counts as its receiver keeps them, added into the open's counters as they grow.
#include "packettally.h"

void PacketTallyGrowth::addTo(const PacketTally& now, StreamCounters& counters)
{
    const uint64_t anNow[kCounts] = {now.nReceived, now.nMissing, now.nResendRequests, now.nResent,
                                     now.nRecovered, now.nLate,   now.nError,          now.nKernelDropped};
    std::atomic<uint64_t>* apCounters[kCounts] = {&counters.nPacketsReceived, &counters.nPacketsMissing,
                                                  &counters.nResendRequests,  &counters.nPacketsResent,
                                                  &counters.nPacketsRecovered, &counters.nPacketsLate,
                                                  &counters.nErrorPackets,    &counters.nKernelDropped};
    // Only forward: a caller with older totals than another's adds nothing, and never lowers
    // what was added, so two callers at once count each packet once.
    for (int i = 0; i < kCounts; ++i) {
        uint64_t nAdded = m_anAdded[i].load(std::memory_order_relaxed);
        while (anNow[i] > nAdded && !m_anAdded[i].compare_exchange_weak(nAdded, anNow[i], std::memory_order_relaxed)) {
        }
        if (anNow[i] > nAdded)
            apCounters[i]->fetch_add(anNow[i] - nAdded, std::memory_order_relaxed);
    }
    counters.nPacketsCounted.store(now.nCounted, std::memory_order_relaxed);
}
