// FrameNumbering: turns the camera's frame ids into run-relative numbers that do not wrap at 16 bits.
#include "framenumber.h"

namespace {

constexpr uint64_t kNarrowIdMax = 0xFFFF;

// How far a 16-bit id moved on from the previous one, or 0 when it went back.
uint64_t narrowAdvance(uint64_t nLast, uint64_t nId)
{
    const uint64_t nDelta = (nId - nLast) & kNarrowIdMax;
    if (nDelta == 0 || nDelta > kNarrowIdMax / 2)
        return 0;
    // Crossing the wrap skips id 0, unless the camera uses 0 itself.
    if (nId < nLast && nId != 0)
        return nDelta - 1;
    return nDelta;
}

}

FrameNumbering::Step FrameNumbering::next(uint64_t nFrameId)
{
    if (!m_bStarted) {
        m_bStarted = true;
        m_bWide = nFrameId > kNarrowIdMax;
        m_nLastId = nFrameId;
        m_nNumber = 1;
        return {m_nNumber, 0};
    }
    if (nFrameId > kNarrowIdMax)
        m_bWide = true;

    const uint64_t nAdvance = m_bWide ? (nFrameId > m_nLastId ? nFrameId - m_nLastId : 0)
                                      : narrowAdvance(m_nLastId, nFrameId);
    // A repeated or older id, which Aravis does not produce in order; it keeps the number
    // of the newest frame rather than move the count backwards.
    if (nAdvance == 0)
        return {m_nNumber, 0};
    m_nLastId = nFrameId;
    m_nNumber += nAdvance;
    return {m_nNumber, nAdvance - 1};
}
