// CGrabCommand: the road of `grab`: check the output path, load, create, open, run, report, save, close, delete.
#include "grabcommand.h"

#include "console.h"
#include "devicereturn.h"
#include "exitcode.h"
#include "framewriter.h"
#include "jsonreport.h"
#include "propertyranges.h"
#include "settingcheck.h"
#include "steadyclock.h"
#include "vxnames.h"

#include <algorithm>
#include <cstdint>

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
    // Set before anything can fail, so that the first message already follows the chosen mode.
    CConsole::setDocumentMode(m_options.bJson);
    // Checked ahead of loading the module, so a bad path costs no device access.
    QString error = m_options.strSavePath.isEmpty() ? QString() : CFrameWriter::checkWritable(m_options.strSavePath);
    if (!error.isEmpty())
        return fail(error);
    CCameraModule module;
    if (!module.load(modulePath, &error))
        return fail(error);
    return grab(module);
}

int CGrabCommand::fail(const QString& error)
{
    // Only for failures ahead of the streaming; once that has been tried, printDocument gives the
    // outcome instead, so a run prints one document.
    if (m_options.bJson)
        CJsonReport::printFailure(name(), error);
    return ReportFailure(error);
}

int CGrabCommand::grab(CCameraModule& module)
{
    CHostCamera camera(module, m_options.camera);
    QString error;
    if (!camera.create(&error))
        return fail(error);
    if (!camera.open(&error))
        return fail(error);
    // A value out of range is a warning only: the grab goes on and the exit code is not touched.
    for (const QString& text : checkProperties(module))
        warn(text);
    // The helpers from here on reach the camera through this pointer; it must be set before
    // streamUntilDone and cleared before the local camera goes out of scope.
    m_pCamera = &camera;
    const CStreamCounters streamCounters(module.path());
    const CAcquisitionRun::Result result = streamUntilDone(module, streamCounters);
    // Ctrl-C is a normal way to end a grab; a stall, a lost device or a failed start is not.
    const bool bRunOk = result.nEnd == CAcquisitionRun::End_Complete || result.nEnd == CAcquisitionRun::End_Interrupted;
    if (result.nEnd == CAcquisitionRun::End_StartFailed)
        CConsole::error(result.strError);
    else
        report(result);
    // Picks up an n-th frame copied after the last tick. Both saves need the observer, so they
    // come before release.
    saveSeries();
    // After a failed start there is no last frame to expect, so a second error about the missing
    // file is spared; bRunOk already makes the exit code a failure.
    const bool bSaved = result.nEnd == CAcquisitionRun::End_StartFailed || saveLast();
    camera.release();
    m_pCamera = nullptr;
    // m_pCamera is null by now, so the document is built from the options, the result and the
    // collected members alone.
    if (m_options.bJson)
        printDocument(result);
    return bRunOk && bSaved && !m_bSaveFailed ? Exit_Success : Exit_Failure;
}

// Once the module holds the device: the module itself says nothing about an exposure or a
// gain the camera cannot take. Automatic control needs no check.
QStringList CGrabCommand::checkProperties(const CCameraModule& module) const
{
    const CHostCamera::Settings& settings = m_options.camera;
    // When just one of the two is 0, the ranges are still read for the sake of the other.
    if (settings.nExposure == 0 && settings.nGain == 0)
        return {};
    CPropertyRanges::Ranges ranges;
    QString error;
    // Unreadable ranges do not stop the grab; the user is told that the check was left out.
    if (!CPropertyRanges(module.path()).read(settings.strDeviceName, &ranges, &error))
        return {QStringLiteral("exposure and gain not checked against the camera's ranges: %1").arg(error)};
    QStringList warnings;
    for (const QString& text : {SettingCheck::exposure(settings.nExposure, ranges.exposure),
                                SettingCheck::gain(settings.nGain, ranges.gain)}) {
        // An empty text means that SettingCheck has nothing to say against the value.
        if (!text.isEmpty())
            warnings << text;
    }
    return warnings;
}

