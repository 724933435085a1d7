// CViewPanel: the layout, the settings boxes and the keys of the view's window.
#include "viewpanel.h"

#include "elidedlabel.h"
#include "frameview.h"
#include "icameraobject.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QShortcut>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

#include <algorithm>

namespace {

// Shown in a box whose setting starts automatic, until a person picks a value.
constexpr int32_t StartExposureUs = 10000;
constexpr int32_t StartGain = 1;

void setBounds(QSpinBox* pBox, const CPropertyRanges::Range& range, int32_t nFallbackMax)
{
    // A new range can move the box's value. Unblocked, that would untick "auto" and call a hook
    // for a value nobody picked.
    const QSignalBlocker blocker(pBox);
    // A camera range of 0 to 500 becomes 1 to 500, as 0 is kept for the automatic control. The
    // maximum is lifted to 1 as well, so a range of 0 to 0 still gives a valid 1 to 1.
    pBox->setRange(range.bKnown ? std::max(1, range.nMin) : 1, range.bKnown ? std::max(1, range.nMax) : nFallbackMax);
    pBox->setToolTip(range.bKnown ? QObject::tr("the camera takes %1 to %2").arg(range.nMin).arg(range.nMax)
                                  : QObject::tr("the camera tells no range"));
}

void showSetting(QSpinBox* pBox, QCheckBox* pAuto, int32_t nValue, int32_t nStart)
{
    // Both are blocked: setValue would otherwise untick the check just set, and either change
    // would call a hook.
    const QSignalBlocker boxBlocker(pBox);
    const QSignalBlocker autoBlocker(pAuto);
    pAuto->setChecked(nValue == 0);
    // An exposure of 0 shows 10000 beside a ticked "auto"; 5000 shows 5000 with "auto" unticked.
    pBox->setValue(nValue == 0 ? nStart : nValue);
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
    // This action is the toolbar's entry in the main window's context menu; hidden, it leaves no
    // way there to put the controls away.
    m_pControls->toggleViewAction()->setVisible(false);
    addToolBar(Qt::TopToolBarArea, m_pControls);

    m_pSnap = new QToolButton(this);
    m_pSnap->setText(tr("Snap"));
    m_pSave = new QToolButton(this);
    m_pSave->setText(tr("Save"));
    m_pSnap->setToolTip(tr("Fire a software trigger (Space)"));
    m_pSave->setToolTip(tr("Write the frame on screen as PNG (Ctrl+S)"));
    // The hook is called through a lambda at click time, so a subclass's override runs.
    connect(m_pSnap, &QToolButton::clicked, this, [this] { onSnap(); });
    connect(m_pSave, &QToolButton::clicked, this, [this] { onSave(); });
    // In the other modes the button still exists but is hidden, so snapButton() is not null and
    // buildShortcuts can treat it like the rest.
    if (nMode == TriggerMode_Software)
        m_pControls->addWidget(m_pSnap);
    else
        m_pSnap->hide();
    m_pControls->addWidget(m_pSave);

    m_pExposure = new QSpinBox(this);
    m_pExposure->setSuffix(tr(" \u00b5s"));
    m_pExposureAuto = new QCheckBox(tr("auto"), this);
    addSetting(tr("Exposure"), m_pExposure, m_pExposureAuto);
    m_pGain = new QSpinBox(this);
    m_pGainAuto = new QCheckBox(tr("auto"), this);
    addSetting(tr("Gain"), m_pGain, m_pGainAuto);
    // Bounds come before values: a new QSpinBox runs from 0 to 99 and would cut the start exposure
    // of 10000 down to 99.
    setRanges(CPropertyRanges::Ranges());
    showSettings(0, 0);
    // Connected after addSetting's own slot on the same signal. Qt calls slots in the order they
    // were connected, so "auto" is already unticked when chosen() looks: typing 5000 while it was
    // ticked hands over 5000, not 0.
    connect(m_pExposure, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this] { onExposure(chosen(m_pExposure, m_pExposureAuto)); });
    // Ticking hands over 0; unticking hands over the value the box has been showing.
    connect(m_pExposureAuto, &QCheckBox::toggled, this, [this] { onExposure(chosen(m_pExposure, m_pExposureAuto)); });
    connect(m_pGain, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] { onGain(chosen(m_pGain, m_pGainAuto)); });
    connect(m_pGainAuto, &QCheckBox::toggled, this, [this] { onGain(chosen(m_pGain, m_pGainAuto)); });
}

void CViewPanel::addSetting(const QString& label, QSpinBox* pBox, QCheckBox* pAuto)
{
    m_pControls->addSeparator();
    auto* pLabel = new QLabel(label, this);
    pLabel->setContentsMargins(4, 0, 4, 0);
    pLabel->setBuddy(pBox);
    m_pControls->addWidget(pLabel);
    // A value goes to the camera once typed in (Enter or leaving the box), not digit by digit.
    pBox->setKeyboardTracking(false);
    pBox->setAccelerated(true);
    // Once the value is in, the keys go back to the picture, so Space snaps again.
    connect(pBox, &QSpinBox::editingFinished, m_pView, [this] { m_pView->setFocus(); });
    m_pControls->addWidget(pBox);
    pAuto->setToolTip(tr("Hand %1 to the camera's automatic control").arg(label.toLower()));
    // A value typed in is a value picked, so it ends the automatic control.
    connect(pBox, QOverload<int>::of(&QSpinBox::valueChanged), pAuto, [pAuto] {
        // Without this, unticking would emit toggled and call the hook a second time for one edit.
        const QSignalBlocker blocker(pAuto);
        pAuto->setChecked(false);
    });
    m_pControls->addWidget(pAuto);
}

// The keys go to the shortcuts, never to a focused button; the picture holds the focus.
void CViewPanel::buildShortcuts(int32_t nMode)
{
    // The casts give the list a single element type, which the loop needs to deduce it.
    for (QWidget* pWidget : {static_cast<QWidget*>(m_pSnap), static_cast<QWidget*>(m_pSave),
                             static_cast<QWidget*>(m_pExposureAuto), static_cast<QWidget*>(m_pGainAuto)})
        pWidget->setFocusPolicy(Qt::NoFocus);
    // A click on the picture also takes the focus, so it can be fetched back from a box.
    m_pView->setFocusPolicy(Qt::StrongFocus);
    m_pView->setFocus();
    if (nMode == TriggerMode_Software)
        connect(new QShortcut(QKeySequence(Qt::Key_Space), this), &QShortcut::activated, this, [this] { onSnap(); });
    connect(new QShortcut(QKeySequence::Save, this), &QShortcut::activated, this, [this] { onSave(); });
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL + Qt::Key_Q)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, [this] { close(); });
}

int32_t CViewPanel::chosen(const QSpinBox* pBox, const QCheckBox* pAuto)
{
    // 0 is free to mean automatic because setBounds keeps the box at 1 or more.
    return pAuto->isChecked() ? 0 : pBox->value();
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

// A value outside the new bounds is moved to the nearest one in the box, and no hook is told.
void CViewPanel::setRanges(const CPropertyRanges::Ranges& ranges)
{
    setBounds(m_pExposure, ranges.exposure, FallbackExposureMaxUs);
    setBounds(m_pGain, ranges.gain, FallbackGainMax);
}

// The boxes cut these values to the bounds in force, so setRanges belongs before this call.
void CViewPanel::showSettings(int32_t nExposureUs, int32_t nGain)
{
    showSetting(m_pExposure, m_pExposureAuto, nExposureUs, StartExposureUs);
    showSetting(m_pGain, m_pGainAuto, nGain, StartGain);
}
