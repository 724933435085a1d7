// SPDX-License-Identifier: LGPL-2.1-or-later
// GvspAssembler: GVSP datagrams, wherever the reader landed them, put together into frames.
#include "gvspassembler.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

constexpr uint32_t kMinBuffers = 2;
constexpr uint32_t kMaxBuffers = 64;
constexpr uint32_t kMaxStandardPacketId = 0xFFFFFF;
// A block id this far behind the last frame handed on is the camera starting again, not a
// late packet.
constexpr int64_t kRestartDistance = 1024;
// How far ahead a frame may lie and still show that the frames before it are over: the frame
// numbering's window, beyond which an id is a stray until the next one continues from it.
constexpr int64_t kNewerWindow = 64;

}

// A frame in progress. Reserved: its buffer is where the packets expected next land, before
// any of them came.
struct GvspAssembler::FrameSlot {
    enum class State { Free, Reserved, Started };
    State state = State::Free;
    uint64_t nBlockId = 0;
    // Every payload packet's slot, the last one whole too. Left unset: a frame handed on whole
    // has every byte of its data written by its packets, and memory the packets never reach
    // (the scratch slots' tails above all) is not made resident.
    std::unique_ptr<uint8_t[]> buffer;
    std::vector<uint8_t> received;  // per packet id, leader 0 to the largest trailer id
    std::vector<uint8_t> requested; // per packet id: how often it was asked for again
    std::vector<uint32_t> lengths;  // per payload packet id: its data's bytes
    uint32_t nPayloadReceived = 0;
    uint32_t nHighestId = 0; // of the packets that came, when bAny
    bool bAny = false;
    uint32_t nTrailerId = 0; // 0 until the trailer came
    bool bLeader = false;
    bool bBroken = false;
    GvspLeader leader;
    GvspTrailer trailer;
    bool bGap = false; // a packet is lacking since gapSince, or was asked for then
    Clock::time_point gapSince;
    Clock::time_point lastPacket;
    Clock::time_point lastAsk; // the last request for its packets; the frame waits for the answer
};

uint32_t GvspAssembler::slotBytes(const Config& config)
{
    const size_t nHeaderBytes = config.bExtendedIds ? kGvspExtendedHeaderBytes : kGvspStandardHeaderBytes;
    return config.nPacketBytes > kGvspIpUdpBytes + nHeaderBytes ? config.nPacketBytes - kGvspIpUdpBytes - static_cast<uint32_t>(nHeaderBytes)
                                                                 : 0;
}

bool GvspAssembler::isUsable(const Config& config)
{
    const uint32_t nSlotBytes = slotBytes(config);
    if (nSlotBytes == 0 || config.nPayloadBytes == 0)
        return false;
    const uint64_t nMaxPackets = (uint64_t {config.nPayloadBytes} + nSlotBytes - 1) / nSlotBytes;
    return config.bExtendedIds || nMaxPackets + 1 <= kMaxStandardPacketId;
}

GvspAssembler::GvspAssembler(const Config& config, Output& output, Counts& counts)
    : m_output(output)
    , m_counts(counts)
    , m_nPayloadBytes(config.nPayloadBytes)
    , m_nHeaderBytes(config.bExtendedIds ? kGvspExtendedHeaderBytes : kGvspStandardHeaderBytes)
    , m_nSlotBytes(slotBytes(config))
    , m_nMaxPackets((config.nPayloadBytes + m_nSlotBytes - 1) / m_nSlotBytes)
    , m_bExtended(config.bExtendedIds)
    , m_bResend(config.bResend)
    , m_missingAfter(std::chrono::milliseconds(config.nMissingAfterMs))
    , m_frameTimeout(std::chrono::milliseconds(config.nFrameTimeoutMs))
    , m_frames(std::clamp(config.nBuffers, kMinBuffers, kMaxBuffers))
    , m_asks(static_cast<uint64_t>(m_frames.size()) * (m_nMaxPackets + 2))
{
    for (FrameSlot& frame : m_frames) {
        frame.buffer.reset(new uint8_t[size_t {m_nMaxPackets} * m_nSlotBytes]);
        frame.received.resize(m_nMaxPackets + 2);
        frame.requested.resize(m_nMaxPackets + 2);
        frame.lengths.resize(m_nMaxPackets + 1);
    }
    m_scratch.reset(new uint8_t[size_t {kMaxLandings} * m_nSlotBytes]);
}

