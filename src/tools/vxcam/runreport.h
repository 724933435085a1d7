// SPDX-License-Identifier: LGPL-2.1-or-later
// CRunReport: the words and summary lines of a run, as grab and demo print them.
#pragma once

#include "acquisitionrun.h"
#include "streamcounters.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

class CRunReport {
public:
    // The losses of a device that the tool reconnected, and the time they cost.
    struct Outages {
        qint64 nCount = 0;
        qint64 nWithoutFramesNs = 0; // from the last frame before each loss to the first after it
    };

    static QString modeText(int32_t nMode, uint32_t nFrameLimit);
    static QString endText(CAcquisitionRun::End nEnd);
    static QString endKey(CAcquisitionRun::End nEnd); // the JSON word
    // The indented lines under a summary heading; the library's counters only when read, the
    // outages only when reconnecting.
    static QStringList summaryLines(const CAcquisitionRun::Result& result, int32_t nMode,
                                    const CStreamCounters::Counters* pCounters, const Outages* pOutages = nullptr);
    static QString latencyText(const CFrameStats& stats);
};
