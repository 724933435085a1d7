// SPDX-License-Identifier: LGPL-2.1-or-later
// CProgressLine: the live line of a run: frames, fps, lost, elapsed.
#pragma once

#include "framestats.h"

#include <QtCore/QtGlobal>

// On a terminal the line is rewritten in place five times a second; into a pipe or a file a
// plain line goes out once a second, so logs and tests read whole lines.
class CProgressLine {
public:
    CProgressLine();
    void update(const CFrameStats& stats, qint64 nElapsedNs);
    void finish();

private:
    const bool m_bTerminal;
    qint64 m_nLastShownNs = 0;
};
