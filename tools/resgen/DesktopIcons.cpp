// The program's icon for the desktop (menus, launchers, the software centre): a castle under a
// magnifier on a rounded tile. Drawn as paths at every size, so the small ones stay sharp.
#include "Resgen.h"

#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace resgen {

namespace {

// Everything is laid out on a 512-unit tile and scaled by the painter.
constexpr double kTile = 512;

void drawTower(QPainter& p, double left, double top, double width, double bottom, const QColor& roof)
{
    const QColor stone(232, 226, 212);
    const QColor stoneShade(196, 188, 170);
    QLinearGradient wall(left, 0, left + width, 0);
    wall.setColorAt(0, stone);
    wall.setColorAt(1, stoneShade);
    p.setPen(QPen(QColor(90, 80, 70), 5));
    p.setBrush(wall);
    p.drawRect(QRectF(left, top, width, bottom - top));
    // The cone roof and its flag.
    const double overhang = width * 0.14;
    const double peak = top - width * 1.05;
    p.setBrush(roof);
    p.drawPolygon(QPolygonF({QPointF(left - overhang, top), QPointF(left + width / 2, peak),
                             QPointF(left + width + overhang, top)}));
    p.setPen(QPen(QColor(70, 60, 50), 4));
    p.drawLine(QPointF(left + width / 2, peak), QPointF(left + width / 2, peak - 40));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(220, 40, 40));
    p.drawPolygon(QPolygonF({QPointF(left + width / 2, peak - 40), QPointF(left + width / 2 + 30, peak - 31),
                             QPointF(left + width / 2, peak - 22)}));
    // One window.
    p.setBrush(QColor(60, 70, 110));
    p.drawRoundedRect(QRectF(left + width / 2 - 8, top + 24, 16, 26), 8, 8);
}

void drawCastle(QPainter& p)
{
    const QColor slate(60, 80, 140);
    // The wall between the towers, with its battlements and gate.
    p.setPen(QPen(QColor(90, 80, 70), 5));
    QLinearGradient wall(0, 250, 0, 400);
    wall.setColorAt(0, QColor(238, 232, 218));
    wall.setColorAt(1, QColor(205, 196, 178));
    p.setBrush(wall);
    QPainterPath body;
    body.moveTo(120, 400);
    body.lineTo(120, 262);
    for (int i = 0; i < 6; ++i) {
        const double x = 120 + i * 46.0;
        body.lineTo(x, 242);
        body.lineTo(x + 23, 242);
        body.lineTo(x + 23, 262);
        body.lineTo(x + 46, 262);
    }
    body.lineTo(396, 400);
    body.closeSubpath();
    p.drawPath(body);
    p.setBrush(QColor(110, 70, 40));
    QPainterPath gate;
    gate.moveTo(228, 400);
    gate.lineTo(228, 342);
    gate.arcTo(QRectF(228, 312, 60, 60), 180, -180);
    gate.lineTo(288, 400);
    gate.closeSubpath();
    p.drawPath(gate);

    drawTower(p, 86, 200, 70, 400, slate);
    drawTower(p, 360, 200, 70, 400, slate);
    drawTower(p, 218, 150, 80, 262, QColor(70, 95, 160));
}

void drawMagnifier(QPainter& p)
{
    const QPointF centre(330, 318);
    const double radius = 92;
    // The handle first, so the rim covers its end.
    p.setPen(QPen(QColor(60, 40, 25), 40, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre + QPointF(64, 64), QPointF(462, 452));
    p.setPen(QPen(QColor(140, 90, 50), 26, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre + QPointF(70, 70), QPointF(458, 448));
    // The glass enlarges nothing, but a light tint and a gleam make it read as glass.
    QRadialGradient glass(centre - QPointF(30, 30), radius * 1.2);
    glass.setColorAt(0, QColor(255, 255, 255, 120));
    glass.setColorAt(1, QColor(170, 210, 255, 70));
    p.setPen(Qt::NoPen);
    p.setBrush(glass);
    p.drawEllipse(centre, radius, radius);
    p.setPen(QPen(QColor(255, 255, 255, 200), 10, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(centre.x() - radius + 22, centre.y() - radius + 22, 2 * radius - 44, 2 * radius - 44),
              100 * 16, 60 * 16);
    // The golden rim, like the ring the player searches with.
    QLinearGradient gold(centre - QPointF(radius, radius), centre + QPointF(radius, radius));
    gold.setColorAt(0, QColor(255, 236, 140));
    gold.setColorAt(0.45, QColor(220, 165, 30));
    gold.setColorAt(1, QColor(130, 85, 10));
    p.setPen(QPen(QBrush(gold), 26));
    p.drawEllipse(centre, radius, radius);
}

QImage desktopIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / kTile, size / kTile);

    // The tile: a sky over a green hill, inside a small margin as icon themes expect.
    QPainterPath tile;
    tile.addRoundedRect(QRectF(16, 16, kTile - 32, kTile - 32), 84, 84);
    QLinearGradient sky(0, 16, 0, kTile - 16);
    sky.setColorAt(0, QColor(70, 140, 220));
    sky.setColorAt(1, QColor(185, 222, 250));
    p.setPen(Qt::NoPen);
    p.fillPath(tile, sky);
    p.save();
    p.setClipPath(tile);
    QLinearGradient grass(0, 380, 0, kTile);
    grass.setColorAt(0, QColor(110, 185, 70));
    grass.setColorAt(1, QColor(55, 125, 45));
    p.setBrush(grass);
    p.drawEllipse(QPointF(256, 560), 360, 190);
    p.restore();

    drawCastle(p);
    drawMagnifier(p);

    p.setPen(QPen(QColor(30, 60, 110, 150), 6));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tile);
    return image;
}

} // namespace

bool writeDesktopIcons(const QString& folder, const QString& name)
{
    bool ok = true;
    for (const int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        const QString dir = QStringLiteral("%1/%2x%2").arg(folder).arg(size);
        ok = QDir().mkpath(dir) && saveImage(desktopIcon(size), dir + QLatin1Char('/') + name + QStringLiteral(".png"),
                                             "png") && ok;
    }
    return ok;
}

} // namespace resgen
