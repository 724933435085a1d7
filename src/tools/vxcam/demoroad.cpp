// SPDX-License-Identifier: LGPL-2.1-or-later
// CDemoRoad: the three runs and the lines between them.
#include "demoroad.h"

#include "console.h"
#include "framewriter.h"
#include "runreport.h"

namespace {

constexpr qint64 FreeRunMs = 2000;
constexpr qint64 SnapCount = 10;
constexpr qint64 SnapIntervalMs = 50;
constexpr uint32_t FrameLimit = 25;
constexpr qint64 LimitSnapIntervalMs = 40;
// Upper bound for the limited run, in case no snap is ever refused.
constexpr qint64 LimitRunMaxMs = 10000;

} // namespace

// The module and the extras are kept by reference and must outlive the road, its thread's run
// included; the two strings are copies of its own.
CDemoRoad::CDemoRoad(CCameraModule& module, const CLibraryExtras& extras, const QString& deviceName,
                     const QString& imagePath)
    : m_module(module)
    , m_extras(extras)
    , m_strDeviceName(deviceName)
    , m_strImagePath(imagePath)
{
}

void CDemoRoad::travel()
{
    CHostCamera::Settings settings;
    settings.strDeviceName = m_strDeviceName;
    settings.nExposure = Exposure;
    settings.nGain = Gain;
    CHostCamera camera(m_module, settings);
    QString error;
    // A failure here leaves the outcome at its defaults, so bOk stays false and the summary shows
    // the camera as failed with no frames.
    if (!camera.create(&error) || !camera.open(&error)) {
        say(QStringLiteral("failed: ") + error);
        return;
    }
    say(QStringLiteral("opened with exposure %1 and gain %2").arg(Exposure).arg(Gain));
    m_outcome.bOk = drive(camera);
    // Asked for even after a failed run, and has to stay before close(). Missing counters do not
    // turn bOk false.
    m_outcome.bCounters = m_extras.streamCounters(m_strDeviceName, &m_outcome.counters);
    camera.close();
    say(QStringLiteral("stopped and closed"));
    camera.release();
    say(QStringLiteral("deleted"));
}

bool CDemoRoad::drive(CHostCamera& camera)
{
    // The first run that fails skips the rest. As only runToLimit() saves an image, a failure in
    // an earlier run also means no PNG.
    return runFreely(camera) && runSnaps(camera) && runToLimit(camera);
}

bool CDemoRoad::runFreely(CHostCamera& camera)
{
    CAcquisitionRun::Plan plan;
    plan.nMode = TriggerMode_FreeRun;
    plan.nDurationMs = FreeRunMs;
    const CAcquisitionRun::Result result = runAndCount(camera, plan, QStringLiteral(" for %1 s").arg(FreeRunMs / 1000));
    m_outcome.dFreeRunFps = result.stats.framesPerSecond();
    say(QStringLiteral("  %1 frames, %2 fps, %3 lost")
            .arg(result.stats.frames())
            .arg(result.stats.framesPerSecond(), 0, 'f', 1)
            .arg(result.stats.lost()));
    // Lost frames are reported but do not fail the run; only the way it ended counts.
    return result.nEnd == CAcquisitionRun::End_Complete;
}

bool CDemoRoad::runSnaps(CHostCamera& camera)
{
    CAcquisitionRun::Plan plan;
    plan.nMode = TriggerMode_Software;
    plan.nFrames = SnapCount;
    plan.nSnapIntervalMs = SnapIntervalMs;
    const CAcquisitionRun::Result result =
        runAndCount(camera, plan, QStringLiteral(": %1 snaps, one every %2 ms").arg(SnapCount).arg(SnapIntervalMs));
    // Kept apart from the totals because the snap-to-frame latencies in the summary are those of
    // this run alone.
    m_outcome.snapStats = result.stats;
    say(QStringLiteral("  %1 frames for %2 snaps, snap-to-frame %3")
            .arg(result.stats.frames())
            .arg(result.nSnapsPermitted)
            .arg(CRunReport::latencyText(result.stats)));
    return result.nEnd == CAcquisitionRun::End_Complete;
}

