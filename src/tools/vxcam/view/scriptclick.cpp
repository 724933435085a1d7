// SPDX-License-Identifier: LGPL-2.1-or-later
// ScriptClick: the press and the release, sent as events to the widget under the pointer.
#include "scriptclick.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QAbstractButton>

namespace ScriptClick {

bool at(QWidget& widget, const QPoint& point)
{
    if (!widget.isVisible())
        return false;
    const QPoint global = widget.mapToGlobal(point);
    QMouseEvent press(QEvent::MouseButtonPress, point, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &release);
    return true;
}

bool button(QAbstractButton& button)
{
    return at(button, button.rect().center());
}

}
