// SPDX-License-Identifier: LGPL-2.1-or-later
// CGrabCommand: the road of `grab`: check the output path, load, create, open, run, save, report, close, delete.
#include "grabcommand.h"

#include "console.h"
#include "exitcode.h"
#include "framewriter.h"
#include "jsonreport.h"
#include "propertyranges.h"
#include "settingcheck.h"
#include "steadyclock.h"
#include "vxnames.h"

// Runs one grab from the options to the exit code. run checks the path and loads the module, grab
// opens the camera, and streamUntilDone drives one or more acquisition runs, adding them into a
// single result that is reported, saved and, if asked for, printed as JSON. During a run onTick
// comes back into this object to show progress, check the depth and save due frames. m_pCamera and
// m_pProgress point to locals of grab and stream, so the methods using them work only within those
// calls.
QString CGrabCommand::summary() const
{
    return QStringLiteral("Open a device, stream it in a trigger mode and report the frames.");
}

void CGrabCommand::declareOptions(QCommandLineParser& parser) const
{
    CGrabOptions::declare(parser);
}

bool CGrabCommand::readOptions(const QCommandLineParser& parser, QString* pError)
{
    return m_options.read(parser, pError);
}

int CGrabCommand::run(const QString& modulePath)
{
    CConsole::setDocumentMode(m_options.bJson);
    m_pSaver = std::make_unique<CFrameSaver>(m_options.strSavePath, m_options.nSaveEvery);
    QString error = m_options.strSavePath.isEmpty() ? QString() : CFrameWriter::checkWritable(m_options.strSavePath);
    if (!error.isEmpty())
        return fail(error);
    CCameraModule module;
    if (!module.load(modulePath, &error))
        return fail(error);
    return grab(module);
}

int CGrabCommand::fail(const QString& error, int nExitCode)
{
    if (m_options.bJson)
        CJsonReport::printFailure(name(), error);
    CConsole::error(error);
    return nExitCode;
}

int CGrabCommand::grab(CCameraModule& module)
{
    CHostCamera camera(module, m_options.camera);
    QString error;
    if (!camera.create(&error))
        return fail(error);
    if (!camera.open(&error))
        return fail(error);
    const CLibraryExtras extras(module.path());
    for (const QString& text : checkProperties(extras))
        warn(text);
    m_pFeatures = std::make_unique<CFeatureSettings>(m_options.features);
    int nExitCode = Exit_Success;
    if (!m_pFeatures->isEmpty() && !m_pFeatures->apply(extras, camera.deviceName(), &error, &nExitCode)) {
        m_pFeatures->restore(extras, camera.deviceName());
        return fail(error, nExitCode);
    }
    m_pCamera = &camera;
    m_pExtras = &extras;
    camera.observer().setCopies(!m_options.strSavePath.isEmpty(), m_options.nSaveEvery);
    CGrabRuns runs(module, extras, camera, m_options.plan, m_options.bReconnect, this);
    CAcquisitionRun::Result result = runs.run();
    m_bCounters = runs.counters(&m_counters);
    m_bPackets = runs.packetCounters(&m_packets);
    m_outages = runs.outages();
    checkDepth(result.stats);
    if (result.nEnd == CAcquisitionRun::End_StartFailed) {
        CConsole::error(result.strError);
    } else {
        save(&result);
        report(result);
    }
    const bool bRunOk = result.nEnd == CAcquisitionRun::End_Complete || result.nEnd == CAcquisitionRun::End_Interrupted;
    restoreFeatures(result);
    camera.release();
    m_pCamera = nullptr;
    m_pExtras = nullptr;
    if (m_options.bJson)
        printDocument(result);
    return bRunOk ? Exit_Success : Exit_Failure;
}

// Once the module holds the device: the module itself says nothing about an exposure or a
// gain the camera cannot take. Automatic control needs no check.
QStringList CGrabCommand::checkProperties(const CLibraryExtras& extras) const
{
    const CHostCamera::Settings& settings = m_options.camera;
    if (settings.nExposure == 0 && settings.nGain == 0)
        return {};
    CPropertyRanges::Ranges ranges;
    QString error;
    if (!extras.propertyRanges(settings.strDeviceName, &ranges, &error))
        return {QStringLiteral("exposure and gain not checked against the camera's ranges: %1").arg(error)};
    QStringList warnings;
    for (const QString& text : {SettingCheck::exposure(settings.nExposure, ranges.exposure),
                                SettingCheck::gain(settings.nGain, ranges.gain)}) {
        if (!text.isEmpty())
            warnings << text;
    }
    return warnings;
}

