// SPDX-License-Identifier: LGPL-2.1-or-later
// CFrameStats: counting frames and the numbers missing between them.
#include "framestats.h"

#include "steadyclock.h"

#include <algorithm>

// Keeps running totals for a stream of frames, so rate, loss and latency can be had at any time
// without storing single frames. addFrame derives gaps and intervals from the frame before, so
// frames must come in order of arrival; append joins the totals of two runs, and the getters turn
// nanoseconds into rates and milliseconds. It has no lock of its own.
void CFrameStats::addFrame(uint32_t nNumber, qint64 nArrivalNs)
{
    if (m_nFrames == 0) {
        m_nFirstArrivalNs = nArrivalNs;
    } else {
        const uint32_t nStep = nNumber - m_nLastNumber;
        // Unsigned subtraction makes the wrap harmless. From 10 to 13 the step is 3 and two are
        // lost; from 500 back to 1 it is 0xFFFFFE0D, in the upper half, and nothing is lost. A
        // repeated number gives 0, where nStep - 1 would wrap to 4294967295.
        if (nStep != 0 && nStep < 0x80000000u)
            m_nLost += nStep - 1;
        ++m_nIntervals;
        m_nSpanNs += nArrivalNs - m_nLastArrivalNs;
    }
    ++m_nFrames;
    m_nLastNumber = nNumber;
    m_nLastArrivalNs = nArrivalNs;
}

void CFrameStats::addSnapLatency(qint64 nLatencyNs)
{
    // The first sample sets both extremes; compared with the initial 0, the minimum would stay at
    // 0.
    m_nLatencyMinNs = m_nLatencyCount == 0 ? nLatencyNs : std::min(m_nLatencyMinNs, nLatencyNs);
    m_nLatencyMaxNs = m_nLatencyCount == 0 ? nLatencyNs : std::max(m_nLatencyMaxNs, nLatencyNs);
    m_nLatencySumNs += nLatencyNs;
    ++m_nLatencyCount;
}

// The first frame of the later run is no gap after the last of this one: the frame numbers
// of a reopened device start anew.
void CFrameStats::append(const CFrameStats& later)
{
    if (later.m_nFrames == 0)
        return;
    if (m_nFrames == 0)
        m_nFirstArrivalNs = later.m_nFirstArrivalNs;
    m_nFrames += later.m_nFrames;
    m_nLost += later.m_nLost;
    m_nLastNumber = later.m_nLastNumber;
    m_nLastArrivalNs = later.m_nLastArrivalNs;
    m_nIntervals += later.m_nIntervals;
    m_nSpanNs += later.m_nSpanNs;
    m_nBitsPerPixel = later.m_nBitsPerPixel;
    m_nFrameBytes = later.m_nFrameBytes;
    if (later.m_nLatencyCount == 0)
        return;
    m_nLatencyMinNs = m_nLatencyCount == 0 ? later.m_nLatencyMinNs : std::min(m_nLatencyMinNs, later.m_nLatencyMinNs);
    m_nLatencyMaxNs = m_nLatencyCount == 0 ? later.m_nLatencyMaxNs : std::max(m_nLatencyMaxNs, later.m_nLatencyMaxNs);
    m_nLatencySumNs += later.m_nLatencySumNs;
    m_nLatencyCount += later.m_nLatencyCount;
}

double CFrameStats::framesPerSecond() const
{
    if (m_nIntervals == 0 || m_nSpanNs <= 0)
        return 0.0;
    // Intervals, not frames, are divided by the time: 31 frames spread over one second have 30
    // intervals and give 30.0.
    return static_cast<double>(m_nIntervals) * 1e9 / static_cast<double>(m_nSpanNs);
}

double CFrameStats::latencyMinMs() const
{
    return static_cast<double>(m_nLatencyMinNs) / NsPerMs;
}

double CFrameStats::latencyMeanMs() const
{
    if (m_nLatencyCount == 0)
        return 0.0;
    return static_cast<double>(m_nLatencySumNs) / static_cast<double>(m_nLatencyCount) / NsPerMs;
}

double CFrameStats::latencyMaxMs() const
{
    return static_cast<double>(m_nLatencyMaxNs) / NsPerMs;
}
