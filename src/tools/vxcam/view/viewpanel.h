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
    // The boxes' bounds; 0 stays the automatic control, so a box never goes below 1.
    void setRanges(const CPropertyRanges::Ranges& ranges);
    // What the camera was opened with (0: automatic); calls no hook.
    void showSettings(int32_t nExposureUs, int32_t nGain);

    CFrameView* frameView() const { return m_pView; }
    CElidedLabel* statusLine() const { return m_pStatus; }
    QToolButton* snapButton() const { return m_pSnap; }
    QToolButton* saveButton() const { return m_pSave; }
    QSpinBox* exposureBox() const { return m_pExposure; }
    QCheckBox* exposureAuto() const { return m_pExposureAuto; }
    QSpinBox* gainBox() const { return m_pGain; }
    QCheckBox* gainAuto() const { return m_pGainAuto; }

protected:
    virtual void onSnap() {}
    virtual void onSave() {}
    virtual void onExposure(int32_t /*nUs*/) {} // 0: the camera's automatic control
    virtual void onGain(int32_t /*nValue*/) {}  // 0: the camera's automatic control

private:
    void buildControls(int32_t nMode);
    void buildShortcuts(int32_t nMode);
    // A box and its "auto" check, which hand over 0 while checked and the box's value
    // otherwise; a value typed into the box unticks "auto".
    void addSetting(const QString& label, QSpinBox* pBox, QCheckBox* pAuto);
    static int32_t chosen(const QSpinBox* pBox, const QCheckBox* pAuto);

    CFrameView* m_pView = nullptr;
    CElidedLabel* m_pStatus = nullptr;
    QToolButton* m_pSnap = nullptr;
    QToolButton* m_pSave = nullptr;
    QSpinBox* m_pExposure = nullptr;
    QCheckBox* m_pExposureAuto = nullptr;
    QSpinBox* m_pGain = nullptr;
    QCheckBox* m_pGainAuto = nullptr;
    QToolBar* m_pControls = nullptr;
};