GvspAssembler::~GvspAssembler() = default;

// Each expected payload packet goes to its place in its frame, where that place is still
// empty; the rest to the landing's own scratch slot. The frame of the block expected is looked
// up once a block, not once a landing.
void GvspAssembler::planLandings(unsigned nCount, bool bScratchOnly)
{
    m_nPlanned = std::min(nCount, kMaxLandings);
    Expect expect = m_next;
    FrameSlot* pFrame = nullptr;
    bool bLooked = false;
    for (unsigned n = 0; n < m_nPlanned; ++n) {
        m_landing[n] = m_scratch.get() + size_t {n} * m_nSlotBytes;
        if (bScratchOnly || !expect.bKnown)
            continue;
        if (!bLooked) {
            pFrame = find(expect.nBlockId);
            bLooked = true;
        }
        if (expect.nPacketId >= 1 && expect.nPacketId <= m_nMaxPackets) {
            if (pFrame == nullptr && !isLate(expect.nBlockId) && !m_bWaitLeader)
                pFrame = acquire(expect.nBlockId, false);
            if (pFrame != nullptr && pFrame->received[expect.nPacketId] == 0)
                m_landing[n] = pFrame->buffer.get() + size_t {expect.nPacketId - 1} * m_nSlotBytes;
        }
        if (expect.nPacketId <= lastPayloadId(pFrame)) {
            ++expect.nPacketId;
            continue;
        }
        expect.nBlockId = nextBlock(expect.nBlockId);
        expect.nPacketId = 0;
        bLooked = false;
    }
}

uint32_t GvspAssembler::lastPayloadId(const FrameSlot* pFrame) const
{
    if (pFrame != nullptr && pFrame->nTrailerId != 0 && pFrame->nTrailerId - 1 <= m_nMaxPackets)
        return pFrame->nTrailerId - 1;
    return m_nMaxPackets;
}

GvspAssembler::Expect GvspAssembler::after(const FrameSlot& frame, uint32_t nPacketId, uint8_t nContent) const
{
    Expect expect;
    expect.bKnown = true;
    expect.nBlockId = frame.nBlockId;
    switch (nContent) {
    case kGvspLeader:
        expect.nPacketId = 1;
        break;
    case kGvspPayload:
        expect.nPacketId = nPacketId + 1;
        break;
    case kGvspTrailer:
        expect.nBlockId = nextBlock(frame.nBlockId);
        expect.nPacketId = 0;
        break;
    default:
        expect.bKnown = false;
        break;
    }
    return expect;
}

