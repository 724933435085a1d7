// SPDX-License-Identifier: LGPL-2.1-or-later
// GvspResendAsks: which lost packets of a stream's frames are asked for again, how often, and how many in all.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

// A lost packet is asked for at most ten times. Packets asked for earn no more than two for
// each packet that came, so the requests never carry more than twice the stream's own traffic,
// whatever the loss; what the frames in progress may ask at once is held in reserve.
//
// Threads: one thread at a time, the stream's receive thread.
class GvspResendAsks {
public:
    // nPacketIds: the packet ids of the frames in progress together, leaders and trailers too.
    // Threads: any, before the receive thread takes it over.
    explicit GvspResendAsks(uint64_t nPacketIds);

    // A datagram of the camera's with a header of the stream's kind came; inline, as it runs
    // for every datagram.
    // Threads: the receive thread.
    void earn() { m_nLeft = std::min(m_nReserve, m_nLeft + kAsksPerPacketTaken); }

    struct Asked {
        bool bAny = false;  // some packet was asked for
        bool bMore = false; // some packet of the range may be asked for again
    };
    // Asks for each packet id of 0 to nLast that did not come (received[id] == 0) and was
    // asked for fewer than the most times (requested[id], raised for each ask), as far as the
    // asks left go, each run of consecutive ids in one call of ask(first, last).
    // Threads: the receive thread.
    Asked askLacking(const std::vector<uint8_t>& received, std::vector<uint8_t>& requested, uint32_t nLast,
                     const std::function<void(uint32_t nFirst, uint32_t nLast)>& ask);

private:
    static constexpr uint32_t kAsksPerPacketTaken = 2;

    const uint64_t m_nReserve;
    uint64_t m_nLeft;
};