// One run, or with --reconnect one run per return of the device, together as one result.
CAcquisitionRun::Result CGrabCommand::streamUntilDone(CCameraModule& module, const CStreamCounters& streamCounters)
{
    // Done before the first run, as the observer wants its copies configured while the camera is
    // stopped. Each frame is kept as a possible last one as soon as there is a path to save to.
    m_pCamera->observer().setCopies(!m_options.strSavePath.isEmpty(), m_options.nSaveEvery);
    const QString modeText = CRunReport::modeText(m_options.plan.nMode, m_options.plan.nFrameLimit);
    const qint64 nStartNs = SteadyNs();
    // A working copy that shrinks from run to run; m_options.plan keeps the whole, from which
    // remainingPlan counts each time.
    CAcquisitionRun::Plan plan = m_options.plan;
    QString heading = QStringLiteral("grabbing from %1 (%2)").arg(m_pCamera->deviceName(), modeText);
    CAcquisitionRun::Result total;
    for (;;) {
        const qint64 nRunStartNs = SteadyNs();
        const CAcquisitionRun::Result result = stream(plan, heading);
        // Must come before awaitReturn, which closes the device and with it the library's
        // counters.
        addCounters(streamCounters);
        total.append(result);
        noteOutage(result, nRunStartNs);
        if (result.nEnd != CAcquisitionRun::End_DeviceLost || !m_options.bReconnect)
            break;
        // The frame count may be full already; the time left is known after the wait.
        const bool bGoesOn = remainingPlan(total, nStartNs, &plan) && awaitReturn(module, nStartNs, &total)
            && remainingPlan(total, nStartNs, &plan);
        // An end still standing at End_DeviceLost means that remainingPlan found nothing left, for
        // instance 100 of 100 frames there when the device went, so the grab counts as complete.
        // An end set by awaitReturn is left alone.
        if (!bGoesOn) {
            if (total.nEnd == CAcquisitionRun::End_DeviceLost)
                total.nEnd = CAcquisitionRun::End_Complete;
            break;
        }
        heading = QStringLiteral("restarting %1 (%2)").arg(m_pCamera->deviceName(), modeText);
    }
    // An outage that no frame has ended lasts until now.
    if (m_nOutageStartNs != 0)
        m_outages.nWithoutFramesNs += SteadyNs() - m_nOutageStartNs;
    // Set last from the clock, so it covers the waits between the runs too.
    total.nElapsedNs = SteadyNs() - nStartNs;
    // Catches a run so short that no tick saw its first frame.
    checkDepth(total.stats);
    return total;
}

// What is left of the frame count and the time after the runs so far; false when nothing is.
bool CGrabCommand::remainingPlan(const CAcquisitionRun::Result& total, qint64 nStartNs, CAcquisitionRun::Plan* pPlan) const
{
    const CAcquisitionRun::Plan& whole = m_options.plan;
    // A limit of 0 means none and leaves its field in the plan untouched. With 1000 frames wanted
    // and 400 received, 600 go into the next run.
    if (whole.nFrames > 0) {
        pPlan->nFrames = whole.nFrames - total.stats.frames();
        if (pPlan->nFrames <= 0)
            return false;
    }
    if (whole.nDurationMs > 0) {
        // Time spent waiting for the device counts as used: of 60000 ms, 45 s after the start
        // 15000 are left, however much of it was streamed.
        pPlan->nDurationMs = whole.nDurationMs - (SteadyNs() - nStartNs) / NsPerMs;
        if (pPlan->nDurationMs <= 0)
            return false;
    }
    return true;
}

CAcquisitionRun::Result CGrabCommand::stream(const CAcquisitionRun::Plan& plan, const QString& heading)
{
    CConsole::line(heading);
    CProgressLine progress;
    // onTick draws through this pointer, so it has to be set before run() and cleared before the
    // local progress line is gone.
    m_pProgress = &progress;
    const CAcquisitionRun::Result result = CAcquisitionRun(*m_pCamera, plan, this).run();
    progress.finish();
    m_pProgress = nullptr;
    return result;
}

// The library's counters go with the open device, so they are read before each close; the
// counts of every open add up, anything else is the latest open's.
void CGrabCommand::addCounters(const CStreamCounters& streamCounters)
{
    CStreamCounters::Counters counters{};
    // Counters that cannot be read leave the sums of the earlier opens as they were.
    if (!streamCounters.read(m_pCamera->deviceName(), &counters))
        return;
    if (m_bCounters) {
        // Added into the fresh reading, which then replaces the old one; fields not named here
        // thus keep the latest values.
        counters.nCompleted += m_counters.nCompleted;
        counters.nIncomplete += m_counters.nIncomplete;
        counters.nLost += m_counters.nLost;
        // Summed in 64 bits and held at the maximum instead of wrapping: 4294967000 plus 500 gives
        // 4294967295, not 204.
        counters.nForeignPackets = static_cast<uint32_t>(
            std::min<uint64_t>(uint64_t{counters.nForeignPackets} + m_counters.nForeignPackets, UINT32_MAX));
    }
    m_counters = counters;
    m_bCounters = true;
}

