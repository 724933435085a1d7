// SPDX-License-Identifier: LGPL-2.1-or-later
// GvspReadLayout: the messages of one recvmmsg, laid out so that datagrams and GRO trains land in their frames, and cut into datagrams again for the assembler.
#include "gvspreadlayout.h"

#include "controlmessage.h"

#include <netinet/udp.h>

#include <algorithm>
#include <cstring>

GvspReadLayout::GvspReadLayout(GvspAssembler& assembler)
    : m_assembler(assembler)
    , m_nHeaderBytes(assembler.headerBytes())
    , m_nDataBytes(assembler.dataBytes())
    , m_trains(new uint8_t[kMessages * kTrainBytes])
    , m_linear(new uint8_t[kTrainBytes])
{
    for (unsigned n = 0; n < kMessages; ++n) {
        msghdr& message = m_messages[n].msg_hdr;
        message.msg_name = &m_from[n];
        message.msg_control = m_control[n].aBytes;
        m_placement[n].pTrain = m_trains.get() + n * kTrainBytes;
    }
}

// Only what the kernel writes back is set again, besides the payload iovecs (the flags and
// the message's length it only writes); while no train comes the rest stays as it was laid.
void GvspReadLayout::prepare(unsigned nCount, bool bScratchOnly)
{
    nCount = std::min(nCount, kMessages);
    const bool bTrains = m_nPairs > 1;
    m_assembler.planLandings(bTrains ? m_nPairs : nCount, bScratchOnly);
    if (bTrains) {
        layTrains(nCount);
        m_bSingly = false;
    } else if (!m_bSingly) {
        laySingly();
        m_bSingly = true;
    }
    for (unsigned n = 0; n < nCount; ++n) {
        msghdr& message = m_messages[n].msg_hdr;
        if (!bTrains)
            message.msg_iov[1].iov_base = m_assembler.landing(n);
        message.msg_namelen = sizeof m_from[n];
        message.msg_controllen = sizeof m_control[n].aBytes;
    }
}

// One pair a message, at the landing of its index, and then the message's room.
void GvspReadLayout::laySingly()
{
    for (unsigned n = 0; n < kMessages; ++n) {
        iovec* pIov = m_iov.data() + 3 * n;
        pIov[0] = {m_headers[n].data(), m_nHeaderBytes};
        pIov[1] = {nullptr, m_nDataBytes};
        pIov[2] = {m_placement[n].pTrain, kTrainBytes};
        m_messages[n].msg_hdr.msg_iov = pIov;
        m_messages[n].msg_hdr.msg_iovlen = 3;
        m_placement[n].nFirstLanding = n;
        m_placement[n].nPairs = 1;
    }
}

// The first message's pairs at the landings planned, each message's room after them.
void GvspReadLayout::layTrains(unsigned nCount)
{
    iovec* pIov = m_iov.data();
    for (unsigned n = 0; n < nCount; ++n) {
        Placement& placement = m_placement[n];
        placement.nFirstLanding = n == 0 ? 0 : m_nPairs;
        placement.nPairs = n == 0 ? m_nPairs : 0;
        msghdr& message = m_messages[n].msg_hdr;
        message.msg_iov = pIov;
        for (unsigned p = 0; p < placement.nPairs; ++p) {
            *pIov++ = {m_headers[p].data(), m_nHeaderBytes};
            *pIov++ = {m_assembler.landing(p), m_nDataBytes};
        }
        *pIov++ = {placement.pTrain, kTrainBytes};
        message.msg_iovlen = static_cast<size_t>(pIov - message.msg_iov);
    }
}

// A datagram is one segment. A train's segments are all of one size but the last: where a
// pair holds exactly one, each lies in its pair and then in the message's room; otherwise the
// train is read back in order first.
void GvspReadLayout::take(unsigned nIndex, GvspAssembler::Clock::time_point now)
{
    const msghdr& message = m_messages[nIndex].msg_hdr;
    const size_t nLength = m_messages[nIndex].msg_len;
    const size_t nSegment = message.msg_controllen == 0 ? nLength : segmentSize(message, nLength);
    const bool bTruncated = (message.msg_flags & MSG_TRUNC) != 0;
    const Placement& placement = m_placement[nIndex];
    if (nSegment >= nLength) {
        ++m_nSegments;
        m_nLargest = std::max(m_nLargest, 1u);
        if (placement.nPairs > 0) {
            const unsigned nLanding = placement.nFirstLanding;
            takeSegment(m_headers[nLanding].data(), m_assembler.landing(nLanding), nLength, bTruncated, static_cast<int>(nLanding),
                        nLanding + 1, now);
        } else {
            takeSegment(placement.pTrain, placement.pTrain + m_nHeaderBytes, nLength, bTruncated, -1, placement.nFirstLanding, now);
        }
        return;
    }
    takeTrain(nIndex, nLength, nSegment, bTruncated, now);
}

