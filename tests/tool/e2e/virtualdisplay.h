// SPDX-License-Identifier: LGPL-2.1-or-later
// CVirtualDisplay: an X server of the tests' own (Xvfb), on a display number it picks itself.
#pragma once

#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>

// Started in the tests' network namespace, so the vxcam runs that the tests start reach it
// and no other display is touched. Stopped when it goes.
class CVirtualDisplay {
public:
    static constexpr int StartTimeoutMs = 30000;

    CVirtualDisplay() = default;
    ~CVirtualDisplay();
    CVirtualDisplay(const CVirtualDisplay&) = delete;
    CVirtualDisplay& operator=(const CVirtualDisplay&) = delete;

    // False with the reason when Xvfb is missing or names no display.
    bool start(QString* pError);
    // ":N", for DISPLAY.
    QString name() const { return m_strName; }
    // What a vxcam view on this display runs with; noBusPath names no session bus.
    QStringList viewEnvironment(const QString& noBusPath) const;

private:
    static constexpr int FirstDisplay = 200;
    static constexpr int DisplaySpread = 700;
    static constexpr int Tries = 20;

    bool startOn(int nDisplay, QString* pError);

    QProcess m_process;
    QString m_strName;
};
