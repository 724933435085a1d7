// CViewWindow: the live view of one running camera: the frame scaled to fit, Snap, Save, exposure and gain, the status bar.
#pragma once

#include "frameimage.h"
#include "hostcamera.h"
#include "libraryextras.h"
#include "viewpanel.h"
#include "viewstatus.h"

#include <QtCore/QTimer>

// GUI thread only. The grabber library's thread never waits for it: the observer copies each
// frame as it comes, and the window looks at the screen's pace for the latest one, takes it
// (sharing the copy under the observer's lock, never painting under it) and repaints. Frames
// that come faster than the screen are counted and not shown. Each look also watches for
// Ctrl-C, which closes the window, and for a lost device, which stops the camera and marks
// the picture. Exposure and gain go to the module as a host changes them, through
// IUpdateParam, once checked against the camera's ranges as grab checks them; the boxes show
// the values the camera has, read back twice a second.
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
    };

    CViewWindow(CHostCamera& camera, const Setup& setup);

    void snap(); // Snap and the space key; mode 1 only
    void save(); // Save and Ctrl+S: the frame on screen as PNG

    CFrameStats stats() const { return m_camera.observer().stats(); }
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
    static constexpr qint64 StatusEveryNs = 250000000;
    static constexpr qint64 ReadBackEveryNs = 500000000;

    void checkRanges(const Setup& setup);
    void look();
    void takeLatestFrame();
    void checkDepth();
    void refreshStatus(qint64 nNowNs);
    void readBack(qint64 nNowNs);
    void markLost();
    void setNote(const QString& note);
    void warn(const QString& text);

    CHostCamera& m_camera;
    const CLibraryExtras m_extras;
    const int32_t m_nMode;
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
    bool m_bLost = false;
    bool m_bDepthChecked = false;
    QString m_strLastSaved;
};
