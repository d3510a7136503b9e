#include "pictures/PGWheel.h"

#include <QPainter>
#include <QtMath>

#include <algorithm>

PGWheel::PGWheel(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    resize(16, 16);
}

void PGWheel::Step()
{
    m_phase = (m_phase + 1) % Spokes;
    update();
}

void PGWheel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    const QPointF centre(width() / 2.0, height() / 2.0);
    const double outer = side / 2.0 - 1.0;
    const double inner = outer * 0.45;
    QColor ink = palette().color(QPalette::WindowText);
    for (int i = 0; i < Spokes; ++i) {
        // How far this spoke trails the leading one: 0 for the leading spoke.
        const int behind = (m_phase - i + Spokes) % Spokes;
        ink.setAlphaF(float(1.0 - 0.8 * behind / (Spokes - 1)));
        p.setPen(QPen(ink, std::max(1.5, side / 8.0), Qt::SolidLine, Qt::RoundCap));
        const double angle = 2.0 * M_PI * i / Spokes - M_PI / 2.0;
        const QPointF dir(std::cos(angle), std::sin(angle));
        p.drawLine(centre + dir * inner, centre + dir * outer);
    }
}
