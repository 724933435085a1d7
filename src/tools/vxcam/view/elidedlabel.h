// SPDX-License-Identifier: LGPL-2.1-or-later
// CElidedLabel: one line of text that never wraps and never widens its window: cut with "..." where it does not fit.
#pragma once

#include <QtWidgets/QWidget>

// GUI thread only. The whole text stays in the tooltip, so what is cut off can still be read.
class CElidedLabel : public QWidget {
public:
    explicit CElidedLabel(QWidget* pParent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_strText; }
    // Exactly one line high; as narrow as a few characters, so the text never sets the width.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    QString m_strText;
};
