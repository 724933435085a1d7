// CFrameStats: counting frames and the numbers missing between them.
#include "framestats.h"

#include "steadyclock.h"

#include <algorithm>

void CFrameStats::addFrame(uint32_t nNumber, qint64 nArrivalNs)
{
    if (m_nFrames == 0) {
        m_nFirstArrivalNs = nArrivalNs;
    } else {
        const uint32_t nStep = nNumber - m_nLastNumber;
        if (nStep != 0 && nStep < 0x80000000u)
            m_nLost += nStep - 1;
    }
    ++m_nFrames;
    m_nLastNumber = nNumber;
    m_nLastArrivalNs = nArrivalNs;
}

void CFrameStats::addSnapLatency(qint64 nLatencyNs)
{
    m_nLatencyMinNs = m_nLatencyCount == 0 ? nLatencyNs : std::min(m_nLatencyMinNs, nLatencyNs);
    m_nLatencyMaxNs = m_nLatencyCount == 0 ? nLatencyNs : std::max(m_nLatencyMaxNs, nLatencyNs);
    m_nLatencySumNs += nLatencyNs;
    ++m_nLatencyCount;
}

double CFrameStats::framesPerSecond() const
{
    const qint64 nSpanNs = m_nLastArrivalNs - m_nFirstArrivalNs;
    if (m_nFrames < 2 || nSpanNs <= 0)
        return 0.0;
    return static_cast<double>(m_nFrames - 1) * 1e9 / static_cast<double>(nSpanNs);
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
