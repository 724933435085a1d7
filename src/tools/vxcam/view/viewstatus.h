// SPDX-License-Identifier: LGPL-2.1-or-later
// CViewStatus: the view's status line: frames, frame number, recent rate and data rate, lost and shown frames, library counters.
#pragma once

#include "framestats.h"
#include "streamcounters.h"

#include <QtCore/QString>

// GUI thread. The rate is taken over the last second or so rather than the whole run, so
// that it follows the camera while the window is open; the data rate is that rate times the
// size of the latest frame. The latest event goes before the library's counters, so that a
// status bar cut to its width still shows it.
class CViewStatus {
public:
    CViewStatus(int32_t nMode, uint32_t nFrameLimit);

    void update(const CFrameStats& stats, qint64 nShown, qint64 nSnaps, qint64 nNowNs);
    void setCounters(const CStreamCounters::Counters* pCounters); // null: the library offers none
    void setNote(const QString& note) { m_strNote = note; }        // the latest event, e.g. a refused snap
    void setFrameBytes(qint64 nBytes) { m_nFrameBytes = nBytes; }  // of the latest frame
    QString text() const;

private:
    static constexpr qint64 RateWindowNs = 1000000000;

    void updateRate(const CFrameStats& stats, qint64 nNowNs);

    const int32_t m_nMode;
    const uint32_t m_nFrameLimit;
    CFrameStats m_stats;
    qint64 m_nShown = 0;
    qint64 m_nSnaps = 0;
    double m_dFps = 0.0;
    qint64 m_nFrameBytes = 0;
    qint64 m_nRateFrames = 0;
    qint64 m_nRateStartNs = 0;
    bool m_bRateMeasured = false;
    bool m_bCounters = false;
    CStreamCounters::Counters m_counters;
    QString m_strNote;
};
