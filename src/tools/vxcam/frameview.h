// CFrameView: the widget that paints the latest frame scaled to fit, keeping its aspect ratio.
#pragma once

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

// GUI thread only. Until the first frame it paints a dark field with a note.
class CFrameView : public QWidget {
public:
    explicit CFrameView(QWidget* pParent = nullptr);

    void setImage(const QImage& image); // schedules a repaint
    // Where the frame is painted, in this widget's coordinates; empty before the first frame.
    QRect imageRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    QImage m_image;
};
