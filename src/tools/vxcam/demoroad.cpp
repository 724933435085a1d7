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
constexpr qint64 LimitRunMaxMs = 10000;

} // namespace

CDemoRoad::CDemoRoad(CCameraModule& module, const QString& deviceName, const QString& imagePath)
    : m_module(module)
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
    if (!camera.create(&error) || !camera.open(&error)) {
        say(QStringLiteral("failed: ") + error);
        return;
    }
    say(QStringLiteral("opened with exposure %1 and gain %2").arg(Exposure).arg(Gain));
    m_outcome.bOk = drive(camera);
    camera.close();
    say(QStringLiteral("stopped and closed"));
    camera.release();
    say(QStringLiteral("deleted"));
}

bool CDemoRoad::drive(CHostCamera& camera)
{
    return runFreely(camera) && runSnaps(camera) && runToLimit(camera);
}

bool CDemoRoad::runFreely(CHostCamera& camera)
{
    CAcquisitionRun::Plan plan;
    plan.nMode = TriggerMode_FreeRun;
    plan.nDurationMs = FreeRunMs;
    say(QStringLiteral("%1 for %2 s").arg(CRunReport::modeText(plan.nMode, 0)).arg(FreeRunMs / 1000));
    const CAcquisitionRun::Result result = CAcquisitionRun(camera, plan, this).run();
    m_outcome.dFreeRunFps = result.stats.framesPerSecond();
    say(QStringLiteral("  %1 frames, %2 fps, %3 lost")
            .arg(result.stats.frames())
            .arg(result.stats.framesPerSecond(), 0, 'f', 1)
            .arg(result.stats.lost()));
    return finishRun(result);
}

bool CDemoRoad::runSnaps(CHostCamera& camera)
{
    CAcquisitionRun::Plan plan;
    plan.nMode = TriggerMode_Software;
    plan.nFrames = SnapCount;
    plan.nSnapIntervalMs = SnapIntervalMs;
    say(QStringLiteral("%1: %2 snaps, one every %3 ms").arg(CRunReport::modeText(plan.nMode, 0)).arg(SnapCount).arg(SnapIntervalMs));
    const CAcquisitionRun::Result result = CAcquisitionRun(camera, plan, this).run();
    m_outcome.snapStats = result.stats;
    say(QStringLiteral("  %1 frames for %2 snaps, snap-to-frame %3")
            .arg(result.stats.frames())
            .arg(result.nSnapsPermitted)
            .arg(CRunReport::latencyText(result.stats)));
    return finishRun(result);
}

bool CDemoRoad::runToLimit(CHostCamera& camera)
{
    CAcquisitionRun::Plan plan;
    plan.nMode = TriggerMode_FreeRunLimited;
    plan.nFrameLimit = FrameLimit;
    plan.nSnapIntervalMs = LimitSnapIntervalMs;
    plan.nDurationMs = LimitRunMaxMs;
    plan.bEndAtRefusal = true;
    m_nFrameLimit = FrameLimit;
    camera.observer().setCopies(true, 0);
    say(QStringLiteral("%1, a snap every %2 ms").arg(CRunReport::modeText(plan.nMode, FrameLimit)).arg(LimitSnapIntervalMs));
    const CAcquisitionRun::Result result = CAcquisitionRun(camera, plan, this).run();
    say(QStringLiteral("  %1 frames, %2 snaps permitted, then refused").arg(result.stats.frames()).arg(result.nSnapsPermitted));
    saveLastFrame(camera);
    return finishRun(result) && result.nSnapsRefused > 0 && result.nPermittedPastLimit == 0;
}

bool CDemoRoad::finishRun(const CAcquisitionRun::Result& result)
{
    m_outcome.nFrames += result.stats.frames();
    m_outcome.nLost += result.stats.lost();
    if (result.nEnd == CAcquisitionRun::End_Complete)
        return true;
    say(QStringLiteral("run ended: ") + (result.nEnd == CAcquisitionRun::End_StartFailed ? result.strError
                                                                                          : CRunReport::endText(result.nEnd)));
    return false;
}

void CDemoRoad::saveLastFrame(CHostCamera& camera)
{
    CFrameImage image;
    QString error;
    if (!camera.observer().takeLast(&image) || !CFrameWriter::write(image, m_strImagePath, &error)) {
        say(QStringLiteral("no frame written: ") + (error.isEmpty() ? QStringLiteral("no frame arrived") : error));
        return;
    }
    m_outcome.strImagePath = m_strImagePath;
    m_outcome.strImageText = QStringLiteral("%1x%2, %3 bits").arg(image.nWidth).arg(image.nHeight).arg(image.nBitsPerPixel);
    say(QStringLiteral("wrote frame %1 to %2").arg(image.nFrameNumber).arg(m_strImagePath));
}

void CDemoRoad::onTick(const CFrameStats&, qint64)
{
}

void CDemoRoad::onFirstRefusal(uint32_t nFrameNumber)
{
    say(QStringLiteral("  snap refused: frame number %1 has reached the limit %2").arg(nFrameNumber).arg(m_nFrameLimit));
}

void CDemoRoad::say(const QString& text) const
{
    CConsole::line(QStringLiteral("[%1] %2").arg(m_strDeviceName, text));
}
