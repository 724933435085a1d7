// SPDX-License-Identifier: LGPL-2.1-or-later
// CViewWindow: the live view of one running camera: the frame scaled to fit, Snap, Save, exposure and gain, the status bar.
#pragma once

#include "frameimage.h"
#include "hostcamera.h"
#include "libraryextras.h"
#include "viewpanel.h"
#include "viewreconnect.h"
#include "viewstatus.h"

#include <QtCore/QTimer>

#include <functional>

// GUI thread only. The grabber library's thread never waits for it: the observer copies each
// frame as it comes, and the window looks at the screen's pace for the latest one, takes it
// (sharing the copy under the observer's lock, never painting under it) and repaints. Frames
// that come faster than the screen are counted and not shown. Each look also watches for
// Ctrl-C, which closes the window, and for a lost device, which it stops and closes as
// grab --reconnect does: the picture stays marked and the camera's controls off while the
// device is away (CViewReconnect waits for it on a thread of its own), and until the first
// frame after it is back, opened with the same record and started in the same mode.
// Exposure and gain go to the module as a host changes them, through IUpdateParam, once
// checked against the camera's ranges as grab checks them; the boxes show the values the
// camera has, read back twice a second.
class CViewWindow : public CViewPanel {
public:
    struct Setup {
        QString strModulePath;
        int32_t nMode = 0;
        uint32_t nFrameLimit = 0;
        QString strSaveDir;
        emVxImageFormat nImageFormat = VxImageFormat_GRAY8; // asked for; the first frame is checked against it
        int32_t nExposure = 0;
        int32_t nGain = 0;
        // The device is open again after a loss, before its restart: writes what --set wrote
        // again; false (with the reason) leaves it unstarted.
        std::function<bool(QString*)> reopened;
    };

    CViewWindow(CCameraModule& module, CHostCamera& camera, const Setup& setup);

    void snap(); // Snap and the space key; mode 1 only
    void save(); // Save and Ctrl+S: the frame on screen as PNG

    // Of every run since the window showed; runStats() of the one since the latest start.
    CFrameStats stats() const;
    CFrameStats runStats() const { return m_camera.observer().stats(); }
    // How often the device came back and its frames came again.
    int returns() const { return m_nReturns; }
    bool isAway() const { return m_presence != Presence::Live; }
    // A device that came back and did not start.
    bool hasFailed() const { return m_presence == Presence::Failed; }
    qint64 framesShown() const { return m_nShown; }
    uint32_t shownFrameNumber() const { return m_frameShown.nFrameNumber; }
    bool hasFrame() const { return !m_frameShown.isEmpty(); }
    // In window coordinates.
    QRect imageRect() const;
    QString statusText(); // refreshed now
    QString lastSavedPath() const { return m_strLastSaved; }

protected:
    void closeEvent(QCloseEvent* pEvent) override;
    void onSnap() override { snap(); }
    void onSave() override { save(); }
    bool onExposure(int32_t nUs) override;
    bool onGain(int32_t nValue) override;

private:
    // The device as the window knows it: streaming; lost and waited for (closed); open and
    // started again, its first frame not yet shown; back but not started.
    enum class Presence { Live, Away, Returning, Failed };

    static constexpr qint64 StatusEveryNs = 250000000;
    static constexpr qint64 ReadBackEveryNs = 500000000;

    void checkRanges(const Setup& setup);
    void look();
    void takeLatestFrame();
    void checkDepth();
    void refreshStatus(qint64 nNowNs);
    void readBack(qint64 nNowNs);
    void followPresence();
    void markLost();
    void restart();
    void showFramesAgain();
    void setNote(const QString& note);
    void warn(const QString& text);

    CHostCamera& m_camera;
    const CLibraryExtras m_extras;
    const int32_t m_nMode;
    const uint32_t m_nFrameLimit;
    const QString m_strSaveDir;
    const emVxImageFormat m_nImageFormat;
    CViewStatus m_status;
    QTimer m_timer;
    CFrameImage m_frameShown; // the frame on screen, as the camera sent it
    qint64 m_nFramesSeen = 0;
    qint64 m_nShown = 0;
    qint64 m_nSnaps = 0;
    qint64 m_nLastStatusNs = 0;
    qint64 m_nLastReadBackNs = 0;
    CPropertyRanges::Ranges m_ranges; // the camera's, as the library tells them
    const std::function<bool(QString*)> m_reopened;
    CViewReconnect m_reconnect;
    Presence m_presence = Presence::Live;
    CFrameStats m_statsBefore; // of the runs before the latest start
    CStreamCounters::Counters m_countersBefore {}; // the library's, of the opens before the latest
    qint64 m_nLossNs = 0;
    int m_nReturns = 0;
    bool m_bDepthChecked = false;
    QString m_strLastSaved;
};
