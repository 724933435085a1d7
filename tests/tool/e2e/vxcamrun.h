// SPDX-License-Identifier: LGPL-2.1-or-later
// CVxcamRun: the built vxcam run as a subprocess, as a user runs it, with its output and exit code.
#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QString>
#include <QtCore/QStringList>

// Waits are generous, since CI machines are small and shared; a run still going at the end
// of a test is killed.
class CVxcamRun {
public:
    static constexpr int DefaultTimeoutMs = 120000;

    // The environment is the test's, with these NAME=value settings added. A launcher (a
    // program and its arguments) runs vxcam as its last arguments, for a mount namespace.
    explicit CVxcamRun(const QStringList& arguments, const QStringList& environment = {},
                       const QStringList& launcher = {});
    ~CVxcamRun();
    CVxcamRun(const CVxcamRun&) = delete;
    CVxcamRun& operator=(const CVxcamRun&) = delete;

    bool waitForStdout(const QRegularExpression& pattern, int nTimeoutMs = DefaultTimeoutMs);
    // The pattern on stderr at or after nFrom (a position in err()), where --json sends the
    // progress and the other lines; its position, or -1.
    int waitForStderr(const QRegularExpression& pattern, int nFrom = 0, int nTimeoutMs = DefaultTimeoutMs);
    bool waitForExit(int nTimeoutMs = DefaultTimeoutMs);
    void interrupt(); // Ctrl-C

    // A run that ended by a signal (a crash, a sanitizer abort) has no exit code: -1.
    int exitCode() const;
    const QString& out() const { return m_strOut; }
    const QString& err() const { return m_strErr; }
    // With --json: stdout as one JSON object; empty when it is anything else.
    QJsonObject document() const;
    // The document's "cameras"[nIndex].
    QJsonObject camera(int nIndex = 0) const;
    // The whole conversation, for the failure message of a test.
    std::string transcript() const;

private:
    void collect();
    bool isDone(const QElapsedTimer& timer, int nTimeoutMs);

    QProcess m_process;
    QString m_strOut;
    QString m_strErr;
};