// An outage runs from the last frame before the loss to the first frame after the return.
void CGrabCommand::noteOutage(const CAcquisitionRun::Result& result, qint64 nRunStartNs)
{
    // Closes an outage left open by an earlier run, before the code below may open a new one,
    // since one run can do both. Last frame at 10 s and first one back at 14.5 s add 4.5 s.
    if (m_nOutageStartNs != 0 && result.stats.frames() > 0) {
        m_outages.nWithoutFramesNs += result.stats.firstArrivalNs() - m_nOutageStartNs;
        m_nOutageStartNs = 0;
    }
    if (result.nEnd != CAcquisitionRun::End_DeviceLost || !m_options.bReconnect)
        return;
    ++m_outages.nCount;
    // If the device came back but was lost again without a frame, the older start stays, so the
    // whole stretch counts as time without frames although nCount goes up. With no frame at all so
    // far, the start of the run has to serve.
    if (m_nOutageStartNs == 0)
        m_nOutageStartNs = result.stats.frames() > 0 ? result.stats.lastArrivalNs() : nRunStartNs;
}

// False when the wait ended the run instead (Ctrl-C, or the time was up), with the end set.
bool CGrabCommand::awaitReturn(CCameraModule& module, qint64 nStartNs, CAcquisitionRun::Result* pTotal)
{
    // Copied before the close, so the messages below do not depend on the state of the closed
    // camera.
    const QString deviceName = m_pCamera->deviceName();
    m_pCamera->close();
    CConsole::warning(QStringLiteral("device %1 lost in mid-stream; closed, waiting for it to come back").arg(deviceName));
    const qint64 nLossNs = SteadyNs();
    // The deadline is a point on the steady clock, counted from the start of the whole grab: a
    // start at 5 s with 60000 ms gives 65 s. 0 stands for no deadline.
    const qint64 nDeadlineNs = m_options.plan.nDurationMs > 0 ? nStartNs + m_options.plan.nDurationMs * NsPerMs : 0;
    switch (CDeviceReturn(module, *m_pCamera).wait(nDeadlineNs)) {
    case CDeviceReturn::Outcome_Reopened:
        CConsole::line(QStringLiteral("device %1 is back after %2 s; opened with the same settings")
                           .arg(deviceName)
                           .arg(static_cast<double>(SteadyNs() - nLossNs) / 1e9, 0, 'f', 1));
        return true;
    case CDeviceReturn::Outcome_Interrupted:
        pTotal->nEnd = CAcquisitionRun::End_Interrupted;
        return false;
    case CDeviceReturn::Outcome_TimeUp:
        pTotal->nEnd = CAcquisitionRun::End_Complete;
        return false;
    }
    // Reached only by an outcome outside the three cases; the end is then left as it was and the
    // caller decides.
    return false;
}

void CGrabCommand::report(const CAcquisitionRun::Result& result)
{
    // With bReconnect a lost device is waited for instead, so this message belongs to grabs
    // without it.
    if (result.nEnd == CAcquisitionRun::End_DeviceLost)
        CConsole::error(QStringLiteral("device %1 lost in mid-stream; stopped and closed").arg(m_pCamera->deviceName()));
    else if (result.nEnd == CAcquisitionRun::End_Stalled)
        CConsole::error(QStringLiteral("device %1 sent no frame for %2 s; stopped and closed")
                            .arg(m_pCamera->deviceName())
                            .arg(CAcquisitionRun::StallMs / 1000));
    if (result.nPermittedPastLimit > 0)
        CConsole::error(QStringLiteral("%1 snaps were permitted past the frame limit").arg(result.nPermittedPastLimit));
    CConsole::line(QStringLiteral("summary: %1").arg(CRunReport::endText(result.nEnd)));
    // A null pointer, not a set of zeros, stands for counters that were never read and for outages
    // that were not tracked.
    for (const QString& line : CRunReport::summaryLines(result, m_options.plan.nMode, m_bCounters ? &m_counters : nullptr,
                                                        m_options.bReconnect ? &m_outages : nullptr))
        CConsole::line(line);
}

void CGrabCommand::onTick(const CFrameStats& stats, qint64 nElapsedNs)
{
    m_pProgress->update(stats, nElapsedNs);
    checkDepth(stats);
    // The observer holds one due copy at a time, so one is taken at every tick; of two falling due
    // between ticks only the later is saved.
    saveSeries();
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
    // Kept as well as shown, because printDocument lists the warnings at the end.
    m_lstWarnings << text;
}