void GvspAssembler::take(const Datagram& datagram, int nLanding, unsigned nUnread, Clock::time_point now)
{
    m_counts.nReceived.fetch_add(1, std::memory_order_relaxed);
    std::optional<GvspHeader> header = datagram.nLength >= m_nHeaderBytes ? parseGvspHeader(datagram.pHeader, m_nHeaderBytes) : std::nullopt;
    if (!header || header->bExtended != m_bExtended || (!m_bExtended && header->nBlockId == 0)) {
        ignore();
        return;
    }
    m_asks.earn();
    if (header->isError()) {
        m_counts.nErrors.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    FrameSlot* pFrame = m_pLastFrame != nullptr && m_pLastFrame->state == FrameSlot::State::Started && m_pLastFrame->nBlockId == header->nBlockId
        ? m_pLastFrame
        : frameFor(header->nBlockId, header->nContentType == kGvspLeader);
    m_pLastFrame = pFrame;
    if (pFrame == nullptr) {
        countResent(*header, false, false);
        ignore();
        return;
    }
    pFrame->state = FrameSlot::State::Started;
    pFrame->lastPacket = now;
    const size_t nData = datagram.nLength - m_nHeaderBytes;
    // What landed at a planned landing is parsed there, and moved out should a copy need the place.
    const unsigned nNextUnread = nLanding >= 0 ? std::max(nUnread, static_cast<unsigned>(nLanding) + 1) : nUnread;
    switch (header->nContentType) {
    case kGvspLeader:
        takeLeader(*pFrame, datagram.pData, nData, now);
        break;
    case kGvspTrailer:
        takeTrailer(*pFrame, header->nPacketId, datagram.pData, nData, now);
        break;
    case kGvspPayload:
        takePayload(*pFrame, *header, datagram, nNextUnread, now);
        break;
    default:
        ignore();
        pFrame->bBroken = true;
        break;
    }
    m_next = after(*pFrame, header->nPacketId, header->nContentType);
}

void GvspAssembler::takeLeader(FrameSlot& frame, const uint8_t* pData, size_t nData, Clock::time_point now)
{
    if (frame.received[0] != 0) {
        ignore();
        return;
    }
    frame.received[0] = 1;
    const std::optional<GvspLeader> leader = parseGvspLeader(pData, std::min<size_t>(nData, m_nSlotBytes));
    if (leader) {
        frame.leader = *leader;
        frame.bLeader = true;
    } else {
        frame.bBroken = true;
    }
    noteArrival(frame, 0, now);
}

// A trailer's id tells how many payload packets the frame has: more than its buffer holds, or
// fewer than already came, breaks it.
void GvspAssembler::takeTrailer(FrameSlot& frame, uint32_t nPacketId, const uint8_t* pData, size_t nData, Clock::time_point now)
{
    if (frame.nTrailerId != 0) {
        ignore();
        return;
    }
    if (nPacketId == 0) {
        frame.bBroken = true;
        return;
    }
    frame.nTrailerId = nPacketId;
    const std::optional<GvspTrailer> trailer = parseGvspTrailer(pData, std::min<size_t>(nData, m_nSlotBytes));
    if (trailer)
        frame.trailer = *trailer;
    if (!trailer || nPacketId > m_nMaxPackets + 1 || (frame.bAny && frame.nHighestId >= nPacketId)) {
        frame.bBroken = true;
        return;
    }
    frame.received[nPacketId] = 1;
    noteArrival(frame, nPacketId, now);
}

// Data is kept only where it lies within the payload size; a packet longer than its room (cut
// by the kernel) breaks the frame.
void GvspAssembler::takePayload(FrameSlot& frame, const GvspHeader& header, const Datagram& datagram, unsigned nUnread,
                                Clock::time_point now)
{
    const uint32_t nId = header.nPacketId;
    const size_t nData = datagram.nLength - m_nHeaderBytes;
    if (nId == 0 || nId > m_nMaxPackets || (frame.nTrailerId != 0 && nId >= frame.nTrailerId)) {
        frame.bBroken = true;
        return;
    }
    if (frame.received[nId] != 0) {
        countResent(header, frame.requested[nId] != 0, false);
        ignore();
        return;
    }
    const size_t nOffset = size_t {nId - 1} * m_nSlotBytes;
    if (datagram.bTruncated || nData > m_nSlotBytes || nOffset + nData > m_nPayloadBytes) {
        frame.bBroken = true;
        return;
    }
    uint8_t* pPlace = frame.buffer.get() + nOffset;
    if (datagram.pData != pPlace) {
        spillLanding(pPlace, nUnread);
        std::memmove(pPlace, datagram.pData, nData);
    }
    frame.received[nId] = 1;
    frame.lengths[nId] = static_cast<uint32_t>(nData);
    ++frame.nPayloadReceived;
    countResent(header, frame.requested[nId] != 0, true);
    noteArrival(frame, nId, now);
}

// A landing not taken yet that lies where a packet now goes is moved to its own scratch slot
// first (all of its room: what landed there is not known before it is taken).
void GvspAssembler::spillLanding(const uint8_t* pPlace, unsigned nUnread)
{
    for (unsigned n = nUnread; n < m_nPlanned; ++n) {
        if (m_landing[n] != pPlace)
            continue;
        uint8_t* pScratch = m_scratch.get() + size_t {n} * m_nSlotBytes;
        std::memcpy(pScratch, pPlace, m_nSlotBytes);
        m_landing[n] = pScratch;
        return;
    }
}

// A packet beyond the next one expected shows a gap.
void GvspAssembler::noteArrival(FrameSlot& frame, uint32_t nPacketId, Clock::time_point now)
{
    if (frame.bAny && nPacketId <= frame.nHighestId)
        return;
    const uint32_t nExpected = frame.bAny ? frame.nHighestId + 1 : 0;
    if (nPacketId > nExpected && !frame.bGap) {
        frame.bGap = true;
        frame.gapSince = now;
    }
    frame.nHighestId = nPacketId;
    frame.bAny = true;
}

void GvspAssembler::ignore()
{
    m_counts.nIgnored.fetch_add(1, std::memory_order_relaxed);
}

// A payload packet is resent when the camera marks it so or it was asked for; it recovers a
// packet only where it fills its place.
void GvspAssembler::countResent(const GvspHeader& header, bool bAskedFor, bool bFilled)
{
    if (header.nStatus != kGvspStatusResent && !bAskedFor)
        return;
    m_counts.nResent.fetch_add(1, std::memory_order_relaxed);
    if (bFilled)
        m_counts.nRecovered.fetch_add(1, std::memory_order_relaxed);
}

// The payload packets that never came, and the leader and trailer where they never came.
void GvspAssembler::countMissing(const FrameSlot& frame, uint32_t nMissingPayload)
{
    const uint64_t nMissing = uint64_t {nMissingPayload} + (frame.received[0] == 0 ? 1 : 0) + (frame.nTrailerId == 0 ? 1 : 0);
    m_counts.nMissing.fetch_add(nMissing, std::memory_order_relaxed);
}

const GvspAssembler::FrameSlot* GvspAssembler::findConst(uint64_t nBlockId) const
{
    for (const FrameSlot& frame : m_frames)
        if (frame.state != FrameSlot::State::Free && frame.nBlockId == nBlockId)
            return &frame;
    return nullptr;
}

GvspAssembler::FrameSlot* GvspAssembler::find(uint64_t nBlockId)
{
    return const_cast<FrameSlot*>(findConst(nBlockId));
}

// The frame a packet of this block belongs to, made where it is new; null for a late block,
// or one that does not start a frame after a resume.
GvspAssembler::FrameSlot* GvspAssembler::frameFor(uint64_t nBlockId, bool bLeader)
{
    FrameSlot* pFrame = find(nBlockId);
    if (pFrame != nullptr && pFrame->state == FrameSlot::State::Started)
        return pFrame;
    if (isLate(nBlockId)) {
        if (pFrame != nullptr)
            pFrame->state = FrameSlot::State::Free;
        return nullptr;
    }
    if (pFrame != nullptr)
        return pFrame;
    if (m_bWaitLeader && !bLeader)
        return nullptr;
    pFrame = acquire(nBlockId, true);
    if (pFrame != nullptr)
        m_bWaitLeader = false;
    return pFrame;
}

// A free slot, one reserved for another block, or (bMayEvict) the oldest frame's, handed on
// as it is; never a newer frame's for an older block.
GvspAssembler::FrameSlot* GvspAssembler::acquire(uint64_t nBlockId, bool bMayEvict)
{
    FrameSlot* pChosen = nullptr;
    for (FrameSlot& frame : m_frames) {
        if (frame.state == FrameSlot::State::Free) {
            pChosen = &frame;
            break;
        }
        if (frame.state == FrameSlot::State::Reserved && bMayEvict)
            pChosen = &frame;
    }
    if (pChosen == nullptr && bMayEvict) {
        FrameSlot* pOldest = oldestStarted();
        if (pOldest == nullptr || distance(pOldest->nBlockId, nBlockId) < 0)
            return nullptr;
        handOn(*pOldest);
        pChosen = pOldest;
    }
    if (pChosen != nullptr)
        reset(*pChosen, nBlockId, bMayEvict);
    return pChosen;
}

GvspAssembler::FrameSlot* GvspAssembler::oldestStarted()
{
    FrameSlot* pOldest = nullptr;
    for (FrameSlot& frame : m_frames)
        if (frame.state == FrameSlot::State::Started && (pOldest == nullptr || distance(pOldest->nBlockId, frame.nBlockId) < 0))
            pOldest = &frame;
    return pOldest;
}

bool GvspAssembler::isLate(uint64_t nBlockId) const
{
    if (!m_bHaveHanded)
        return false;
    const int64_t nDistance = distance(m_nLastHanded, nBlockId);
    return nDistance <= 0 && nDistance > -kRestartDistance;
}

bool GvspAssembler::anyStarted() const
{
    return std::any_of(m_frames.begin(), m_frames.end(), [](const FrameSlot& frame) { return frame.state == FrameSlot::State::Started; });
}

uint32_t GvspAssembler::packetsToCome() const
{
    if (!m_next.bKnown || m_next.nPacketId == 0)
        return 0;
    const FrameSlot* pComing = findConst(m_next.nBlockId);
    if (pComing == nullptr || pComing->state != FrameSlot::State::Started || pComing->nPayloadReceived >= m_nMaxPackets)
        return 0;
    return m_nMaxPackets - pComing->nPayloadReceived;
}

void GvspAssembler::reset(FrameSlot& frame, uint64_t nBlockId, bool bStarted)
{
    frame.state = bStarted ? FrameSlot::State::Started : FrameSlot::State::Reserved;
    frame.nBlockId = nBlockId;
    std::fill(frame.received.begin(), frame.received.end(), 0);
    std::fill(frame.requested.begin(), frame.requested.end(), 0);
    frame.nPayloadReceived = 0;
    frame.nHighestId = 0;
    frame.bAny = false;
    frame.nTrailerId = 0;
    frame.bLeader = false;
    frame.bBroken = false;
    frame.leader = {};
    frame.trailer = {};
    frame.bGap = false;
    frame.lastAsk = {};
}

void GvspAssembler::forget(bool bWaitLeader)
{
    for (FrameSlot& frame : m_frames)
        frame.state = FrameSlot::State::Free;
    m_next = {};
    m_bHaveHanded = false;
    m_bWaitLeader = m_bWaitLeader || bWaitLeader;
}

// Frames go on in block order, each when done or due; lost packets are asked for; timeouts
// count only once the socket is drained, as a late read is not a quiet camera.
void GvspAssembler::service(Clock::time_point now, bool bDrained)
{
    for (;;) {
        FrameSlot* pOldest = oldestStarted();
        if (pOldest == nullptr || !(isDone(*pOldest) || isDue(*pOldest, now, bDrained)))
            break;
        handOn(*pOldest);
        pOldest->state = FrameSlot::State::Free;
    }
    if (!m_bResend)
        return;
    for (FrameSlot& frame : m_frames) {
        if (frame.state != FrameSlot::State::Started)
            continue;
        // A newer frame started, or none came and this one went quiet: its tail is lost too.
        const bool bNewer = hasNewer(frame, false) || now - frame.lastPacket >= m_missingAfter;
        if (!frame.bGap && bNewer) {
            frame.bGap = true;
            frame.gapSince = now;
        }
        if (frame.bGap && now - frame.gapSince >= m_missingAfter) {
            // Asked again after another period, while any lacking packet may be asked again.
            frame.bGap = askMissing(frame, bNewer, now);
            frame.gapSince = now;
        }
    }
}

bool GvspAssembler::isDone(const FrameSlot& frame) const
{
    if (frame.nTrailerId == 0)
        return false;
    return frame.bBroken || (frame.bLeader && frame.nPayloadReceived >= frame.nTrailerId - 1);
}

// Without resend a frame is given up once a newer one is done or two newer ones started, so
// packets reordered across its end still count; with resend it waits for the timeout after its
// last packet or its last request, whichever came later.
bool GvspAssembler::isDue(const FrameSlot& frame, Clock::time_point now, bool bDrained) const
{
    if (bDrained && now - std::max(frame.lastPacket, frame.lastAsk) >= m_frameTimeout)
        return true;
    return !m_bResend && hasNewer(frame, true);
}

// A frame far ahead (a block id a camera or the path to it spoilt) tells nothing of whether
// this one is over: the frames after such a stray would be given up half come.
bool GvspAssembler::hasNewer(const FrameSlot& frame, bool bDoneOrFar) const
{
    for (const FrameSlot& other : m_frames) {
        if (other.state != FrameSlot::State::Started)
            continue;
        const int64_t nDistance = distance(frame.nBlockId, other.nBlockId);
        if (nDistance > 0 && nDistance <= kNewerWindow && (!bDoneOrFar || nDistance >= 2 || isDone(other)))
            return true;
    }
    return false;
}

void GvspAssembler::handOn(FrameSlot& frame)
{
    const uint32_t nPayloadPackets = lastPayloadId(&frame);
    GvspFrame handed;
    handed.nBlockId = frame.nBlockId;
    handed.bLeader = frame.bLeader;
    handed.nPayloadType = frame.leader.nPayloadType;
    handed.nTimestamp = frame.leader.nTimestamp;
    handed.nPixelFormat = frame.leader.nPixelFormat;
    handed.nWidth = frame.leader.nWidth;
    handed.nHeight = frame.leader.nHeight;
    handed.pData = frame.buffer.get();
    handed.nBufferBytes = m_nPayloadBytes;
    handed.bTrailer = frame.nTrailerId != 0 && !frame.bBroken;
    handed.nActualHeight = frame.trailer.nActualHeight.value_or(0);
    bool bContiguous = true;
    bool bWhole = nPayloadPackets >= 1;
    for (uint32_t nId = 1; nId <= nPayloadPackets; ++nId) {
        if (frame.received[nId] == 0) {
            ++handed.nMissingPackets;
            bContiguous = false;
            bWhole = false;
            continue;
        }
        const uint32_t nLength = frame.lengths[nId];
        const bool bFull = nLength == m_nSlotBytes;
        if ((nId < nPayloadPackets && !bFull) || nLength == 0)
            bWhole = false;
        if (bContiguous)
            handed.nBytes += nLength;
        bContiguous = bContiguous && bFull;
    }
    handed.bComplete = bWhole && frame.bLeader && frame.nTrailerId != 0 && !frame.bBroken;
    handed.bSpoilt = frame.bBroken;
    countMissing(frame, handed.nMissingPackets);
    if (!m_bHaveHanded || distance(m_nLastHanded, frame.nBlockId) > 0) {
        m_nLastHanded = frame.nBlockId;
        m_bHaveHanded = true;
    }
    m_output.handOn(handed);
}

// Asks for each packet lacking below the highest that came (or, when a newer frame started or
// this one went quiet, up to the trailer), as far as the resend asks go; true while any of them
// may be asked again.
bool GvspAssembler::askMissing(FrameSlot& frame, bool bNewer, Clock::time_point now)
{
    uint32_t nLast = frame.bAny ? frame.nHighestId : 0;
    if (bNewer)
        nLast = frame.nTrailerId != 0 ? frame.nTrailerId : m_nMaxPackets + 1;
    nLast = std::min(nLast, m_nMaxPackets + 1);
    // Two references: std::function keeps them without an allocation.
    const auto ask = [this, &frame](uint32_t nFirst, uint32_t nUpTo) { m_output.askResend(frame.nBlockId, nFirst, nUpTo); };
    const GvspResendAsks::Asked asked = m_asks.askLacking(frame.received, frame.requested, nLast, ask);
    if (asked.bAny)
        frame.lastAsk = now;
    return asked.bMore;
}

// How far nTo lies after nFrom; negative before. Standard ids run 1 to 65535 and round.
int64_t GvspAssembler::distance(uint64_t nFrom, uint64_t nTo) const
{
    if (m_bExtended)
        return static_cast<int64_t>(nTo - nFrom);
    constexpr int64_t kCycle = 65535;
    int64_t nDistance = (static_cast<int64_t>(nTo) - static_cast<int64_t>(nFrom)) % kCycle;
    if (nDistance > kCycle / 2)
        nDistance -= kCycle;
    else if (nDistance < -kCycle / 2)
        nDistance += kCycle;
    return nDistance;
}

uint64_t GvspAssembler::nextBlock(uint64_t nBlockId) const
{
    if (m_bExtended)
        return nBlockId + 1;
    return nBlockId >= 65535 ? 1 : nBlockId + 1;
}
