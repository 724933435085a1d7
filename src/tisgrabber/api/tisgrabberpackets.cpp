// SPDX-License-Identifier: LGPL-2.1-or-later
// The exported call of the packet counters (tisgrabberpackets.h), read from the open's counters without a lock.
#include "firewall.h"
#include "library.h"
#include "opendevices.h"
#include "tisgrabberpackets.h"

#include <algorithm>
#include <cstring>

int32_t TIS_GetPacketCounters(const char* szUniqueName, TIS_PacketCounters* pCounters)
{
    return guarded(__func__, static_cast<int32_t>(0), [&]() -> int32_t {
        if (szUniqueName == nullptr || pCounters == nullptr || pCounters->nSize < TIS_PACKET_COUNTERS_SIZE_1)
            return 0;
        const auto pOpen = OpenDevices::counters(Library::deviceId(szUniqueName));
        if (pOpen == nullptr)
            return 0;
        const auto read = [](const std::atomic<uint64_t>& count) { return count.load(std::memory_order_relaxed); };
        TIS_PacketCounters counters {};
        counters.nCounted = pOpen->nPacketsCounted.load(std::memory_order_relaxed);
        counters.nReceived = read(pOpen->nPacketsReceived);
        counters.nMissing = read(pOpen->nPacketsMissing);
        counters.nResendRequests = read(pOpen->nResendRequests);
        counters.nResent = read(pOpen->nPacketsResent);
        counters.nRecovered = read(pOpen->nPacketsRecovered);
        counters.nLate = read(pOpen->nPacketsLate);
        counters.nError = read(pOpen->nErrorPackets);
        counters.nKernelDropped = read(pOpen->nKernelDropped);
        counters.nForeign = read(pOpen->nForeignPackets);
        counters.nSocketBufferAsked = read(pOpen->nSocketBufferAsked);
        counters.nSocketBufferGranted = read(pOpen->nSocketBufferGranted);
        counters.nFramesMissingPackets = read(pOpen->nFramesMissingPackets);
        counters.nFramesSpoiltPackets = read(pOpen->nFramesSpoiltPackets);
        counters.nFramesUnlikeLeader = read(pOpen->nFramesUnlikeLeader);
        // The caller's struct gets no byte past the size it knows.
        const size_t nSize = std::min<size_t>(pCounters->nSize, sizeof(TIS_PacketCounters));
        counters.nSize = static_cast<uint32_t>(nSize);
        std::memcpy(pCounters, &counters, nSize);
        return 1;
    });
}
