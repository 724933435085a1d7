// SPDX-License-Identifier: LGPL-2.1-or-later
// CRunReport: one place for the report's wording.
#include "runreport.h"

#include "steadyclock.h"

// The frame limit appears only for mode 3. A number without a case of its own is still reported,
// so 7 gives "mode 7".
QString CRunReport::modeText(int32_t nMode, uint32_t nFrameLimit)
{
    switch (nMode) {
    case TriggerMode_Software: return QStringLiteral("mode 1, software-triggered");
    case TriggerMode_FreeRun: return QStringLiteral("mode 2, free-running");
    case TriggerMode_FreeRunLimited: return QStringLiteral("mode 3, free-running, frame limit %1").arg(nFrameLimit);
    default: return QStringLiteral("mode %1").arg(nMode);
    }
}

QString CRunReport::endText(CAcquisitionRun::End nEnd)
{
    switch (nEnd) {
    case CAcquisitionRun::End_Complete: return QStringLiteral("complete");
    case CAcquisitionRun::End_Interrupted: return QStringLiteral("stopped by interrupt");
    case CAcquisitionRun::End_DeviceLost: return QStringLiteral("device lost");
    case CAcquisitionRun::End_Stalled:
        return QStringLiteral("no frame for %1 s").arg(CAcquisitionRun::StallMs / 1000);
    case CAcquisitionRun::End_StartFailed: return QStringLiteral("did not start");
    case CAcquisitionRun::End_SaveFailed: return QStringLiteral("a frame could not be written");
    case CAcquisitionRun::End_NotBack: return QStringLiteral("device lost, not back in time");
    }
    return QString();
}

QString CRunReport::endKey(CAcquisitionRun::End nEnd)
{
    switch (nEnd) {
    case CAcquisitionRun::End_Complete: return QStringLiteral("complete");
    case CAcquisitionRun::End_Interrupted: return QStringLiteral("interrupted");
    case CAcquisitionRun::End_DeviceLost: return QStringLiteral("deviceLost");
    case CAcquisitionRun::End_Stalled: return QStringLiteral("stalled");
    case CAcquisitionRun::End_StartFailed: return QStringLiteral("startFailed");
    case CAcquisitionRun::End_SaveFailed: return QStringLiteral("saveFailed");
    case CAcquisitionRun::End_NotBack: return QStringLiteral("deviceNotBack");
    }
    return QString();
}

// Expects at least one measured snap; summaryLines() checks the count before it asks.
QString CRunReport::latencyText(const CFrameStats& stats)
{
    return QStringLiteral("min %1 ms, mean %2 ms, max %3 ms over %4 snaps")
        .arg(stats.latencyMinMs(), 0, 'f', 1)
        .arg(stats.latencyMeanMs(), 0, 'f', 1)
        .arg(stats.latencyMaxMs(), 0, 'f', 1)
        .arg(stats.latencyCount());
}

QStringList CRunReport::summaryLines(const CAcquisitionRun::Result& result, int32_t nMode,
                                     const CStreamCounters::Counters* pCounters, const Outages* pOutages)
{
    const CFrameStats& stats = result.stats;
    QStringList lines;
    lines << QStringLiteral("  frames delivered   %1").arg(stats.frames())
          << QStringLiteral("  frames per second  %1 (%2 MB/s)")
                 .arg(stats.framesPerSecond(), 0, 'f', 1)
                 .arg(stats.megabytesPerSecond(), 0, 'f', 1)
          << QStringLiteral("  lost frames        %1 (gaps in frame numbers)").arg(stats.lost());
    if (stats.frames() > 0)
        lines << QStringLiteral("  bits per pixel     %1 (as received)").arg(stats.bitsPerPixel());
    if (nMode == TriggerMode_Software || nMode == TriggerMode_FreeRunLimited)
        lines << QStringLiteral("  snaps              %1 permitted, %2 refused")
                     .arg(result.nSnapsPermitted)
                     .arg(result.nSnapsRefused);
    if (result.nSnapsUnanswered > 0)
        lines << QStringLiteral("  unanswered snaps   %1 (no frame came)").arg(result.nSnapsUnanswered);
    if (stats.latencyCount() > 0)
        lines << QStringLiteral("  snap-to-frame      %1").arg(latencyText(stats));
    if (pCounters != nullptr)
        lines << QStringLiteral("  library counters   %1 completed, %2 incomplete, %3 lost")
                     .arg(pCounters->nCompleted)
                     .arg(pCounters->nIncomplete)
                     .arg(pCounters->nLost)
              << QStringLiteral("  receive path       %1%2, socket buffer %3")
                     .arg(CStreamCounters::receivePathText(pCounters->nReceivePath),
                          CStreamCounters::receivePathNote(*pCounters),
                          CStreamCounters::socketBufferText(*pCounters));
    // Only where there were any: another sender on the stream port is news, none is the rule.
    if (pCounters != nullptr && pCounters->nForeignPackets > 0)
        lines << QStringLiteral("  foreign packets    %1 ignored (not from the camera's address and port)")
                     .arg(pCounters->nForeignPackets);
    if (pOutages != nullptr)
        lines << QStringLiteral("  outages            %1, %2 s without frames")
                     .arg(pOutages->nCount)
                     .arg(static_cast<double>(pOutages->nWithoutFramesNs) / 1e9, 0, 'f', 1);
    lines << QStringLiteral("  elapsed            %1 s").arg(static_cast<double>(result.nElapsedNs) / 1e9, 0, 'f', 2);
    return lines;
}
