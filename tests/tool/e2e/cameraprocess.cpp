// SPDX-License-Identifier: LGPL-2.1-or-later
// CCameraProcess: the vxcam_e2e_camera child, started and killed.
#include "cameraprocess.h"

namespace {

// Generous for a loaded machine; the camera is normally up within milliseconds.
constexpr int ReadyTimeoutMs = 30000;

} // namespace

CCameraProcess::CCameraProcess(const QString& address, const QString& serial)
    : m_strAddress(address)
    , m_strSerial(serial)
{
    m_process.setProgram(QStringLiteral(E2E_CAMERA_PATH));
    m_process.setArguments({address, serial});
    // Merged so that an error the child prints to stderr ends up in the output that why() quotes.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

CCameraProcess::~CCameraProcess()
{
    kill();
}

bool CCameraProcess::start()
{
    m_process.start();
    QByteArray baOutput;
    // Output may arrive in pieces, so it is gathered up to the first newline. The wait also ends
    // when the child exits; the timeout applies to each wait, not to the whole start.
    while (!baOutput.contains('\n') && m_process.waitForReadyRead(ReadyTimeoutMs))
        baOutput += m_process.readAll();
    if (baOutput.startsWith("ready\n"))
        return true;
    m_strWhy = QStringLiteral("the camera process did not get ready: '%1'").arg(QString::fromLocal8Bit(baOutput));
    kill();
    return false;
}

void CCameraProcess::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    // Waits for the child to be gone, so that a following start() finds the process not running.
    m_process.waitForFinished();
}
