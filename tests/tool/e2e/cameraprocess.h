// SPDX-License-Identifier: LGPL-2.1-or-later
// CCameraProcess: a simulated camera served by a child process, which the test kills to take the device away.
#pragma once

#include <QtCore/QProcess>
#include <QtCore/QString>

// SIGKILL, as a pulled cable: the camera says no goodbye on the wire. start() may follow a
// kill, and brings the same device back on the same address.
class CCameraProcess {
public:
    CCameraProcess(const QString& address, const QString& serial);
    ~CCameraProcess();
    CCameraProcess(const CCameraProcess&) = delete;
    CCameraProcess& operator=(const CCameraProcess&) = delete;

    // True once the child serves; otherwise what it said is in why().
    bool start();
    void kill();
    QString deviceId() const { return QStringLiteral("Aravis-Fake-") + m_strSerial; }
    QString why() const { return m_strWhy; }

private:
    QString m_strAddress;
    QString m_strSerial;
    QString m_strWhy;
    QProcess m_process;
};
