#pragma once

#include <QColor>
#include <QWidget>
#include <functional>

// A rectangle filled with a colour inside a one-pixel black border. A press goes to MouseDown.
class ColorRectangle : public QWidget {
    Q_OBJECT

public:
    explicit ColorRectangle(QWidget* parent);

    QColor fillColor() const { return m_fill; }
    void setFillColor(const QColor& c);

    // Gets the press in the rectangle's own coordinates.
    std::function<bool(int x, int y)> MouseDown;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QColor m_fill{0xFF, 0xFF, 0xFF};
};