// Ends at the first refused snap; the last frame of this run is the one the demo writes.
bool CDemoRoad::runToLimit(CHostCamera& camera)
{
    CAcquisitionRun::Plan plan;
    plan.nMode = TriggerMode_FreeRunLimited;
    plan.nFrameLimit = FrameLimit;
    plan.nSnapIntervalMs = LimitSnapIntervalMs;
    plan.nDurationMs = LimitRunMaxMs;
    plan.bEndAtRefusal = true;
    // Switched on before the run starts, so there is a frame for saveLastFrame() to take. The two
    // earlier runs do not ask for copies.
    camera.observer().setCopies(true, 0);
    const CAcquisitionRun::Result result =
        runAndCount(camera, plan, QStringLiteral(", a snap every %1 ms").arg(LimitSnapIntervalMs));
    say(QStringLiteral("  %1 frames, %2 snaps permitted, %3 refused")
            .arg(result.stats.frames())
            .arg(result.nSnapsPermitted)
            .arg(result.nSnapsRefused));
    saveLastFrame(camera);
    // Ending normally is not enough: at least one snap must have been refused, and none permitted
    // past the limit. A failed save is only reported and does not change this result.
    return result.nEnd == CAcquisitionRun::End_Complete && result.nSnapsRefused > 0 && result.nPermittedPastLimit == 0;
}

// Says which run starts, runs it and adds its frames to the camera's totals.
CAcquisitionRun::Result CDemoRoad::runAndCount(CHostCamera& camera, const CAcquisitionRun::Plan& plan, const QString& what)
{
    // Set before the run because onFirstRefusal() reads it while the run is under way.
    m_nFrameLimit = plan.nFrameLimit;
    say(CRunReport::modeText(plan.nMode, plan.nFrameLimit) + what);
    const CAcquisitionRun::Result result = CAcquisitionRun(camera, plan, this).run();
    // Added before looking at how the run ended, so the frames of a run that broke off still count
    // in the totals.
    m_outcome.nFrames += result.stats.frames();
    m_outcome.nLost += result.stats.lost();
    m_outcome.allStats.append(result.stats);
    if (result.nEnd == CAcquisitionRun::End_StartFailed)
        say(QStringLiteral("run ended: ") + result.strError);
    else if (result.nEnd != CAcquisitionRun::End_Complete)
        say(QStringLiteral("run ended: ") + CRunReport::endText(result.nEnd));
    return result;
}

void CDemoRoad::saveLastFrame(CHostCamera& camera)
{
    CFrameImage image;
    QString error;
    // takeLast() comes first, and the || skips the write when it has nothing. The error text is
    // then still empty, which is how the message below tells "no frame arrived" from a failed
    // write.
    if (!camera.observer().takeLast(&image) || !CFrameWriter::write(image, m_strImagePath, &error)) {
        say(QStringLiteral("no frame written: ") + (error.isEmpty() ? QStringLiteral("no frame arrived") : error));
        return;
    }
    // Filled in only after the write succeeded, as an empty path tells the summary and the JSON
    // that there is no file.
    m_outcome.strImagePath = m_strImagePath;
    m_outcome.strImageText = QStringLiteral("%1x%2, %3 bits").arg(image.nWidth).arg(image.nHeight).arg(image.nBitsPerPixel);
    say(QStringLiteral("wrote frame %1 to %2").arg(image.nFrameNumber).arg(m_strImagePath));
}

bool CDemoRoad::onTick(const CFrameStats&, qint64)
{
    return true;
}

void CDemoRoad::onFirstRefusal(uint32_t nFrameNumber)
{
    say(QStringLiteral("  snap refused: frame number %1 has reached the limit %2").arg(nFrameNumber).arg(m_nFrameLimit));
}

void CDemoRoad::say(const QString& text) const
{
    // CConsole writes each line whole, so cameras on several threads may interleave lines but not
    // parts of them; the tag tells whose line it is.
    CConsole::line(QStringLiteral("[%1] %2").arg(m_strDeviceName, text));
}
