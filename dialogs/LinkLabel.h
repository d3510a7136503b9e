#pragma once

#include <QLabel>

// A label that acts as a link: underlined blue text, the finger cursor while the mouse is over it,
// and a signal when it is pressed. What the press opens is its host's business.
class LinkLabel : public QLabel {
    Q_OBJECT

public:
    explicit LinkLabel(const QString& text, QWidget* parent = nullptr);

Q_SIGNALS:
    void pressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};
