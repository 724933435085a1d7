// SPDX-License-Identifier: LGPL-2.1-or-later
// CViewPanel: the layout, the settings boxes and the keys of the view's window.
#include "viewpanel.h"

#include "elidedlabel.h"
#include "frameview.h"
#include "icameraobject.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QShortcut>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// Shown in a box whose setting starts automatic, until a person picks a value.
constexpr int32_t StartExposureUs = 10000;
constexpr int32_t StartGain = 1;

void describeRange(QSpinBox* pBox, const CPropertyRanges::Range& range)
{
    pBox->setToolTip(range.bKnown ? QObject::tr("the camera takes %1 to %2").arg(range.nMin).arg(range.nMax)
                                  : QObject::tr("the camera tells no range"));
}

} // namespace

CViewPanel::CViewPanel(int32_t nMode, QWidget* pParent)
    : QMainWindow(pParent)
{
    m_pView = new CFrameView(this);
    if (nMode == TriggerMode_Software)
        m_pView->setPlaceholder(tr("press Snap or Space for a frame"));
    setCentralWidget(m_pView);
    m_pStatus = new CElidedLabel(this);
    statusBar()->setSizeGripEnabled(false);
    statusBar()->addWidget(m_pStatus, 1);
    // The order is fixed: addSetting connects to m_pView, which must exist by now, and
    // buildShortcuts uses the buttons and checks made here.
    buildControls(nMode);
    buildShortcuts(nMode);
    setTitle(QString(), QString());
}

void CViewPanel::buildControls(int32_t nMode)
{
    m_pControls = new QToolBar(tr("Controls"), this);
    m_pControls->setMovable(false);
    m_pControls->setFloatable(false);
    m_pControls->toggleViewAction()->setVisible(false);
    addToolBar(Qt::TopToolBarArea, m_pControls);

    m_pSnap = new QToolButton(this);
    m_pSnap->setText(tr("Snap"));
    m_pSave = new QToolButton(this);
    m_pSave->setText(tr("Save"));
    m_pSnap->setToolTip(tr("Fire a software trigger (Space)"));
    m_pSave->setToolTip(tr("Write the frame on screen as PNG (Ctrl+S)"));
    connect(m_pSnap, &QToolButton::clicked, this, [this] { onSnap(); });
    connect(m_pSave, &QToolButton::clicked, this, [this] { onSave(); });
    if (nMode == TriggerMode_Software)
        m_pControls->addWidget(m_pSnap);
    else
        m_pSnap->hide();
    m_pControls->addWidget(m_pSave);

    m_exposure.pBox = new QSpinBox(this);
    m_exposure.pBox->setSuffix(tr(" \u00b5s"));
    m_exposure.pAuto = new QCheckBox(tr("auto"), this);
    addSetting(tr("Exposure"), m_exposure, &CViewPanel::onExposure);
    m_gain.pBox = new QSpinBox(this);
    m_gain.pAuto = new QCheckBox(tr("auto"), this);
    addSetting(tr("Gain"), m_gain, &CViewPanel::onGain);
    setRanges(CPropertyRanges::Ranges());
    showSettings(0, 0);
}

void CViewPanel::addSetting(const QString& label, Setting& setting, bool (CViewPanel::*hook)(int32_t))
{
    m_pControls->addSeparator();
    auto* pLabel = new QLabel(label, this);
    pLabel->setContentsMargins(4, 0, 4, 0);
    pLabel->setBuddy(setting.pBox);
    m_pControls->addWidget(pLabel);
    // Any value from 1 goes in as typed, so one the camera cannot take is refused by name
    // rather than clamped by the box; 0 is the automatic control's.
    setting.pBox->setRange(1, std::numeric_limits<int>::max());
    // A value goes to the camera once typed in (Enter or leaving the box), not digit by digit.
    setting.pBox->setKeyboardTracking(false);
    setting.pBox->setAccelerated(true);
    // Once the value is in, the keys go back to the picture, so Space snaps again.
    connect(setting.pBox, &QSpinBox::editingFinished, m_pView, [this] { m_pView->setFocus(); });
    m_pControls->addWidget(setting.pBox);
    setting.pAuto->setToolTip(tr("Hand %1 to the camera's automatic control").arg(label.toLower()));
    m_pControls->addWidget(setting.pAuto);
    Setting* pSetting = &setting;
    if (auto* pEdit = setting.pBox->findChild<QLineEdit*>())
        connect(pEdit, &QLineEdit::textEdited, this, [pSetting] { pSetting->bEdited = true; });
    // A new value comes with valueChanged, before editingFinished; the value the box already
    // showed comes with editingFinished alone.
    connect(setting.pBox, QOverload<int>::of(&QSpinBox::valueChanged), this, [this, pSetting, hook] { typed(*pSetting, hook); });
    connect(setting.pBox, &QSpinBox::editingFinished, this, [this, pSetting, hook] {
        if (pSetting->bEdited)
            typed(*pSetting, hook);
    });
    connect(setting.pAuto, &QCheckBox::toggled, this, [this, pSetting, hook] { ticked(*pSetting, hook); });
}

