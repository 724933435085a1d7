// SPDX-License-Identifier: LGPL-2.1-or-later
// CProgressLine: formats the line and paces it.
#include "progressline.h"

#include "console.h"
#include "steadyclock.h"

#include <QtCore/QString>

CProgressLine::CProgressLine()
    : m_bTerminal(CConsole::isTerminal())
{
}

void CProgressLine::update(const CFrameStats& stats, qint64 nElapsedNs)
{
    const qint64 nPeriodNs = (m_bTerminal ? 200 : 1000) * NsPerMs;
    const qint64 nNowNs = SteadyNs();
    // Zero means that nothing has been shown yet, so the first call prints at once. On a terminal,
    // after a line at 1000 ms, a call at 1150 ms is dropped and one at 1200 ms prints.
    if (m_nLastShownNs != 0 && nNowNs - m_nLastShownNs < nPeriodNs)
        return;
    // Stored only when a line goes out; dropped calls must not push the next line back.
    m_nLastShownNs = nNowNs;
    const QString text = QStringLiteral("frames %1  fps %2  lost %3  elapsed %4 s")
                             .arg(stats.frames())
                             .arg(stats.framesPerSecond(), 0, 'f', 1)
                             .arg(stats.lost())
                             .arg(static_cast<double>(nElapsedNs) / 1e9, 0, 'f', 1);
    if (m_bTerminal)
        CConsole::progress(text);
    else
        CConsole::line(QStringLiteral("progress: ") + text);
}

void CProgressLine::finish()
{
    CConsole::endProgress();
}
