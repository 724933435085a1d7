// SPDX-License-Identifier: LGPL-2.1-or-later
// FrameNumbering: turns the camera's frame ids into run-relative numbers that do not wrap at 16 bits.
#include "framenumber.h"

#include <algorithm>

namespace {

constexpr uint64_t kNarrowIdMax = 0xFFFF;

// How far a 16-bit id lies ahead of another, or 0 when it is not ahead of it.
uint64_t narrowDistance(uint64_t nFrom, uint64_t nTo)
{
    const uint64_t nDelta = (nTo - nFrom) & kNarrowIdMax;
    if (nDelta == 0 || nDelta > kNarrowIdMax / 2)
        return 0;
    // Crossing the wrap skips id 0, unless the camera uses 0 itself.
    if (nTo < nFrom && nTo != 0)
        return nDelta - 1;
    return nDelta;
}

// Bits nLow to nHigh, both included; nLow <= nHigh < 64.
uint64_t bitRange(uint64_t nLow, uint64_t nHigh)
{
    const uint64_t nUpTo = nHigh == 63 ? ~uint64_t {0} : (uint64_t {1} << (nHigh + 1)) - 1;
    return nUpTo & ~((uint64_t {1} << nLow) - 1);
}

}

FrameNumbering::Step FrameNumbering::next(uint64_t nFrameId)
{
    if (nFrameId == kUnknownId)
        return placeUnknown();
    if (!m_bStarted)
        return start(nFrameId);
    if (m_bFar)
        return settleFar(nFrameId);
    if (const uint64_t nAhead = distanceAhead(m_nNewestId, nFrameId))
        return placeAhead(nFrameId, nAhead);
    return placeBehind(nFrameId, distance(nFrameId, m_nNewestId));
}

// An id wider than 16 bits turns the numbering wide only once it is taken.
FrameNumbering::Step FrameNumbering::placeAhead(uint64_t nFrameId, uint64_t nAhead)
{
    if (nAhead > kWindow) {
        m_bFar = true;
        m_nFarId = nFrameId;
        return {0, false, 0, 0};
    }
    m_bStray = false;
    m_bWide = m_bWide || nFrameId > kNarrowIdMax;
    return advance(nFrameId, nAhead);
}

// The id after a far one: continuing from it, the camera jumped, and the numbering follows,
// the far frame lost with the ids passed over; otherwise the far one was a stray.
FrameNumbering::Step FrameNumbering::settleFar(uint64_t nFrameId)
{
    m_bFar = false;
    const uint64_t nAfterFar = idsAhead(m_nFarId, nFrameId);
    const uint64_t nAhead = distanceAhead(m_nNewestId, nFrameId);
    if (nAfterFar > 0 && nAfterFar <= kWindow && nAhead > 0) {
        m_bStray = false;
        m_bWide = m_bWide || nFrameId > kNarrowIdMax;
        return advance(nFrameId, nAhead);
    }
    Step step = next(nFrameId);
    ++step.nStrays;
    return step;
}

// As if the id before it were the newest, numbered 0, and had arrived: the first id's own
// buffer then advances to number 1.
void FrameNumbering::beginAt(uint64_t nFirstId)
{
    m_bStarted = true;
    m_bWide = nFirstId > kNarrowIdMax;
    if (m_bWide)
        m_nNewestId = nFirstId - 1;
    else
        m_nNewestId = nFirstId <= 1 ? kNarrowIdMax : nFirstId - 1;
    m_nNewestNumber = 0;
    m_nArrived = 1;
    m_nTaken = 0;
    m_bFar = false;
}

uint64_t FrameNumbering::idsAhead(uint64_t nFrom, uint64_t nTo)
{
    if (nFrom > kNarrowIdMax || nTo > kNarrowIdMax)
        return nTo > nFrom ? nTo - nFrom : 0;
    return narrowDistance(nFrom, nTo);
}