void CViewPanel::typed(Setting& setting, bool (CViewPanel::*hook)(int32_t))
{
    setting.bEdited = false;
    const int32_t nValue = setting.pBox->value();
    if ((this->*hook)(nValue)) {
        showSetting(setting, nValue, false);
        return;
    }
    showSetting(setting, setting.nShown, setting.pAuto->isChecked());
}

void CViewPanel::ticked(Setting& setting, bool (CViewPanel::*hook)(int32_t))
{
    const bool bAuto = setting.pAuto->isChecked();
    if (!(this->*hook)(bAuto ? 0 : setting.pBox->value()))
        showSetting(setting, setting.nShown, !bAuto);
}

void CViewPanel::showSetting(Setting& setting, int32_t nValue, bool bAuto)
{
    const QSignalBlocker boxBlocker(setting.pBox);
    const QSignalBlocker autoBlocker(setting.pAuto);
    setting.pAuto->setChecked(bAuto);
    setting.pBox->setValue(nValue);
    setting.nShown = setting.pBox->value();
}

// The keys go to the shortcuts, never to a focused button; the picture holds the focus.
void CViewPanel::buildShortcuts(int32_t nMode)
{
    for (QWidget* pWidget : {static_cast<QWidget*>(m_pSnap), static_cast<QWidget*>(m_pSave),
                             static_cast<QWidget*>(m_exposure.pAuto), static_cast<QWidget*>(m_gain.pAuto)})
        pWidget->setFocusPolicy(Qt::NoFocus);
    m_pView->setFocusPolicy(Qt::StrongFocus);
    m_pView->setFocus();
    if (nMode == TriggerMode_Software)
        connect(new QShortcut(QKeySequence(Qt::Key_Space), this), &QShortcut::activated, this, [this] { onSnap(); });
    connect(new QShortcut(QKeySequence::Save, this), &QShortcut::activated, this, [this] { onSave(); });
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL + Qt::Key_Q)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, [this] { close(); });
}

void CViewPanel::setTitle(const QString& deviceName, const QString& modeText)
{
    // The two-string arg fills both places in one pass, so a "%2" inside a device name is left as
    // it is.
    setWindowTitle(deviceName.isEmpty() ? tr("vxcam view")
                                        : tr("%1 \u2014 %2 \u2014 vxcam view").arg(deviceName, modeText));
}

void CViewPanel::setStatusText(const QString& text)
{
    m_pStatus->setText(text);
}

QString CViewPanel::statusText() const
{
    return m_pStatus->text();
}

void CViewPanel::setRanges(const CPropertyRanges::Ranges& ranges)
{
    describeRange(m_exposure.pBox, ranges.exposure);
    describeRange(m_gain.pBox, ranges.gain);
}

void CViewPanel::showSettings(int32_t nExposureUs, int32_t nGain)
{
    showSetting(m_exposure, nExposureUs == 0 ? StartExposureUs : nExposureUs, nExposureUs == 0);
    showSetting(m_gain, nGain == 0 ? StartGain : nGain, nGain == 0);
}

void CViewPanel::showValues(int32_t nExposureUs, int32_t nGain)
{
    for (auto [pSetting, nValue] : {std::pair<Setting*, int32_t>{&m_exposure, nExposureUs}, {&m_gain, nGain}}) {
        if (nValue >= 1 && !pSetting->pBox->hasFocus() && !pSetting->bEdited)
            showSetting(*pSetting, nValue, pSetting->pAuto->isChecked());
    }
}

void CViewPanel::showLost(const QString& mark)
{
    m_pView->setMark(mark);
    enableCameraControls(false);
}

void CViewPanel::showLive()
{
    m_pView->setMark(QString());
    enableCameraControls(true);
}

void CViewPanel::enableCameraControls(bool bEnabled)
{
    for (QWidget* pControl : std::initializer_list<QWidget*>{m_pSnap, m_exposure.pBox, m_exposure.pAuto, m_gain.pBox, m_gain.pAuto})
        pControl->setEnabled(bEnabled);
}
