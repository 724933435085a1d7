// SPDX-License-Identifier: LGPL-2.1-or-later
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
    // The depth of the latest frame, as the camera object describes it.
    void noteDepth(int32_t nBitsPerPixel) { m_nBitsPerPixel = nBitsPerPixel; }
    // The size of the latest frame, for the data rate.
    void noteBytes(qint64 nBytes) { m_nFrameBytes = nBytes; }
    // A later run of the same camera (after a reconnect) added to this one: counts and
    // latencies add up, and the rate leaves out the time between the two runs.
    void append(const CFrameStats& later);

    qint64 frames() const { return m_nFrames; }
    qint64 lost() const { return m_nLost; }
    uint32_t lastNumber() const { return m_nLastNumber; }
    qint64 firstArrivalNs() const { return m_nFirstArrivalNs; }
    qint64 lastArrivalNs() const { return m_nLastArrivalNs; }
    int32_t bitsPerPixel() const { return m_nBitsPerPixel; } // 0 until a frame has come
    // Over the time between arrivals within a run; 0 until two frames have come.
    double framesPerSecond() const;
    // That rate times the size of the latest frame, in MB (10^6 bytes) per second.
    double megabytesPerSecond() const { return framesPerSecond() * static_cast<double>(m_nFrameBytes) / 1e6; }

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
    qint64 m_nIntervals = 0; // between consecutive arrivals of one run
    qint64 m_nSpanNs = 0;    // the sum of those intervals
    int32_t m_nBitsPerPixel = 0;
    qint64 m_nFrameBytes = 0;

    qint64 m_nLatencyCount = 0;
    qint64 m_nLatencySumNs = 0;
    qint64 m_nLatencyMinNs = 0;
    qint64 m_nLatencyMaxNs = 0;
};
