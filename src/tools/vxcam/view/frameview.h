// SPDX-License-Identifier: LGPL-2.1-or-later
// CFrameView: the widget that paints the latest frame scaled to fit, keeping its aspect ratio.
#pragma once

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

// GUI thread only. Until the first frame it paints a dark field with a note (by default that
// it waits for one).
class CFrameView : public QWidget {
public:
    explicit CFrameView(QWidget* pParent = nullptr);

    void setImage(const QImage& image); // schedules a repaint
    void setPlaceholder(const QString& note);
    // A mark over the picture that tells at a glance what became of it (a lost device); empty
    // for none.
    void setMark(const QString& mark);
    QString mark() const { return m_strMark; }
    // Where the frame is painted, in this widget's coordinates; empty before the first frame.
    QRect imageRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    QImage m_image;
    QString m_strPlaceholder;
    QString m_strMark;
};
