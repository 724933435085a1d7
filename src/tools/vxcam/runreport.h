// CRunReport: the words and summary lines of a run, as grab and demo print them.
#pragma once

#include "acquisitionrun.h"
#include "streamcounters.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

class CRunReport {
public:
    static QString modeText(int32_t nMode, uint32_t nFrameLimit);
    static QString endText(CAcquisitionRun::End nEnd);
    // The indented lines under a summary heading; the library's counters only when read.
    static QStringList summaryLines(const CAcquisitionRun::Result& result, int32_t nMode,
                                    const CStreamCounters::Counters* pCounters);
    static QString latencyText(const CFrameStats& stats);
};
