/*
 * Paints a colour swatch inside a one-pixel black border and passes presses to the MouseDown
 * callback; setFillColor repaints only when the colour actually changes.
 */
#include "pictures/ColorRectangle.h"

#include <QMouseEvent>
#include <QPainter>

ColorRectangle::ColorRectangle(QWidget* parent)
    : QWidget(parent)
{
    // paintEvent covers every pixel, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ColorRectangle::setFillColor(const QColor& c)
{
    if (c == m_fill)
        return;
    m_fill = c;
    update();
}

void ColorRectangle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    // Inset by one pixel each side: a 20x10 widget gets an 18x8 fill at (1, 1).
    p.fillRect(rect().adjusted(1, 1, -1, -1), m_fill);
}

void ColorRectangle::mousePressEvent(QMouseEvent* event)
{
    const QPoint pt = event->position().toPoint();
    // With no callback set the press is ignored; the callback's result is not used.
    if (MouseDown)
        MouseDown(pt.x(), pt.y());
}
