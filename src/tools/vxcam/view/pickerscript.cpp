// SPDX-License-Identifier: LGPL-2.1-or-later
// CPickerScript: one look at the picker per tick until it is on screen, then the steps.
#include "pickerscript.h"

#include "console.h"
#include "devicepicker.h"
#include "scriptclick.h"

#include <QtGui/QPixmap>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

CPickerScript::CPickerScript(CDevicePicker& picker, qint64 nRow, const QString& screenshotPath)
    : m_picker(picker)
    , m_nRow(nRow)
    , m_strScreenshotPath(screenshotPath)
{
    QObject::connect(&m_timer, &QTimer::timeout, &m_picker, [this] { tick(); });
    if (m_nRow > 0 || !m_strScreenshotPath.isEmpty())
        m_timer.start(TickMs);
}

void CPickerScript::tick()
{
    if (!m_picker.isVisible())
        return;
    m_timer.stop();
    if (!m_strScreenshotPath.isEmpty()) {
        const QPixmap picture = m_picker.grab();
        if (!picture.save(m_strScreenshotPath, "PNG")) {
            CConsole::error(QStringLiteral("cannot write %1").arg(m_strScreenshotPath));
            m_bFailed = true;
            m_picker.reject();
            return;
        }
        CConsole::line(QStringLiteral("picker screenshot %1 (%2x%3): %4 devices listed: %5")
                           .arg(m_strScreenshotPath, QString::number(picture.width()), QString::number(picture.height()),
                                QString::number(m_picker.list()->count()), m_picker.names().join(QStringLiteral(", "))));
    }
    if (m_nRow == 0)
        return;
    QListWidgetItem* pItem = m_picker.list()->item(static_cast<int>(m_nRow - 1));
    if (pItem == nullptr) {
        CConsole::error(QStringLiteral("--pick %1: %2 devices listed").arg(m_nRow).arg(m_picker.list()->count()));
        m_bFailed = true;
        m_picker.reject();
        return;
    }
    QListWidget& list = *m_picker.list();
    list.scrollToItem(pItem);
    ScriptClick::at(*list.viewport(), list.visualItemRect(pItem).center());
    ScriptClick::button(*m_picker.showButton());
}
