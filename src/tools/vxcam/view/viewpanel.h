// SPDX-License-Identifier: LGPL-2.1-or-later
// CViewPanel: the view's window as a person sees it: the picture, the controls, a one-line status bar, the title.
#pragma once

#include "propertyranges.h"

#include <QtWidgets/QMainWindow>

#include <cstdint>

class CElidedLabel;
class CFrameView;
class QCheckBox;
class QSpinBox;
class QToolBar;
class QToolButton;

// GUI thread only. Knows no camera: what a person asks for goes to the hooks, which the
// live window fills in. The picture takes all the room the controls and the status bar
// leave, and neither of them changes height with what it shows, so the picture keeps its
// place while the status text grows. Esc and Ctrl+Q close the window.
class CViewPanel : public QMainWindow {
public:
    // Used where the library tells no range.
    static constexpr int32_t FallbackExposureMaxUs = 10000000;
    static constexpr int32_t FallbackGainMax = 1000;

    explicit CViewPanel(int32_t nMode, QWidget* pParent = nullptr);

    void setTitle(const QString& deviceName, const QString& modeText);
    void setStatusText(const QString& text);
    QString statusText() const;
    // The camera's ranges, in the boxes' tooltips. A box takes any value from 1 (0 stays the
    // automatic control) and hands it to its hook, which refuses what the camera cannot take.
    void setRanges(const CPropertyRanges::Ranges& ranges);
    // What the camera was opened with (0: automatic); calls no hook.
    void showSettings(int32_t nExposureUs, int32_t nGain);
    // The camera's values as read back (automatic or not); a box being typed into keeps its
    // text; calls no hook. A value below 1 leaves its box as it is.
    void showValues(int32_t nExposureUs, int32_t nGain);
    // A lost device: the picture marked, the camera's controls off.
    void showLost(const QString& mark);
    // The device streams again: the mark gone, the controls on.
    void showLive();

    CFrameView* frameView() const { return m_pView; }
    CElidedLabel* statusLine() const { return m_pStatus; }
    QToolButton* snapButton() const { return m_pSnap; }
    QToolButton* saveButton() const { return m_pSave; }
    QSpinBox* exposureBox() const { return m_exposure.pBox; }
    QCheckBox* exposureAuto() const { return m_exposure.pAuto; }
    QSpinBox* gainBox() const { return m_gain.pBox; }
    QCheckBox* gainAuto() const { return m_gain.pAuto; }

protected:
    virtual void onSnap() {}
    virtual void onSave() {}
    // 0: the camera's automatic control. False when the value is refused: the box goes back
    // to the value it showed, "auto" as it was.
    virtual bool onExposure(int32_t /*nUs*/) { return true; }
    virtual bool onGain(int32_t /*nValue*/) { return true; }

private:
    // A box and its "auto" check: ticked hands over 0, unticked the box's value; a value
    // typed in (Enter, even the value the box shows) is handed over and, once taken, unticks
    // "auto".
    struct Setting {
        QSpinBox* pBox = nullptr;
        QCheckBox* pAuto = nullptr;
        int32_t nShown = 1;   // what the box showed before the value typed in
        bool bEdited = false; // typed into since the last value went over
    };

    void buildControls(int32_t nMode);
    void enableCameraControls(bool bEnabled);
    void buildShortcuts(int32_t nMode);
    void addSetting(const QString& label, Setting& setting, bool (CViewPanel::*hook)(int32_t));
    void typed(Setting& setting, bool (CViewPanel::*hook)(int32_t));
    void ticked(Setting& setting, bool (CViewPanel::*hook)(int32_t));
    static void showSetting(Setting& setting, int32_t nValue, bool bAuto);

    CFrameView* m_pView = nullptr;
    CElidedLabel* m_pStatus = nullptr;
    QToolButton* m_pSnap = nullptr;
    QToolButton* m_pSave = nullptr;
    Setting m_exposure;
    Setting m_gain;
    QToolBar* m_pControls = nullptr;
};
