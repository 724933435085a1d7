// SPDX-License-Identifier: LGPL-2.1-or-later
// CElidedLabel: painting the text cut to the width, and a height of one line.
#include "elidedlabel.h"

#include <QtGui/QPainter>

// Paints one line of text shortened to the current width. setText keeps the whole string, and
// paintEvent shortens it anew at each paint, so a resize needs no further bookkeeping.
CElidedLabel::CElidedLabel(QWidget* pParent)
    : QWidget(pParent)
{
    // Ignored makes a layout disregard the hint's width, so long text cannot push the window
    // wider.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void CElidedLabel::setText(const QString& text)
{
    if (text == m_strText)
        return;
    m_strText = text;
    setToolTip(text);
    update();
}

QSize CElidedLabel::sizeHint() const
{
    return QSize(fontMetrics().averageCharWidth() * 40, fontMetrics().height());
}

QSize CElidedLabel::minimumSizeHint() const
{
    return QSize(fontMetrics().averageCharWidth() * 4, fontMetrics().height());
}

void CElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     fontMetrics().elidedText(m_strText, Qt::ElideRight, width()));
}
