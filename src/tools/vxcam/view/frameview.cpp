// SPDX-License-Identifier: LGPL-2.1-or-later
// CFrameView: scaling to fit and painting.
#include "frameview.h"

#include <QtGui/QPainter>

namespace {

// Paints the last image it was given, centred on a dark field, or a note while there is none. The
// setters only store and ask for a repaint; paintEvent takes its target from imageRect, so callers
// get the very rectangle that is painted.
const QColor Background(32, 32, 32);

} // namespace

CFrameView::CFrameView(QWidget* pParent)
    : QWidget(pParent)
    , m_strPlaceholder(tr("waiting for the first frame"))
{
    // Qt then skips erasing the background, so paintEvent has to fill the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(160, 120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void CFrameView::setImage(const QImage& image)
{
    m_image = image;
    update();
}

void CFrameView::setPlaceholder(const QString& note)
{
    m_strPlaceholder = note;
    update();
}

void CFrameView::setMark(const QString& mark)
{
    m_strMark = mark;
    update();
}

QRect CFrameView::imageRect() const
{
    if (m_image.isNull())
        return QRect();
    // A 640x480 image in a 1000x480 widget stays 640x480 and starts at x = (1000 - 640) / 2 = 180.
    const QSize size = m_image.size().scaled(this->size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

QSize CFrameView::sizeHint() const
{
    return QSize(640, 480);
}

void CFrameView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Background);
    if (m_image.isNull()) {
        painter.setPen(Qt::lightGray);
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, m_strPlaceholder);
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(imageRect(), m_image);
    }
    if (m_strMark.isEmpty())
        return;
    // The last frame stays, dimmed and crossed by a band that says why it no longer moves.
    painter.fillRect(rect(), QColor(0, 0, 0, 140));
    const QRect band(0, height() / 2 - 28, width(), 56);
    painter.fillRect(band, QColor(170, 20, 20, 220));
    QFont font = painter.font();
    font.setPointSizeF(font.pointSizeF() * 1.6);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(band, Qt::AlignCenter, m_strMark);
}