// Unknown buffers that came before the first known id were the run's first frames.
FrameNumbering::Step FrameNumbering::start(uint64_t nFrameId)
{
    m_bStarted = true;
    m_bWide = nFrameId > kNarrowIdMax;
    m_nNewestId = nFrameId;
    m_nNewestNumber = m_nUnplaced + 1;
    m_nArrived = 1;
    const uint64_t nBefore = std::min(m_nUnplaced, kWindow - 1);
    m_nTaken = nBefore == 0 ? 0 : bitRange(1, nBefore);
    m_nUnplaced = 0;
    return {m_nNewestNumber, true, 0, 0};
}

// The ids passed over are lost, except the oldest of them, which the unknown buffers that
// arrived since the previous newest stand for.
FrameNumbering::Step FrameNumbering::advance(uint64_t nFrameId, uint64_t nAhead)
{
    const uint64_t nGap = nAhead - 1;
    const uint64_t nPlaced = std::min(m_nUnplaced, nGap);
    m_nUnplaced -= nPlaced;
    m_nArrived = nAhead >= kWindow ? 0 : m_nArrived << nAhead;
    m_nTaken = nAhead >= kWindow ? 0 : m_nTaken << nAhead;
    m_nArrived |= 1;
    const uint64_t nOldest = std::min(nGap, kWindow - 1);
    const uint64_t nYoungestTaken = nGap - nPlaced + 1;
    if (nPlaced > 0 && nYoungestTaken <= nOldest)
        m_nTaken |= bitRange(nYoungestTaken, nOldest);
    m_nNewestId = nFrameId;
    m_nNewestNumber += nAhead;
    return {m_nNewestNumber, true, nGap - nPlaced, 0};
}

// A frame that completed after newer ones, or a repeat; 0 behind is the newest itself, and
// so is an id more than half the 16-bit range away, which cannot be placed.
FrameNumbering::Step FrameNumbering::placeBehind(uint64_t nFrameId, uint64_t nBehind)
{
    if (nBehind >= kWindow)
        return placeFarBehind(nFrameId);
    m_bStray = false;
    if (nBehind == 0)
        return {m_nNewestNumber, false, 0, 0};
    // Before the run's first frame: never passed over, and no number left for it.
    if (nBehind >= m_nNewestNumber)
        return {0, true, 0, 0};
    const uint64_t nBit = uint64_t {1} << nBehind;
    const uint64_t nNumber = m_nNewestNumber - nBehind;
    if ((m_nArrived & nBit) != 0)
        return {nNumber, false, 0, 0};
    m_nArrived |= nBit;
    if ((m_nTaken & nBit) != 0) {
        // The unknown buffer that stood for this id was a later frame.
        m_nTaken &= ~nBit;
        ++m_nUnplaced;
        return {nNumber, true, 0, 0};
    }
    return {nNumber, true, 0, 1};
}

// Alone, so old that whether it was counted cannot be told: it was, as lost, when passed over.
// Shortly after another such id, the newest was no id of the camera's: the run goes on from
// here, with the ids in between and the stray itself lost.
FrameNumbering::Step FrameNumbering::placeFarBehind(uint64_t nFrameId)
{
    const uint64_t nAfterStray = m_bStray ? distance(m_nStrayId, nFrameId) : 0;
    m_bStray = true;
    m_nStrayId = nFrameId;
    if (nAfterStray == 0 || nAfterStray >= kWindow)
        return {0, false, 0, 0};
    m_bStray = false;
    m_nNewestId = nFrameId;
    m_nNewestNumber += nAfterStray + 1;
    m_nArrived = 1;
    m_nTaken = 0;
    m_nUnplaced = 0;
    return {m_nNewestNumber, true, nAfterStray, 0};
}

FrameNumbering::Step FrameNumbering::placeUnknown()
{
    ++m_nUnplaced;
    return {0, true, 0, 0};
}

uint64_t FrameNumbering::distance(uint64_t nFrom, uint64_t nTo) const
{
    if (m_bWide)
        return nTo > nFrom ? nTo - nFrom : 0;
    return narrowDistance(nFrom, nTo);
}

// As distance, and wide for an id wider than 16 bits that the numbering has not taken yet.
uint64_t FrameNumbering::distanceAhead(uint64_t nFrom, uint64_t nTo) const
{
    return m_bWide ? distance(nFrom, nTo) : idsAhead(nFrom, nTo);
}
