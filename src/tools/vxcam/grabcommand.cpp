// CGrabCommand: the road of `grab`: check the output path, load, create, open, run, report, save, close, delete.
#include "grabcommand.h"

#include "console.h"
#include "exitcode.h"
#include "framewriter.h"
#include "runreport.h"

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
    QString error = m_options.strSavePath.isEmpty() ? QString() : CFrameWriter::checkWritable(m_options.strSavePath);
    if (!error.isEmpty())
        return ReportFailure(error);
    CCameraModule module;
    if (!module.load(modulePath, &error))
        return ReportFailure(error);
    return grab(module);
}

int CGrabCommand::grab(CCameraModule& module)
{
    CHostCamera camera(module, m_options.camera);
    QString error;
    if (!camera.create(&error) || !camera.open(&error))
        return ReportFailure(error);
    m_pCamera = &camera;
    const CAcquisitionRun::Result result = stream();
    const bool bRunOk = result.nEnd == CAcquisitionRun::End_Complete || result.nEnd == CAcquisitionRun::End_Interrupted;
    if (result.nEnd == CAcquisitionRun::End_StartFailed)
        CConsole::error(result.strError);
    else
        report(result, CStreamCounters(module.path()));
    saveSeries();
    const bool bSaved = result.nEnd == CAcquisitionRun::End_StartFailed || saveLast();
    camera.release();
    m_pCamera = nullptr;
    return bRunOk && bSaved && !m_bSaveFailed ? Exit_Success : Exit_Failure;
}

CAcquisitionRun::Result CGrabCommand::stream()
{
    m_pCamera->observer().setCopies(!m_options.strSavePath.isEmpty(), m_options.nSaveEvery);
    CConsole::line(QStringLiteral("grabbing from %1 (%2)")
                       .arg(m_pCamera->deviceName(),
                            CRunReport::modeText(m_options.plan.nMode, m_options.plan.nFrameLimit)));
    CProgressLine progress;
    m_pProgress = &progress;
    const CAcquisitionRun::Result result = CAcquisitionRun(*m_pCamera, m_options.plan, this).run();
    progress.finish();
    m_pProgress = nullptr;
    return result;
}

// The library's counters are read while the device is still open, since they go with it.
void CGrabCommand::report(const CAcquisitionRun::Result& result, const CStreamCounters& streamCounters)
{
    CStreamCounters::Counters counters;
    const bool bCounters = streamCounters.read(m_pCamera->deviceName(), &counters);
    if (result.nEnd == CAcquisitionRun::End_DeviceLost)
        CConsole::error(QStringLiteral("device %1 lost in mid-stream; stopped and closed").arg(m_pCamera->deviceName()));
    else if (result.nEnd == CAcquisitionRun::End_Stalled)
        CConsole::error(QStringLiteral("device %1 sent no frame for %2 s; stopped and closed")
                            .arg(m_pCamera->deviceName())
                            .arg(CAcquisitionRun::StallMs / 1000));
    if (result.nPermittedPastLimit > 0)
        CConsole::error(QStringLiteral("%1 snaps were permitted past the frame limit").arg(result.nPermittedPastLimit));
    CConsole::line(QStringLiteral("summary: %1").arg(CRunReport::endText(result.nEnd)));
    for (const QString& line : CRunReport::summaryLines(result, m_options.plan.nMode, bCounters ? &counters : nullptr))
        CConsole::line(line);
}

void CGrabCommand::onTick(const CFrameStats& stats, qint64 nElapsedNs)
{
    m_pProgress->update(stats, nElapsedNs);
    saveSeries();
}

void CGrabCommand::onFirstRefusal(uint32_t nFrameNumber)
{
    CConsole::line(QStringLiteral("snap refused: frame number %1 has reached the limit %2")
                       .arg(nFrameNumber)
                       .arg(m_options.plan.nFrameLimit));
}

// A failed write is reported once; the run goes on and the exit code tells.
void CGrabCommand::saveSeries()
{
    CFrameImage image;
    if (!m_pCamera->observer().takeEvery(&image))
        return;
    QString error;
    if (CFrameWriter::write(image, CFrameWriter::numberedPath(m_options.strSavePath, image.nFrameNumber), &error))
        return;
    if (!m_bSaveFailed)
        CConsole::error(error);
    m_bSaveFailed = true;
}

bool CGrabCommand::saveLast()
{
    if (m_options.strSavePath.isEmpty())
        return true;
    CFrameImage image;
    if (!m_pCamera->observer().takeLast(&image)) {
        CConsole::error(QStringLiteral("no frame arrived, so %1 was not written").arg(m_options.strSavePath));
        return false;
    }
    QString error;
    if (!CFrameWriter::write(image, m_options.strSavePath, &error)) {
        CConsole::error(error);
        return false;
    }
    CConsole::line(QStringLiteral("saved frame %1 to %2 (%3x%4, %5 bits per pixel)")
                       .arg(image.nFrameNumber)
                       .arg(m_options.strSavePath)
                       .arg(image.nWidth)
                       .arg(image.nHeight)
                       .arg(image.nBitsPerPixel));
    return true;
}
