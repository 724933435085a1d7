// SPDX-License-Identifier: LGPL-2.1-or-later
// CPickerScript: the picker's steps taken as a person takes them: its picture written, a row clicked, then Show.
#pragma once

#include <QtCore/QString>
#include <QtCore/QTimer>

class CDevicePicker;

// GUI thread. Once the picker is on screen it writes its own rendering (and says so), then,
// with a row asked for, clicks that row and Show as mouse clicks. A row past the list ends
// the picker as cancelled, and the script as failed.
class CPickerScript {
public:
    // nRow from 1; 0 picks nothing.
    CPickerScript(CDevicePicker& picker, qint64 nRow, const QString& screenshotPath);
    bool failed() const { return m_bFailed; }

private:
    static constexpr int TickMs = 10;

    void tick();

    CDevicePicker& m_picker;
    const qint64 m_nRow;
    const QString m_strScreenshotPath;
    QTimer m_timer;
    bool m_bFailed = false;
};
