// SPDX-License-Identifier: LGPL-2.1-or-later
// CViewStatus: the numbers gathered at each look and the one line made of them.
#include "viewstatus.h"

#include "icameraobject.h"

#include <QtCore/QStringList>

// Turns a series of snapshots of the run into one status line. The caller hands in the stats and
// counts through update(), then the counters, a note and the latest frame's size through the
// setters, and text() formats whatever was stored last without reading the camera. The rate is
// worked out inside update(), so text() can be called at any time and gives the same line until
// one of the others is called again.
CViewStatus::CViewStatus(int32_t nMode, uint32_t nFrameLimit)
    : m_nMode(nMode)
    , m_nFrameLimit(nFrameLimit)
{
}

void CViewStatus::update(const CFrameStats& stats, qint64 nShown, qint64 nSnaps, qint64 nNowNs)
{
    updateRate(stats, nNowNs);
    m_stats = stats;
    m_nShown = nShown;
    m_nSnaps = nSnaps;
}

// Until a whole window has passed, the rate of the run so far stands in.
void CViewStatus::updateRate(const CFrameStats& stats, qint64 nNowNs)
{
    // Zero means no window is open yet, so the first update only sets the starting point.
    if (m_nRateStartNs == 0) {
        m_nRateStartNs = nNowNs;
        m_nRateFrames = stats.frames();
    }
    // The window closes at the first update past one second, so the division uses the real span:
    // 30 frames in 1200000000 ns give 25.0 fps. Between closings the last measured rate stays.
    if (nNowNs - m_nRateStartNs >= RateWindowNs) {
        m_dFps = double(stats.frames() - m_nRateFrames) * 1e9 / double(nNowNs - m_nRateStartNs);
        m_nRateStartNs = nNowNs;
        m_nRateFrames = stats.frames();
        m_bRateMeasured = true;
    }
    if (!m_bRateMeasured)
        m_dFps = stats.framesPerSecond();
}

void CViewStatus::setCounters(const CStreamCounters::Counters* pCounters)
{
    // The values are copied, so the caller may pass the address of a local; null hides both
    // library parts of the line.
    m_bCounters = pCounters != nullptr;
    if (m_bCounters)
        m_counters = *pCounters;
}

QString CViewStatus::text() const
{
    QStringList parts;
    parts << QStringLiteral("frames %1").arg(m_stats.frames());
    if (m_stats.frames() > 0)
        parts << QStringLiteral("frame number %1").arg(m_stats.lastNumber());
    // Megabytes are decimal: 25.0 fps of 2000000-byte frames shows as 50.0 MB/s.
    parts << QStringLiteral("%1 fps").arg(m_dFps, 0, 'f', 1)
          << QStringLiteral("%1 MB/s").arg(m_dFps * double(m_nFrameBytes) / 1e6, 0, 'f', 1)
          << QStringLiteral("%1 lost").arg(m_stats.lost())
          << QStringLiteral("%1 shown").arg(m_nShown);
    if (m_nMode == TriggerMode_Software)
        parts << QStringLiteral("%1 snaps").arg(m_nSnaps);
    if (m_nMode == TriggerMode_FreeRunLimited)
        parts << QStringLiteral("limit %1%2")
                     .arg(m_nFrameLimit)
                     .arg(m_stats.frames() > 0 && m_stats.lastNumber() >= m_nFrameLimit ? QStringLiteral(" reached")
                                                                                        : QString());
    if (!m_strNote.isEmpty())
        parts << m_strNote;
    if (m_bCounters)
        parts << QStringLiteral("library: %1 completed, %2 incomplete, %3 lost")
                     .arg(m_counters.nCompleted)
                     .arg(m_counters.nIncomplete)
                     .arg(m_counters.nLost);
    if (m_bCounters && m_counters.nReceivePath != TIS_RECEIVE_PATH_NONE)
        parts << QStringLiteral("%1, socket buffer %2")
                     .arg(CStreamCounters::receivePathText(m_counters.nReceivePath),
                          CStreamCounters::socketBufferText(m_counters));
    return parts.join(QStringLiteral("  |  "));
}
