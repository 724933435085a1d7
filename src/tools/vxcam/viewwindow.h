// CViewWindow: the live view of one running camera: the frame scaled to fit, a status line, Snap and Save.
#pragma once

#include "frameimage.h"
#include "hostcamera.h"
#include "streamcounters.h"
#include "viewstatus.h"

#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

class CFrameView;
class QLabel;
class QPushButton;

// GUI thread only. The grabber library's thread never waits for it: the observer copies each
// frame as it comes, and the window looks at the screen's pace for the latest one, takes it
// (sharing the copy under the observer's lock, never painting under it) and repaints. Frames
// that come faster than the screen are counted and not shown. Each look also watches for
// Ctrl-C, which closes the window, and for a lost device, which stops the camera.
class CViewWindow : public QWidget {
public:
    CViewWindow(CHostCamera& camera, const QString& modulePath, int32_t nMode, uint32_t nFrameLimit,
                const QString& saveDir);

    void snap(); // Snap and the space key; mode 1 only
    void save(); // Save and Ctrl+S: the frame on screen as PNG

    CFrameStats stats() const { return m_camera.observer().stats(); }
    qint64 framesShown() const { return m_nShown; }
    uint32_t shownFrameNumber() const { return m_frameShown.nFrameNumber; }
    bool hasFrame() const { return !m_frameShown.isEmpty(); }
    // In window coordinates.
    QRect imageRect() const;
    QString statusText(); // refreshed now
    QPushButton* snapButton() const { return m_pSnap; }
    QPushButton* saveButton() const { return m_pSave; }
    QString lastSavedPath() const { return m_strLastSaved; }

protected:
    void closeEvent(QCloseEvent* pEvent) override;

private:
    static constexpr qint64 StatusEveryNs = 250000000;

    void buildLayout(int32_t nMode);
    void look();
    void takeLatestFrame();
    void refreshStatus(qint64 nNowNs);
    void setNote(const QString& note);

    CHostCamera& m_camera;
    const CStreamCounters m_counters;
    const int32_t m_nMode;
    const QString m_strSaveDir;
    CViewStatus m_status;
    CFrameView* m_pView = nullptr;
    QLabel* m_pStatus = nullptr;
    QPushButton* m_pSnap = nullptr;
    QPushButton* m_pSave = nullptr;
    QTimer m_timer;
    CFrameImage m_frameShown; // the frame on screen, as the camera sent it
    qint64 m_nFramesSeen = 0;
    qint64 m_nShown = 0;
    qint64 m_nSnaps = 0;
    qint64 m_nLastStatusNs = 0;
    bool m_bLost = false;
    QString m_strLastSaved;
};
