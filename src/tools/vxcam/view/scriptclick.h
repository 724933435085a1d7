// SPDX-License-Identifier: LGPL-2.1-or-later
// ScriptClick: a mouse click as a person makes it, for the view's scripted steps.
#pragma once

#include <QtCore/QPoint>

class QAbstractButton;
class QWidget;

namespace ScriptClick {

// A left press and release at the point, sent to the widget; false when it is not on screen,
// where no one could click it. GUI thread.
bool at(QWidget& widget, const QPoint& point);
// At the button's centre.
bool button(QAbstractButton& button);

}
