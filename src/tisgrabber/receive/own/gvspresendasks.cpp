// SPDX-License-Identifier: LGPL-2.1-or-later
// GvspResendAsks: which lost packets of a stream's frames are asked for again, how often, and how many in all.
#include "gvspresendasks.h"

namespace {

// A lost packet is asked for again each missing-after period (20 ms) while its frame lives, at
// most this often: on a link that loses 30 % of the packets, resent ones too, a packet is then
// missing after all its asks in 0.3^11 of the cases, and at 50 % in 0.05 %.
constexpr uint8_t kMaxAsks = 10;

}

GvspResendAsks::GvspResendAsks(uint64_t nPacketIds)
    : m_nReserve(kAsksPerPacketTaken * nPacketIds)
    , m_nLeft(m_nReserve)
{
}

GvspResendAsks::Asked GvspResendAsks::askLacking(const std::vector<uint8_t>& received, std::vector<uint8_t>& requested,
                                                 uint32_t nLast, const std::function<void(uint32_t nFirst, uint32_t nLast)>& ask)
{
    Asked asked;
    const auto mayAsk = [&](uint32_t nId) { return received[nId] == 0 && requested[nId] < kMaxAsks; };
    uint32_t nId = 0;
    while (nId <= nLast && m_nLeft > 0) {
        if (!mayAsk(nId)) {
            ++nId;
            continue;
        }
        const uint32_t nFirst = nId;
        while (nId <= nLast && mayAsk(nId) && m_nLeft > 0) {
            ++requested[nId];
            --m_nLeft;
            ++nId;
        }
        ask(nFirst, nId - 1);
        asked.bAny = true;
    }
    for (uint32_t nRest = 0; nRest <= nLast && !asked.bMore; ++nRest)
        asked.bMore = mayAsk(nRest);
    return asked;
}
