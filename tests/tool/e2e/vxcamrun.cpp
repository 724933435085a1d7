// SPDX-License-Identifier: LGPL-2.1-or-later
// CVxcamRun: QProcess without an event loop, read in small waits.
#include "vxcamrun.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <csignal>

CVxcamRun::CVxcamRun(const QStringList& arguments, const QStringList& environment, const QStringList& launcher)
{
    if (launcher.isEmpty()) {
        m_process.setProgram(QStringLiteral(VXCAM_PATH));
        m_process.setArguments(arguments);
    } else {
        m_process.setProgram(launcher.first());
        // With launcher {"a", "b"} and arguments {"c"}, this runs a with the arguments b,
        // VXCAM_PATH, c.
        m_process.setArguments(launcher.mid(1) + QStringList{QStringLiteral(VXCAM_PATH)} + arguments);
    }
    // The added settings come last, so they replace inherited ones of the same name.
    m_process.setEnvironment(QProcess::systemEnvironment() + environment);
    m_process.start();
    m_process.waitForStarted();
}

CVxcamRun::~CVxcamRun()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished();
}

bool CVxcamRun::waitForStdout(const QRegularExpression& pattern, int nTimeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!m_strOut.contains(pattern)) {
        // isDone() collects once more before it gives up, so output written just before the exit
        // or the timeout still gets matched.
        if (isDone(timer, nTimeoutMs))
            return m_strOut.contains(pattern);
        m_process.waitForReadyRead(100);
        collect();
    }
    return true;
}

int CVxcamRun::waitForStderr(const QRegularExpression& pattern, int nFrom, int nTimeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        const int nAt = m_strErr.indexOf(pattern, nFrom);
        if (nAt >= 0)
            return nAt;
        if (isDone(timer, nTimeoutMs))
            return m_strErr.indexOf(pattern, nFrom);
        // This wakes early for stdout only, the default read channel; stderr is buffered
        // meanwhile, so the 100 ms slice bounds how late a line there is noticed.
        m_process.waitForReadyRead(100);
        collect();
    }
}

bool CVxcamRun::isDone(const QElapsedTimer& timer, int nTimeoutMs)
{
    if (m_process.state() != QProcess::NotRunning && timer.elapsed() <= nTimeoutMs)
        return false;
    collect();
    return true;
}

bool CVxcamRun::waitForExit(int nTimeoutMs)
{
    // waitForFinished() returns false for a process that has already ended, hence the state check
    // first.
    const bool bExited = m_process.state() == QProcess::NotRunning || m_process.waitForFinished(nTimeoutMs);
    collect();
    return bExited;
}

void CVxcamRun::interrupt()
{
    ::kill(static_cast<pid_t>(m_process.processId()), SIGINT);
}

int CVxcamRun::exitCode() const
{
    // A run still going also gives -1, so call waitForExit() first.
    if (m_process.state() != QProcess::NotRunning || m_process.exitStatus() != QProcess::NormalExit)
        return -1;
    return m_process.exitCode();
}

QJsonObject CVxcamRun::document() const
{
    QJsonParseError error;
    // Parses all of stdout so far: half a document or a stray extra line is a parse error, and a
    // top-level array also gives an empty object.
    const QJsonDocument document = QJsonDocument::fromJson(m_strOut.toUtf8(), &error);
    return error.error == QJsonParseError::NoError ? document.object() : QJsonObject();
}

QJsonObject CVxcamRun::camera(int nIndex) const
{
    // A missing key or an index past the end falls through to an empty object.
    return document().value(QStringLiteral("cameras")).toArray().at(nIndex).toObject();
}

std::string CVxcamRun::transcript() const
{
    // One arg() call with all three strings, so a "%2" inside the output is not taken for a
    // placeholder.
    return QStringLiteral("vxcam %1\n--- stdout\n%2--- stderr\n%3")
        .arg(m_process.arguments().join(QLatin1Char(' ')), m_strOut, m_strErr)
        .toStdString();
}

void CVxcamRun::collect()
{
    // Text is only ever appended, which keeps positions returned by waitForStderr() valid.
    m_strOut += QString::fromLocal8Bit(m_process.readAllStandardOutput());
    m_strErr += QString::fromLocal8Bit(m_process.readAllStandardError());
}