CAcquisitionRun::Result CGrabCommand::stream(const CAcquisitionRun::Plan& plan, const QString& heading,
                                             const CFrameStats& statsBefore, qint64 nStartNs)
{
    CConsole::line(heading);
    m_link.restart();
    CProgressLine progress;
    m_pProgress = &progress;
    m_statsBefore = statsBefore;
    m_nStartNs = nStartNs;
    const CAcquisitionRun::Result result = CAcquisitionRun(*m_pCamera, plan, this).run();
    progress.finish();
    m_pProgress = nullptr;
    return result;
}

// After a return the camera may have lost what --set wrote (a power cycle), so it is written
// again; what was found stays the first open's.
bool CGrabCommand::onReopened(QString* pError)
{
    int nExitCode = Exit_Success;
    return m_pFeatures->isEmpty() || m_pFeatures->reapply(*m_pExtras, m_pCamera->deviceName(), pError, &nExitCode);
}

// Stopped and still open: many features lock while the camera acquires. A device gone has
// nothing to put back.
void CGrabCommand::restoreFeatures(const CAcquisitionRun::Result& result)
{
    const bool bGone = result.nEnd == CAcquisitionRun::End_DeviceLost || result.nEnd == CAcquisitionRun::End_NotBack;
    if (m_options.bKeepFeatures || bGone)
        return;
    for (const QString& text : m_pFeatures->restore(*m_pExtras, m_pCamera->deviceName()))
        warn(text);
}

void CGrabCommand::report(const CAcquisitionRun::Result& result)
{
    if (result.nEnd == CAcquisitionRun::End_DeviceLost)
        CConsole::error(QStringLiteral("device %1 lost in mid-stream; stopped and closed").arg(m_pCamera->deviceName()));
    else if (result.nEnd == CAcquisitionRun::End_NotBack)
        CConsole::error(QStringLiteral("device %1 lost in mid-stream and not back when the grab's time ran out")
                            .arg(m_pCamera->deviceName()));
    else if (result.nEnd == CAcquisitionRun::End_Stalled)
        CConsole::error(QStringLiteral("device %1 sent no frame for %2 s; stopped and closed")
                            .arg(m_pCamera->deviceName())
                            .arg(CAcquisitionRun::StallMs / 1000));
    if (result.nPermittedPastLimit > 0)
        CConsole::error(QStringLiteral("%1 snaps were permitted past the frame limit").arg(result.nPermittedPastLimit));
    CConsole::line(QStringLiteral("summary: %1").arg(CRunReport::endText(result.nEnd)));
    QStringList lines = CRunReport::summaryLines(result, m_options.plan.nMode, m_bCounters ? &m_counters : nullptr,
                                                 m_options.bReconnect ? &m_outages : nullptr);
    // Before the last line, the elapsed time.
    const QString elapsed = lines.takeLast();
    lines << linkLines() << packetLines(result) << elapsed;
    for (const QString& line : lines)
        CConsole::line(line);
    const QString files = m_pSaver->summaryLine();
    if (!files.isEmpty())
        CConsole::line(files);
}

QStringList CGrabCommand::packetLines(const CAcquisitionRun::Result& result) const
{
    if (!m_bPackets)
        return {};
    const uint64_t nBroken = m_bCounters ? m_counters.nIncomplete + m_counters.nLost : static_cast<uint64_t>(result.stats.lost());
    QStringList lines{CPacketCounters::summaryLine(m_packets)};
    const QString broken = CPacketCounters::brokenLine(m_packets);
    if (!broken.isEmpty())
        lines << broken;
    const QString cause = CPacketCounters::causeLine(m_packets, nBroken, CPacketCounters::rmemMax());
    if (!cause.isEmpty())
        lines << cause;
    return lines;
}

