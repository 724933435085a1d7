// PacketTally: a stream's packet counts as its receiver keeps them, added into the open's counters as they grow.
#include "packettally.h"

#include "gvspreceiver.h"
#include "tisgrabberpackets.h"

PacketTally tallyOf(const GvspReceiver& receiver)
{
    PacketTally tally;
    tally.nCounted = TIS_PACKETS_RECEIVED | TIS_PACKETS_MISSING | TIS_PACKETS_RESEND_REQUESTS | TIS_PACKETS_RESENT
        | TIS_PACKETS_RECOVERED | TIS_PACKETS_LATE | TIS_PACKETS_ERROR | TIS_PACKETS_FOREIGN | TIS_PACKETS_KERNEL_DROPPED;
    tally.nReceived = receiver.receivedPackets();
    tally.nMissing = receiver.missingPackets();
    tally.nRecovered = receiver.recoveredPackets();
    tally.nResendRequests = receiver.resendRequests();
    tally.nResent = receiver.resentPackets();
    tally.nLate = receiver.ignoredPackets();
    tally.nError = receiver.errorPackets();
    tally.nKernelDropped = receiver.kernelDropped();
    return tally;
}

PacketTally tallyOf(ArvStream* pStream)
{
    PacketTally tally;
    tally.nCounted = TIS_PACKETS_RECEIVED | TIS_PACKETS_MISSING | TIS_PACKETS_RESEND_REQUESTS | TIS_PACKETS_RESENT
        | TIS_PACKETS_LATE | TIS_PACKETS_ERROR | TIS_PACKETS_FOREIGN;
    tally.nReceived = arv_stream_get_info_uint64_by_name(pStream, "n_received_packets");
    tally.nMissing = arv_stream_get_info_uint64_by_name(pStream, "n_missing_packets");
    tally.nResendRequests = arv_stream_get_info_uint64_by_name(pStream, "n_resend_requests");
    tally.nResent = arv_stream_get_info_uint64_by_name(pStream, "n_resent_packets");
    // Aravis counts a packet that came twice apart from those it could not place.
    tally.nLate = arv_stream_get_info_uint64_by_name(pStream, "n_ignored_packets")
        + arv_stream_get_info_uint64_by_name(pStream, "n_duplicated_packets");
    tally.nError = arv_stream_get_info_uint64_by_name(pStream, "n_error_packets");
    return tally;
}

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
