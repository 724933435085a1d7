// SPDX-License-Identifier: LGPL-2.1-or-later
// CViewScript: the steps in order, one look at the window per tick.
#include "viewscript.h"

#include "acquisitionrun.h"
#include "console.h"
#include "scriptclick.h"
#include "steadyclock.h"
#include "viewwindow.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QPixmap>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>

CViewScript::CViewScript(CViewWindow& window, const Steps& steps)
    : m_window(window)
    , m_steps(steps)
{
    QObject::connect(&m_timer, &QTimer::timeout, &m_window, [this] { tick(); });
    m_timer.start(TickMs);
}

void CViewScript::tick()
{
    if (!typeSettings() || !clickSnaps())
        return;
    followLoss();
    if (m_bFailed || !isScreenshotDue())
        return;
    m_timer.stop();
    if (m_steps.bClickSave && !ScriptClick::button(*m_window.saveButton())) {
        fail(QStringLiteral("the Save button is not on screen"));
        return;
    }
    takeScreenshot();
    m_window.close();
}

// Once, first of all; false when a control is not on screen, which ends the script as failed.
bool CViewScript::typeSettings()
{
    if (m_bTyped)
        return true;
    m_bTyped = true;
    if (m_steps.nTypedExposure >= 0 && !type(*m_window.exposureBox(), *m_window.exposureAuto(), m_steps.nTypedExposure)) {
        fail(QStringLiteral("the exposure controls are not on screen"));
        return false;
    }
    if (m_steps.nTypedGain >= 0 && !type(*m_window.gainBox(), *m_window.gainAuto(), m_steps.nTypedGain)) {
        fail(QStringLiteral("the gain controls are not on screen"));
        return false;
    }
    return true;
}

// True once every snap is clicked and answered. A snap that brings no frame within
// SnapAnswerMs ends the script as failed.
bool CViewScript::clickSnaps()
{
    if (m_nSnapsAnswered < m_nSnapsClicked) {
        if (m_window.stats().frames() < m_nSnapsClicked || !isLatestShown()) {
            if (SteadyNs() - m_nClickNs >= CAcquisitionRun::SnapAnswerMs * NsPerMs)
                fail(QStringLiteral("snap %1 brought no frame").arg(m_nSnapsClicked));
            return false;
        }
        m_nSnapsAnswered = m_nSnapsClicked;
        CConsole::line(QStringLiteral("snap %1 answered: %2").arg(m_nSnapsAnswered).arg(m_window.statusText()));
    }
    if (m_nSnapsClicked == m_steps.nSnapClicks)
        return true;
    if (m_nSnapsClicked == 0)
        CConsole::line(QStringLiteral("before the first snap: %1").arg(m_window.statusText()));
    ++m_nSnapsClicked;
    m_nClickNs = SteadyNs();
    if (!ScriptClick::button(*m_window.snapButton()))
        fail(QStringLiteral("the Snap button is not on screen"));
    return false;
}

bool CViewScript::isLatestShown() const
{
    return m_window.hasFrame() && m_window.shownFrameNumber() == m_window.stats().lastNumber();
}

// The first frame on screen, the loss marked (its picture taken) and the first frame after
// the return, each told once.
void CViewScript::followLoss()
{
    if (m_steps.strLostScreenshotPath.isEmpty())
        return;
    if (!m_bFirstFrameTold && m_window.hasFrame()) {
        m_bFirstFrameTold = true;
        CConsole::line(QStringLiteral("first frame shown: %1").arg(m_window.statusText()));
    }
    if (!m_bLostTaken && m_window.isAway()) {
        m_bLostTaken = true;
        const QString status = m_window.statusText();
        QSize size;
        if (writePicture(m_steps.strLostScreenshotPath, &size))
            CConsole::line(QStringLiteral("lost screenshot %1 (%2x%3): %4: %5")
                               .arg(m_steps.strLostScreenshotPath, QString::number(size.width()), QString::number(size.height()),
                                    controlsText(), status));
    }
    if (m_bLostTaken && !m_bReturnTold && m_window.returns() > 0) {
        m_bReturnTold = true;
        CConsole::line(QStringLiteral("frames again: %1: %2").arg(controlsText(), m_window.statusText()));
    }
}

// The frame on screen is the latest one, so the picture shows what the camera sent last;
// with a lost screenshot, the latest run's after the device came back.
bool CViewScript::isScreenshotDue() const
{
    if (m_steps.strScreenshotPath.isEmpty())
        return false;
    if (!m_steps.strLostScreenshotPath.isEmpty())
        return m_bReturnTold && m_window.runStats().frames() >= m_steps.nScreenshotFrames && isLatestShown();
    return m_window.stats().frames() >= m_steps.nScreenshotFrames && isLatestShown();
}

// The window's own rendering as PNG; false (the script failed) where it cannot be written.
bool CViewScript::writePicture(const QString& path, QSize* pSize)
{
    const QPixmap picture = m_window.grab();
    *pSize = picture.size();
    if (picture.save(path, "PNG"))
        return true;
    fail(QStringLiteral("cannot write %1").arg(path));
    return false;
}

QString CViewScript::controlsText() const
{
    const bool bOn = m_window.exposureBox()->isEnabled() && m_window.exposureAuto()->isEnabled() && m_window.gainBox()->isEnabled()
        && m_window.gainAuto()->isEnabled() && m_window.snapButton()->isEnabled();
    return bOn ? QStringLiteral("camera controls on") : QStringLiteral("camera controls off");
}

void CViewScript::takeScreenshot()
{
    const QString status = m_window.statusText();
    QSize size;
    if (!writePicture(m_steps.strScreenshotPath, &size))
        return;
    const QRect rect = m_window.imageRect();
    CConsole::line(QStringLiteral("window title: %1").arg(m_window.windowTitle()));
    const auto shown = [](const QSpinBox* pBox, const QAbstractButton* pAuto) {
        return QStringLiteral("%1%2").arg(pBox->text(), pAuto->isChecked() ? QStringLiteral(" (auto)") : QString());
    };
    CConsole::line(QStringLiteral("settings shown: exposure %1, gain %2")
                       .arg(shown(m_window.exposureBox(), m_window.exposureAuto()), shown(m_window.gainBox(), m_window.gainAuto())));
    // The path and the status are outside text: filled in one pass, so no "%N" in them is taken for a place.
    CConsole::line(QStringLiteral("screenshot %1 (%2x%3), frame %4 at %5,%6 %7x%8: %9")
                       .arg(m_steps.strScreenshotPath, QString::number(size.width()), QString::number(size.height()),
                            QString::number(m_window.shownFrameNumber()), QString::number(rect.x()), QString::number(rect.y()),
                            QString::number(rect.width()), QString::number(rect.height()), status));
}

void CViewScript::fail(const QString& reason)
{
    CConsole::error(reason);
    m_bFailed = true;
    m_timer.stop();
    m_window.close();
}

// 0 ticks "auto"; any other value goes in as digits and Enter over the box's whole text.
bool CViewScript::type(QSpinBox& box, QAbstractButton& automatic, qint64 nValue)
{
    if (nValue == 0)
        return automatic.isChecked() || ScriptClick::button(automatic);
    if (!box.isVisible())
        return false;
    box.setFocus();
    box.selectAll();
    const QString digits = QString::number(nValue);
    for (const QChar digit : digits) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + digit.digitValue(), Qt::NoModifier, QString(digit));
        QCoreApplication::sendEvent(&box, &press);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(&box, &enter);
    return true;
}
