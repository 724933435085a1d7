// SPDX-License-Identifier: LGPL-2.1-or-later
// CReconnectBackoff: the doubling and its cap.
#include "reconnectbackoff.h"

#include <algorithm>

qint64 CReconnectBackoff::nextPauseMs()
{
    const qint64 nPauseMs = m_nNextMs;
    m_nNextMs = std::min(m_nNextMs * 2, MaxPauseMs);
    return nPauseMs;
}

void CReconnectBackoff::reset()
{
    m_nNextMs = FirstPauseMs;
}