// A failed write is reported once; the run goes on and the exit code tells.
void CGrabCommand::saveSeries()
{
    CFrameImage image;
    // Nothing is due at most ticks if n is large; takeEvery then returns false and leaves the
    // image alone.
    if (!m_pCamera->observer().takeEvery(&image))
        return;
    QString error;
    const QString path = CFrameWriter::numberedPath(m_options.strSavePath, image.nFrameNumber);
    if (CFrameWriter::write(image, path, &error)) {
        m_lstWritten << path;
        return;
    }
    // Later frames are still tried after a failure, but only the first error is shown.
    // m_bSaveFailed is never cleared, so a later success does not turn the exit code back.
    if (!m_bSaveFailed)
        CConsole::error(error);
    m_bSaveFailed = true;
}

bool CGrabCommand::saveLast()
{
    // No path means no wish to save, which must not count as a failure in grab.
    if (m_options.strSavePath.isEmpty())
        return true;
    CFrameImage image;
    // The last frame of the whole grab, not of the last run alone, as long as the observer is not
    // reset in between.
    if (!m_pCamera->observer().takeLast(&image)) {
        CConsole::error(QStringLiteral("no frame arrived, so %1 was not written").arg(m_options.strSavePath));
        return false;
    }
    QString error;
    if (!CFrameWriter::write(image, m_options.strSavePath, &error)) {
        CConsole::error(error);
        return false;
    }
    // grab calls saveSeries first, so this name comes after the numbered ones in filesWritten.
    m_lstWritten << m_options.strSavePath;
    CConsole::line(QStringLiteral("saved frame %1 to %2 (%3x%4, %5 bits per pixel)")
                       .arg(image.nFrameNumber)
                       .arg(m_options.strSavePath)
                       .arg(image.nWidth)
                       .arg(image.nHeight)
                       .arg(image.nBitsPerPixel));
    return true;
}

void CGrabCommand::printDocument(const CAcquisitionRun::Result& result)
{
    const CFrameStats& stats = result.stats;
    QJsonObject camera = CJsonReport::frames(stats, stats.framesPerSecond(), m_bCounters ? &m_counters : nullptr);
    camera.insert(QStringLiteral("device"), m_options.camera.strDeviceName);
    camera.insert(QStringLiteral("mode"), m_options.plan.nMode);
    camera.insert(QStringLiteral("format"), g_mapImageFormatName.value(m_options.camera.nImageFormat));
    camera.insert(QStringLiteral("end"), CRunReport::endKey(result.nEnd));
    // Present only when the start failed; other ends are told by "end" alone.
    if (result.nEnd == CAcquisitionRun::End_StartFailed)
        camera.insert(QStringLiteral("error"), result.strError);
    // Only these two modes have snaps to permit or refuse. In the others "snaps" is there but
    // null, which sets it apart from a count of 0.
    const bool bSnaps = m_options.plan.nMode == TriggerMode_Software || m_options.plan.nMode == TriggerMode_FreeRunLimited;
    camera.insert(QStringLiteral("snaps"),
                  bSnaps ? QJsonValue(QJsonObject{{QStringLiteral("permitted"), static_cast<double>(result.nSnapsPermitted)},
                                                  {QStringLiteral("refused"), static_cast<double>(result.nSnapsRefused)},
                                                  {QStringLiteral("unanswered"), static_cast<double>(result.nSnapsUnanswered)}})
                         : QJsonValue());
    camera.insert(QStringLiteral("elapsedSeconds"), static_cast<double>(result.nElapsedNs) / 1e9);
    camera.insert(QStringLiteral("filesWritten"), CJsonReport::strings(m_lstWritten));
    camera.insert(QStringLiteral("warnings"), CJsonReport::strings(m_lstWarnings));
    // Unlike "snaps", this key is left out altogether when reconnecting was not asked for.
    if (m_options.bReconnect)
        camera.insert(QStringLiteral("outages"),
                      QJsonObject{{QStringLiteral("count"), static_cast<double>(m_outages.nCount)},
                                  {QStringLiteral("secondsWithoutFrames"), static_cast<double>(m_outages.nWithoutFramesNs) / 1e9}});
    // An array even for the single camera of this command, so a reader looks for it under
    // "cameras" at index 0.
    CJsonReport::print(name(), QJsonObject{{QStringLiteral("cameras"), QJsonArray{camera}}});
}
