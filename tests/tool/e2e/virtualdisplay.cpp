// SPDX-License-Identifier: LGPL-2.1-or-later
// CVirtualDisplay: Xvfb on a free display number, telling on its stdout when it is ready.
#include "virtualdisplay.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

CVirtualDisplay::~CVirtualDisplay()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(StartTimeoutMs))
        m_process.kill();
    m_process.waitForFinished();
}

// A display number of its own for each try: Xvfb left to pick one compiles its keymap
// under a shared name, which races between test processes started at once. A number that
// another server holds ends that Xvfb at once, and the next one is tried.
bool CVirtualDisplay::start(QString* pError)
{
    const int nFirst = FirstDisplay + static_cast<int>(QCoreApplication::applicationPid() % DisplaySpread);
    for (int nTry = 0; nTry < Tries; ++nTry) {
        if (startOn(nFirst + nTry, pError))
            return true;
    }
    return false;
}

// Xvfb writes the number once it takes connections.
bool CVirtualDisplay::startOn(int nDisplay, QString* pError)
{
    m_process.setProgram(QStringLiteral("Xvfb"));
    m_process.setArguments({QStringLiteral(":%1").arg(nDisplay), QStringLiteral("-displayfd"), QStringLiteral("1"),
                            QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                            QStringLiteral("0"), QStringLiteral("1280x1024x24")});
    m_process.start();
    if (!m_process.waitForStarted(StartTimeoutMs)) {
        *pError = QStringLiteral("Xvfb did not start (%1); it comes with Debian's xvfb").arg(m_process.errorString());
        return false;
    }
    QByteArray baOut;
    QElapsedTimer timer;
    timer.start();
    while (!baOut.contains('\n') && m_process.state() == QProcess::Running && timer.elapsed() < StartTimeoutMs) {
        m_process.waitForReadyRead(100);
        baOut += m_process.readAllStandardOutput();
    }
    bool bOk = false;
    const int nNamed = baOut.trimmed().toInt(&bOk);
    if (!bOk || nNamed != nDisplay) {
        *pError = QStringLiteral("Xvfb took no display :%1: %2")
                      .arg(nDisplay)
                      .arg(QString::fromLocal8Bit(m_process.readAllStandardError()));
        m_process.kill();
        m_process.waitForFinished();
        return false;
    }
    m_strName = QStringLiteral(":%1").arg(nDisplay);
    return true;
}

// The test's display has no session bus, and says so: Qt left to look for one has libdbus
// try to start one, which leaks its buffer (a leak report under AddressSanitizer). The
// window draws without OpenGL: Qt's GLX integration loads Mesa's driver and unloads it at
// exit, and what the driver still held then is reported as a leak (Mesa 22.3.6 of Debian 12).
QStringList CVirtualDisplay::viewEnvironment(const QString& noBusPath) const
{
    return {QStringLiteral("DISPLAY=") + m_strName, QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=") + noBusPath,
            QStringLiteral("QT_XCB_GL_INTEGRATION=none")};
}
