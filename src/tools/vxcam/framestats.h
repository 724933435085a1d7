// CFrameStats: what a run of frames amounted to: count, rate, gaps in frame numbers, snap-to-frame latency.
#pragma once

#include <QtCore/QtGlobal>

#include <cstdint>

// A gap in the grabber library's frame numbers counts its missing numbers as lost frames. A
// number that goes back (a new run of the device) starts a new sequence and loses nothing;
// numbers compare modulo 2^32, so the wrap from 0xFFFFFFFF to 0 is a plain step.
class CFrameStats {
public:
    void addFrame(uint32_t nNumber, qint64 nArrivalNs);
    void addSnapLatency(qint64 nLatencyNs);

    qint64 frames() const { return m_nFrames; }
    qint64 lost() const { return m_nLost; }
    uint32_t lastNumber() const { return m_nLastNumber; }
    qint64 lastArrivalNs() const { return m_nLastArrivalNs; }
    // Between the first and the last arrival; 0 until two frames have come.
    double framesPerSecond() const;

    qint64 latencyCount() const { return m_nLatencyCount; }
    double latencyMinMs() const;
    double latencyMeanMs() const;
    double latencyMaxMs() const;

private:
    qint64 m_nFrames = 0;
    qint64 m_nLost = 0;
    uint32_t m_nLastNumber = 0;
    qint64 m_nFirstArrivalNs = 0;
    qint64 m_nLastArrivalNs = 0;

    qint64 m_nLatencyCount = 0;
    qint64 m_nLatencySumNs = 0;
    qint64 m_nLatencyMinNs = 0;
    qint64 m_nLatencyMaxNs = 0;
};