void GvspReadLayout::takeTrain(unsigned nIndex, size_t nLength, size_t nSegment, bool bTruncated, GvspAssembler::Clock::time_point now)
{
    const Placement& placement = m_placement[nIndex];
    const unsigned nUnread = placement.nFirstLanding + placement.nPairs; // the next message's first landing
    const size_t nSegments = (nLength + nSegment - 1) / nSegment;
    m_nSegments += nSegments;
    ++m_nTrains;
    m_nLargest = std::max(m_nLargest, static_cast<unsigned>(nSegments));
    const bool bInPairs = nSegment == m_nHeaderBytes + m_nDataBytes;
    uint8_t* pLinear = bInPairs || placement.nPairs == 0 ? nullptr : linear(nIndex, nLength);
    for (size_t k = 0; k < nSegments; ++k) {
        const size_t nOffset = k * nSegment;
        const size_t nSegmentLength = std::min(nSegment, nLength - nOffset);
        const bool bCut = k + 1 == nSegments && bTruncated;
        if (pLinear != nullptr) {
            uint8_t* pStart = pLinear + nOffset;
            takeSegment(pStart, pStart + m_nHeaderBytes, nSegmentLength, bCut, -1, nUnread, now);
        } else if (k < placement.nPairs) {
            const unsigned nLanding = placement.nFirstLanding + static_cast<unsigned>(k);
            takeSegment(m_headers[nLanding].data(), m_assembler.landing(nLanding), nSegmentLength, bCut, static_cast<int>(nLanding),
                        nLanding + 1, now);
        } else {
            uint8_t* pStart = placement.pTrain + (k - placement.nPairs) * nSegment;
            takeSegment(pStart, pStart + m_nHeaderBytes, nSegmentLength, bCut, -1, nUnread, now);
        }
    }
}

const uint8_t* GvspReadLayout::head(unsigned nIndex, size_t& nLength) const
{
    const msghdr& message = m_messages[nIndex].msg_hdr;
    nLength = std::min({static_cast<size_t>(m_messages[nIndex].msg_len), message.msg_iov[0].iov_len, m_nHeaderBytes});
    return static_cast<const uint8_t*>(message.msg_iov[0].iov_base);
}

void GvspReadLayout::finishRead(unsigned nRead)
{
    if (nRead == 0)
        return;
    ++m_nReads;
    // As many pairs as the largest train of late: a read of a frame's last packets alone takes
    // them away a quarter at a time, not at once.
    const unsigned nDecayed = m_nPairs - std::max(1u, m_nPairs / 4);
    m_nPairs = std::clamp(std::max(m_nLargest, nDecayed), 1u, GvspAssembler::kMaxLandings);
    m_nLargest = 0;
}

// The segment size a GRO train's control message tells; the datagram's length otherwise.
size_t GvspReadLayout::segmentSize(const msghdr& message, size_t nLength)
{
    const std::optional<int> nSize = controlValue<int>(message, SOL_UDP, UDP_GRO);
    return nSize && *nSize > 0 ? std::min<size_t>(static_cast<size_t>(*nSize), nLength) : nLength;
}

void GvspReadLayout::takeSegment(const uint8_t* pHeader, uint8_t* pData, size_t nLength, bool bTruncated, int nLanding,
                                 unsigned nUnread, GvspAssembler::Clock::time_point now)
{
    GvspAssembler::Datagram datagram;
    datagram.pHeader = pHeader;
    datagram.pData = pData;
    datagram.nLength = nLength;
    datagram.bTruncated = bTruncated;
    m_assembler.take(datagram, nLanding, nUnread, now);
}

// The message's bytes in the order they came, from its pairs and its room.
uint8_t* GvspReadLayout::linear(unsigned nIndex, size_t nLength)
{
    const msghdr& message = m_messages[nIndex].msg_hdr;
    const Placement& placement = m_placement[nIndex];
    size_t nCopied = 0;
    for (size_t i = 0; i < message.msg_iovlen && nCopied < nLength; ++i) {
        // A pair's payload may have been moved out of its place by a copy meanwhile.
        const bool bPayload = i % 2 == 1 && i / 2 < placement.nPairs;
        const uint8_t* pFrom = bPayload ? m_assembler.landing(placement.nFirstLanding + static_cast<unsigned>(i / 2))
                                        : static_cast<const uint8_t*>(message.msg_iov[i].iov_base);
        const size_t nBytes = std::min(message.msg_iov[i].iov_len, nLength - nCopied);
        std::memcpy(m_linear.get() + nCopied, pFrom, nBytes);
        nCopied += nBytes;
    }
    return m_linear.get();
}
