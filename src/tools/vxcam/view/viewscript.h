// SPDX-License-Identifier: LGPL-2.1-or-later
// CViewScript: steps taken in the view as a person would take them: type a setting, click Snap, click Save, take the window's picture (also while the device is lost), close.
#pragma once

#include <QtCore/QString>
#include <QtCore/QTimer>

class CViewWindow;
class QAbstractButton;
class QSpinBox;

// GUI thread. Clicks go to the real buttons as mouse presses and releases at their centre,
// and typed values to the real boxes as keys, so a hidden or disabled control does not answer. Each snap waits for the frame of the one
// before, and every step prints the status line, so that a run can be read afterwards. With
// a lost screenshot it also tells the first frame on screen, the loss (with its picture) and
// the frames after the device's return, each with the camera controls' state.
class CViewScript {
public:
    struct Steps {
        qint64 nSnapClicks = 0;
        QString strScreenshotPath; // empty: no picture, and the window stays
        qint64 nScreenshotFrames = 0;
        bool bClickSave = false;
        qint64 nTypedExposure = -1; // -1: none; 0: tick "auto"
        qint64 nTypedGain = -1;
        // The window's picture once a lost device is marked; the last picture then waits for
        // the device to come back and bring nScreenshotFrames frames. Empty: none.
        QString strLostScreenshotPath;
    };

    CViewScript(CViewWindow& window, const Steps& steps);
    bool failed() const { return m_bFailed; }

private:
    static constexpr int TickMs = 10;

    void tick();
    bool typeSettings();
    bool clickSnaps();
    bool isLatestShown() const;
    void followLoss();
    bool isScreenshotDue() const;
    void takeScreenshot();
    bool writePicture(const QString& path, QSize* pSize);
    QString controlsText() const;
    void fail(const QString& reason);
    static bool type(QSpinBox& box, QAbstractButton& automatic, qint64 nValue);

    CViewWindow& m_window;
    const Steps m_steps;
    QTimer m_timer;
    bool m_bTyped = false;
    qint64 m_nSnapsClicked = 0;
    qint64 m_nSnapsAnswered = 0;
    qint64 m_nClickNs = 0;
    bool m_bFirstFrameTold = false;
    bool m_bLostTaken = false;
    bool m_bReturnTold = false;
    bool m_bFailed = false;
};