QStringList CGrabCommand::linkLines() const
{
    CStreamLink::Link link;
    if (!m_link.latest(&link))
        return {};
    QStringList lines;
    for (const QString& line : {CStreamLink::packetSizeLine(link), CStreamLink::budgetLine(link)}) {
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}

// The progress goes on from the runs before a reconnect, over the time of the whole grab. The
// link's budget is told only while the camera streams, so it is looked at here.
bool CGrabCommand::onTick(const CFrameStats& stats, qint64)
{
    const qint64 nNowNs = SteadyNs();
    CStreamLink::Link link;
    if (m_link.isDue(nNowNs) && m_pExtras->streamLink(m_pCamera->deviceName(), &link))
        m_link.keep(link);
    CFrameStats shown = m_statsBefore;
    shown.append(stats);
    m_pProgress->update(shown, nNowNs - m_nStartNs);
    checkDepth(stats);
    return m_pSaver->saveDue(m_pCamera->observer());
}

void CGrabCommand::onFirstRefusal(uint32_t nFrameNumber)
{
    CConsole::line(QStringLiteral("snap refused: frame number %1 has reached the limit %2")
                       .arg(nFrameNumber)
                       .arg(m_options.plan.nFrameLimit));
}

// Once, at the first frame: the module answers for the format only through the frames.
void CGrabCommand::checkDepth(const CFrameStats& stats)
{
    // Without a frame the depth is still 0 and would be compared for nothing, so the check waits
    // for a later call.
    if (m_bDepthChecked || stats.frames() == 0)
        return;
    m_bDepthChecked = true;
    const QString text = SettingCheck::depth(m_options.camera.nImageFormat, stats.bitsPerPixel());
    if (!text.isEmpty())
        warn(text);
}

void CGrabCommand::warn(const QString& text)
{
    CConsole::warning(text);
}

// The numbered frame the run's last tick left, then the last frame. A write that failed
// makes the grab a failure, whatever end the run had of its own.
void CGrabCommand::save(CAcquisitionRun::Result* pResult)
{
    if (m_pSaver->saveDue(m_pCamera->observer()))
        m_pSaver->saveLast(m_pCamera->observer());
    const bool bRunOk = pResult->nEnd == CAcquisitionRun::End_Complete || pResult->nEnd == CAcquisitionRun::End_Interrupted;
    if (m_pSaver->hasFailed() && bRunOk)
        pResult->nEnd = CAcquisitionRun::End_SaveFailed;
}

void CGrabCommand::printDocument(const CAcquisitionRun::Result& result)
{
    const CFrameStats& stats = result.stats;
    QJsonObject camera = CJsonReport::frames(stats, stats.framesPerSecond(), m_bCounters ? &m_counters : nullptr);
    camera.insert(QStringLiteral("device"), m_options.camera.strDeviceName);
    camera.insert(QStringLiteral("mode"), m_options.plan.nMode);
    camera.insert(QStringLiteral("format"), g_mapImageFormatName.value(m_options.camera.nImageFormat));
    camera.insert(QStringLiteral("end"), CRunReport::endKey(result.nEnd));
    if (result.nEnd == CAcquisitionRun::End_StartFailed)
        camera.insert(QStringLiteral("error"), result.strError);
    else if (m_pSaver->hasFailed())
        camera.insert(QStringLiteral("error"), m_pSaver->error());
    const bool bSnaps = m_options.plan.nMode == TriggerMode_Software || m_options.plan.nMode == TriggerMode_FreeRunLimited;
    camera.insert(QStringLiteral("snaps"),
                  bSnaps ? QJsonValue(QJsonObject{{QStringLiteral("permitted"), static_cast<double>(result.nSnapsPermitted)},
                                                  {QStringLiteral("refused"), static_cast<double>(result.nSnapsRefused)},
                                                  {QStringLiteral("unanswered"), static_cast<double>(result.nSnapsUnanswered)}})
                         : QJsonValue());
    camera.insert(QStringLiteral("elapsedSeconds"), static_cast<double>(result.nElapsedNs) / 1e9);
    camera.insert(QStringLiteral("filesWritten"), CJsonReport::strings(m_pSaver->written()));
    camera.insert(QStringLiteral("packetCounters"), m_bPackets ? QJsonValue(CPacketCounters::json(m_packets)) : QJsonValue());
    camera.insert(QStringLiteral("framesBroken"), m_bPackets ? CPacketCounters::brokenJson(m_packets) : QJsonValue());
    CStreamLink::Link link;
    camera.insert(QStringLiteral("streamLink"), m_link.latest(&link) ? CStreamLink::json(link) : QJsonValue());
    camera.insert(QStringLiteral("megabytesPerSecond"), stats.megabytesPerSecond());
    camera.insert(QStringLiteral("warnings"), CJsonReport::strings(CConsole::warnings()));
    if (m_options.bReconnect)
        camera.insert(QStringLiteral("outages"),
                      QJsonObject{{QStringLiteral("count"), static_cast<double>(m_outages.nCount)},
                                  {QStringLiteral("secondsWithoutFrames"), static_cast<double>(m_outages.nWithoutFramesNs) / 1e9}});
    CJsonReport::print(name(), QJsonObject{{QStringLiteral("cameras"), QJsonArray{camera}}});
}
