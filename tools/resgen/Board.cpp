// The board picture: a castle on a crag above a lake, with mountains, forests and a meadow. The
// characters' hiding places lie on windows, doors, a cave, a well, rocks and a stump, so each one
// has something in the picture to hide behind.
#include "Resgen.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <vector>

namespace resgen {

namespace {

// Board size in pixels; every coordinate in this file is laid out for it.
constexpr int W = 4000;
constexpr int H = 2700;

// Wall colours: kStone for towers and main walls, kStoneShade for the lower walls and galleries.
const QColor kStone(226, 217, 198);
const QColor kStoneShade(190, 180, 162);
// Roof slate, the base of the roof gradients and tile lines.
const QColor kSlate(74, 90, 116);
// Middle colour of the window-pane gradient.
const QColor kGlass(36, 44, 58);
// Golden finials, the bell, door knobs.
const QColor kGold(222, 180, 60);

// Midpoint displacement: a rough skyline of n points (n = 2^k + 1), values around 0.
std::vector<double> ridge(Rng& rng, int k, double amplitude, double roughness)
{
    // k = 2 gives n = 5; the ends get random heights, then step 4 sets h[2] to the mean of h[0]
    // and h[4] plus noise within plus or minus amplitude, step 2 sets h[1] and h[3] the same way
    // with the noise range multiplied by roughness, and the loop stops at step 1.
    const size_t n = (size_t(1) << k) + 1;
    std::vector<double> h(n, 0.0);
    h[0] = rng.uni(-amplitude, amplitude);
    h[n - 1] = rng.uni(-amplitude, amplitude);
    double scale = amplitude;
    // n - 1 is a power of two, so each pass halves step exactly and i ± step/2 stays inside
    // 0..n-1.
    for (size_t step = n - 1; step > 1; step /= 2) {
        for (size_t i = step / 2; i < n; i += step)
            h[i] = (h[i - step / 2] + h[i + step / 2]) / 2 + rng.uni(-scale, scale);
        // Each finer level gets a smaller range when roughness is below 1, so large swings come
        // from the first passes only.
        scale *= roughness;
    }
    return h;
}

// Spreads the heights evenly from x0 to x1; a height is subtracted from baseY because y grows
// downwards. Needs at least two heights, as it divides by n - 1.
QPolygonF ridgeLine(const std::vector<double>& h, double x0, double x1, double baseY)
{
    QPolygonF line;
    const size_t n = h.size();
    for (size_t i = 0; i < n; ++i)
        line << QPointF(x0 + (x1 - x0) * double(i) / double(n - 1), baseY - h[i]);
    return line;
}

QPainterPath closedBelow(const QPolygonF& top, double bottom)
{
    QPainterPath path;
    // Drops from the first point to the bottom, runs along the top and back down, so the filled
    // shape is everything under the line; top must not be empty.
    path.moveTo(top.first().x(), bottom);
    for (const QPointF& pt : top)
        path.lineTo(pt);
    path.lineTo(top.last().x(), bottom);
    path.closeSubpath();
    return path;
}

void fillVertical(QPainter& p, const QPainterPath& path, double y0, double y1, const QColor& c0,
                  const QColor& c1)
{
    // Colours depend only on y, from c0 at y0 to c1 at y1; outside that range the end colours
    // continue.
    QLinearGradient g(0, y0, 0, y1);
    g.setColorAt(0, c0);
    g.setColorAt(1, c1);
    p.fillPath(path, g);
}

// A round glow fading from the full colour through two-thirds of its alpha at 60% of the radius to
// transparent at the edge. It leaves the painter with no pen and this gradient as brush, so
// callers set both again before drawing anything else.
void softBlob(QPainter& p, QPointF c, double r, const QColor& color)
{
    QRadialGradient g(c, r);
    QColor edge = color;
    edge.setAlpha(0);
    g.setColorAt(0, color);
    g.setColorAt(0.6, QColor(color.red(), color.green(), color.blue(), color.alpha() * 2 / 3));
    g.setColorAt(1, edge);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(c, r, r);
}

void sky(QPainter& p, Rng& rng)
{
    // The gradient ends at 1250 but the fill runs to 1300; the last colour carries on below its
    // end.
    QLinearGradient g(0, 0, 0, 1250);
    g.setColorAt(0, QColor(52, 110, 190));
    g.setColorAt(0.55, QColor(128, 178, 228));
    g.setColorAt(1, QColor(226, 234, 238));
    p.fillRect(QRect(0, 0, W, 1300), g);
    // Sun glow and disc on the right, the side every shading in the picture treats as lit.
    softBlob(p, QPointF(3480, 250), 700, QColor(255, 246, 210, 150));
    softBlob(p, QPointF(3480, 250), 150, QColor(255, 252, 235, 255));

    for (int cluster = 0; cluster < 26; ++cluster) {
        const double cx = rng.uni(-200, W + 200);
        const double cy = rng.uni(60, 640);
        // Clouds narrow towards the horizon: at cy = 640 the width is multiplied by 1 - 640/1400,
        // about 0.54.
        const double width = rng.uni(250, 800) * (1.0 - cy / 1400);
        const int puffs = rng.range(14, 40);
        std::vector<QPointF> centres;
        std::vector<double> radii;
        for (int i = 0; i < puffs; ++i) {
            centres.emplace_back(cx + rng.gauss() * width / 3, cy + rng.gauss() * width / 14);
            radii.push_back(rng.uni(0.12, 0.30) * width);
        }
        // A grey underside offset down and right is painted first, then the white puffs over it,
        // so each cloud has a shaded base.
        for (size_t i = 0; i < centres.size(); ++i)
            softBlob(p, centres[i] + QPointF(radii[i] * 0.15, radii[i] * 0.35), radii[i],
                     QColor(170, 180, 205, 90));
        for (size_t i = 0; i < centres.size(); ++i)
            softBlob(p, centres[i], radii[i] * 0.9, QColor(255, 255, 255, rng.range(120, 220)));
    }
    // A few birds far away.
    p.setPen(QPen(QColor(40, 40, 50), 3, Qt::SolidLine, Qt::RoundCap));
    // softBlob left a gradient brush set; the birds are open strokes and need no fill.
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 9; ++i) {
        const QPointF b(rng.uni(2500, 3300), rng.uni(500, 700));
        const double s = rng.uni(8, 16);
        QPainterPath bird;
        bird.moveTo(b + QPointF(-s, -s * 0.3));
        bird.quadTo(b + QPointF(-s * 0.5, -s * 0.7), b);
        bird.quadTo(b + QPointF(s * 0.5, -s * 0.7), b + QPointF(s, -s * 0.3));
        p.drawPath(bird);
    }
}

void mountainRange(QPainter& p, Rng& rng, double baseY, double amplitude, const QColor& rock,
                   double snowLine, double haze)
{
    // Peaks as tent shapes, roughened by midpoint displacement.
    struct Peak {
        // A tent: full height at x, falling by slope per pixel on both sides.
        double x, height, slope;
    };
    std::vector<Peak> peaks;
    // Peaks are spaced 350 to 700 pixels apart from just left of the board to past its right edge,
    // so the range has no gap at either end.
    for (double x = rng.uni(-300, 100); x < W + 400; x += rng.uni(350, 700))
        peaks.push_back({x, amplitude * rng.uni(0.55, 1.1), rng.uni(0.55, 1.0)});
    const std::vector<double> noise = ridge(rng, 10, amplitude * 0.08, 0.62);
    std::vector<double> h(noise.size());
    for (std::size_t i = 0; i < h.size(); ++i) {
        // Sample positions run from -20 to W + 20, the same span ridgeLine is given below, so each
        // height is computed at the x where it is drawn.
        const double x = -20 + (W + 40) * double(i) / double(h.size() - 1);
        double best = 0;
        for (const Peak& pk : peaks)
            best = std::max(best, pk.height - std::abs(x - pk.x) * pk.slope);
        h[i] = best + noise[i];
    }
    const QPolygonF top = ridgeLine(h, -20, W + 20, baseY);
    // The body reaches down to 1500 so later layers cover its foot.
    const QPainterPath body = closedBelow(top, 1500);
    fillVertical(p, body, baseY - amplitude, baseY + 120, rock, shade(rock, 0.8));

    p.save();
    // Snow, shadow faces and gullies are clipped to the mountain shape.
    p.setClipPath(body);
    p.setPen(Qt::NoPen);
    // Snow above the snow line, ragged at its lower edge.
    QPolygonF snow;
    // Same k as the noise, so jag has one entry per point of top and the index below matches.
    const std::vector<double> jag = ridge(rng, 10, 45, 0.75);
    for (int i = 0; i < top.size(); ++i)
        snow << top[i];
    for (int i = int(top.size()) - 1; i >= 0; --i)
        snow << QPointF(top[i].x(), std::max(top[i].y(), snowLine + jag[size_t(i)]));
    p.setBrush(QColor(246, 248, 252));
    p.drawPolygon(snow);
    // The sun is on the right: each peak's west face lies in shadow.
    for (const Peak& pk : peaks) {
        const QPointF apex(pk.x, baseY - pk.height);
        QPolygonF face;
        // The shadow runs from just above the apex to 90% of the way to where the tent meets baseY
        // on the west side, and down past the foot.
        face << apex + QPointF(0, -30) << QPointF(pk.x - pk.height / pk.slope * 0.9, baseY + 150)
             << QPointF(pk.x + rng.uni(-40, 40), baseY + 150);
        p.setBrush(QColor(30, 40, 70, 70));
        p.drawPolygon(face);
    }
    // Gullies running down from the crests.
    for (int i = 0; i < 260; ++i) {
        // Starts at a random crest point; range upper bound is size - 2.
        const int at = rng.range(0, int(top.size()) - 2);
        QPointF s = top[at] + QPointF(0, rng.uni(5, 60));
        const double drift = rng.uni(-0.6, 0.6);
        QPainterPath streak;
        streak.moveTo(s);
        const int steps = rng.range(3, 8);
        for (int j = 0; j < steps; ++j) {
            s += QPointF(drift * 20 + rng.uni(-6, 6), rng.uni(12, 26));
            streak.lineTo(s);
        }
        p.setPen(QPen(QColor(40, 45, 60, rng.range(50, 120)), rng.uni(1, 2.5)));
        p.setBrush(Qt::NoBrush);
        p.drawPath(streak);
    }
    p.restore();
    // Aerial haze towards the foot of the range.
    QLinearGradient hz(0, baseY - amplitude, 0, baseY + 200);
    hz.setColorAt(0, QColor(200, 215, 235, 0));
    // haze sets the final alpha: 0.55 gives 140 at the foot, fading to none at peak height.
    hz.setColorAt(1, QColor(200, 215, 235, int(255 * haze)));
    p.fillPath(body, hz);
}

void conifer(QPainter& p, Rng& rng, QPointF base, double height, const QColor& green)
{
    // Width is 36% to 46% of height.
    const double width = height * rng.uni(0.36, 0.46);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 48, 30));
    p.drawRect(QRectF(base.x() - width * 0.06, base.y() - height * 0.15, width * 0.12, height * 0.15));
    const int tiers = 5;
    for (int t = 0; t < tiers; ++t) {
        const double f = double(t) / tiers;
        // Five tiers stacked upwards: tier t has its lower edge at 10% + 16% * t of the height and
        // rises 38% above it, with its half width shrinking to 40% of the base by the top tier, so
        // tiers overlap like branches.
        const double bottom = base.y() - height * (0.1 + 0.8 * f);
        const double top = bottom - height * 0.38;
        const double half = width / 2 * (1.0 - 0.75 * f);
        QPolygonF tier;
        tier << QPointF(base.x(), top);
        const int teeth = 5;
        for (int i = 0; i <= teeth; ++i) {
            // Six points from right to left along the tier's lower edge; the odd ones are lifted
            // 3% of the height, giving the toothed edge.
            const double x = base.x() + half - 2 * half * i / teeth;
            tier << QPointF(x, bottom + (i % 2 ? -height * 0.03 : 0) + rng.uni(-2, 2));
        }
        p.setBrush(shade(green, 0.85 + 0.05 * t));
        p.drawPolygon(tier);
        // The sunny side.
        QPolygonF lit;
        // A light triangle on the right half of each tier, the sunny side.
        lit << QPointF(base.x(), top) << QPointF(base.x() + half, bottom) << QPointF(base.x() + half * 0.2, bottom);
        p.setBrush(QColor(255, 255, 200, 40));
        p.drawPolygon(lit);
    }
}

void leafyTree(QPainter& p, Rng& rng, QPointF base, double height, const QColor& green)
{
    // The crown radius is 38% of the height.
    const double crown = height * 0.38;
    p.setPen(Qt::NoPen);
    QPainterPath trunk;
    trunk.moveTo(base + QPointF(-height * 0.05, 0));
    // The trunk tapers from 10% of the height wide at the ground to 3% at 60% of the height.
    trunk.quadTo(base + QPointF(-height * 0.02, -height * 0.4), base + QPointF(-height * 0.015, -height * 0.6));
    trunk.lineTo(base + QPointF(height * 0.015, -height * 0.6));
    trunk.quadTo(base + QPointF(height * 0.02, -height * 0.4), base + QPointF(height * 0.05, 0));
    trunk.closeSubpath();
    p.fillPath(trunk, QColor(84, 60, 40));
    // The crown centre sits 62% of the height above the base, so the crown top reaches about the
    // full height.
    const QPointF centre = base + QPointF(0, -height + crown);
    const int blobs = 14;
    for (int i = 0; i < blobs; ++i) {
        const QPointF c = centre + QPointF(rng.gauss() * crown * 0.45, rng.gauss() * crown * 0.35);
        const double r = crown * rng.uni(0.35, 0.6);
        // Each blob's light spot is offset up and right, towards the sun.
        QRadialGradient g(c + QPointF(r * 0.35, -r * 0.35), r * 1.2);
        g.setColorAt(0, shade(green, 1.35));
        g.setColorAt(0.7, green);
        g.setColorAt(1, shade(green, 0.6));
        p.setBrush(g);
        p.drawEllipse(c, r, r * 0.9);
    }
    // Leaf speckles catch the loupe's eye.
    for (int i = 0; i < 60; ++i) {
        const QPointF c = centre + QPointF(rng.gauss() * crown * 0.5, rng.gauss() * crown * 0.4);
        p.setBrush(shade(green, rng.uni(0.6, 1.5)));
        p.drawEllipse(c, height * 0.012, height * 0.01);
    }
}

void bush(QPainter& p, Rng& rng, QPointF base, double size, const QColor& green, bool berries)
{
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 9; ++i) {
        // Blobs cluster around a point 40% of the size above the base, so the bush sits on the
        // ground rather than around it.
        const QPointF c = base + QPointF(rng.gauss() * size * 0.35, -size * 0.4 + rng.gauss() * size * 0.15);
        const double r = size * rng.uni(0.25, 0.45);
        QRadialGradient g(c + QPointF(r * 0.3, -r * 0.4), r * 1.2);
        g.setColorAt(0, shade(green, 1.3));
        g.setColorAt(1, shade(green, 0.65));
        p.setBrush(g);
        p.drawEllipse(c, r, r * 0.85);
    }
    if (berries) {
        for (int i = 0; i < 12; ++i) {
            // Berries, half red and half yellow, are drawn only when asked for.
            p.setBrush(rng.chance(0.5) ? QColor(200, 30, 40) : QColor(240, 230, 90));
            p.drawEllipse(base + QPointF(rng.gauss() * size * 0.35, -size * 0.4 + rng.gauss() * size * 0.2),
                          size * 0.03, size * 0.03);
        }
    }
}

void rock(QPainter& p, Rng& rng, QPointF centre, double r, const QColor& base)
{
    QPolygonF outline;
    const int corners = rng.range(7, 11);
    for (int i = 0; i < corners; ++i) {
        // Corners are spread evenly round a circle, each at 75% to 110% of r, and the shape is
        // squashed to 70% vertically so rocks look flatter than tall.
        const double a = 2 * M_PI * i / corners;
        const double rr = r * rng.uni(0.75, 1.1);
        outline << centre + QPointF(std::cos(a) * rr, std::sin(a) * rr * 0.7);
    }
    // Lit at the upper right, darker at the lower left.
    QLinearGradient g(centre + QPointF(r, -r), centre + QPointF(-r, r));
    g.setColorAt(0, shade(base, 1.25));
    g.setColorAt(1, shade(base, 0.6));
    // Outline width scales with size but never drops under one pixel.
    p.setPen(QPen(shade(base, 0.45), std::max(1.0, r * 0.03)));
    p.setBrush(g);
    p.drawPolygon(outline);
    // Facets and cracks.
    p.setPen(QPen(shade(base, 0.55), std::max(1.0, r * 0.02)));
    for (int i = 0; i < 3; ++i) {
        // Three cracks run from random corners towards points near the centre.
        const QPointF a = outline[rng.range(0, corners - 1)];
        p.drawLine(a, centre + QPointF(rng.gauss() * r * 0.2, rng.gauss() * r * 0.2));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 150, 70, 120)); // moss
    p.drawEllipse(centre + QPointF(-r * 0.3, -r * 0.35), r * 0.3, r * 0.12);
}

// Ashlar: rows of blocks of varying width, each a little lighter or darker than the wall.
void masonry(QPainter& p, Rng& rng, const QRectF& area, const QColor& base, double rowHeight)
{
    p.save();
    // The clip keeps the last block of each row, which may run past the right edge, inside the
    // area.
    p.setClipRect(area);
    p.fillRect(area, base);
    p.setPen(QPen(shade(base, 0.78), 1.2));
    int row = 0;
    for (double y = area.top(); y < area.bottom(); y += rowHeight, ++row) {
        // Odd rows start one row height further left, so joints do not line up between rows.
        double x = area.left() - (row % 2 ? rowHeight : 0);
        while (x < area.right()) {
            const double w = rowHeight * rng.uni(1.6, 2.8);
            p.setBrush(shade(base, rng.uni(0.92, 1.06)));
            p.drawRect(QRectF(x, y, w, rowHeight));
            x += w;
        }
    }
    // Restores the pen and clip for the caller.
    p.restore();
}

// A cylinder's light: the sun comes from the right.
void roundShading(QPainter& p, const QRectF& area)
{
    // Horizontal only: dark on the left, brightest at 65% of the width, darker again at the right
    // edge, applied over masonry to round a tower.
    QLinearGradient g(area.left(), 0, area.right(), 0);
    g.setColorAt(0, QColor(20, 20, 40, 120));
    g.setColorAt(0.65, QColor(255, 250, 230, 40));
    g.setColorAt(0.85, QColor(255, 250, 230, 10));
    g.setColorAt(1, QColor(20, 20, 40, 70));
    p.fillRect(area, g);
}

void archWindow(QPainter& p, Rng& rng, QPointF c, double w, double h)
{
    // A rectangle whose top is a half circle of the rectangle's width; the straight sides start
    // width/2 below the top.
    auto arched = [](const QRectF& r) {
        QPainterPath path;
        path.moveTo(r.left(), r.bottom());
        path.lineTo(r.left(), r.top() + r.width() / 2);
        path.arcTo(QRectF(r.left(), r.top(), r.width(), r.width()), 180, -180);
        path.lineTo(r.right(), r.bottom());
        path.closeSubpath();
        return path;
    };
    // A 4-pixel stone frame round the glass.
    const QRectF frame(c.x() - w / 2 - 4, c.y() - h / 2 - 4, w + 8, h + 8);
    p.fillPath(arched(frame), QColor(236, 228, 210));
    p.strokePath(arched(frame), QPen(QColor(150, 138, 118), 1.5));
    const QRectF glass(c.x() - w / 2, c.y() - h / 2, w, h);
    QLinearGradient g(glass.topLeft(), glass.bottomRight());
    g.setColorAt(0, QColor(90, 110, 140));
    g.setColorAt(0.45, kGlass);
    g.setColorAt(1, QColor(20, 24, 34));
    p.fillPath(arched(glass), g);
    // A quarter of the windows are filled inside, half of those warm light and half red curtain;
    // the number of draws taken from rng varies with these outcomes.
    if (rng.chance(0.25)) // a lit room or a drawn curtain
        p.fillPath(arched(glass.adjusted(2, 2, -2, -2)),
                   rng.chance(0.5) ? QColor(240, 200, 110, 170) : QColor(170, 40, 50, 150));
    // The mullion and transom scale with the window width, never thinner than one pixel.
    p.setPen(QPen(QColor(200, 190, 170), std::max(1.0, w * 0.08)));
    p.drawLine(QPointF(c.x(), glass.top() + 2), QPointF(c.x(), glass.bottom()));
    p.drawLine(QPointF(glass.left(), c.y() + h * 0.1), QPointF(glass.right(), c.y() + h * 0.1));
    p.setPen(Qt::NoPen);
    p.fillRect(QRectF(frame.left() - 3, frame.bottom(), frame.width() + 6, 5), QColor(205, 195, 175));
    // 30% of windows get a box with six flowers at random points along it.
    if (rng.chance(0.3)) { // flower box
        p.fillRect(QRectF(frame.left(), frame.bottom() + 5, frame.width(), 6), QColor(120, 70, 40));
        for (int i = 0; i < 6; ++i) {
            p.setBrush(rng.chance(0.5) ? QColor(220, 40, 60) : QColor(250, 210, 60));
            p.drawEllipse(QPointF(frame.left() + frame.width() * rng.unit(), frame.bottom() + 4), 2.5, 2.5);
        }
    }
}

void battlements(QPainter& p, double x0, double x1, double y, double merlon, const QColor& base)
{
    p.setPen(QPen(shade(base, 0.7), 1));
    // Merlons repeat every two merlon widths while a whole one still fits with half a pixel of
    // slack: from 1994 to 2326 with width 14 the last starts at 2302, giving 12.
    for (double x = x0; x + merlon <= x1 + 0.5; x += merlon * 2) {
        p.setBrush(base);
        p.drawRect(QRectF(x, y - merlon * 1.1, merlon, merlon * 1.1));
        // The right quarter of each merlon is darkened.
        p.fillRect(QRectF(x + merlon * 0.75, y - merlon * 1.1, merlon * 0.25, merlon * 1.1), QColor(0, 0, 0, 40));
    }
    // A 6-pixel ledge under the merlons, 4 pixels wider on each side.
    p.fillRect(QRectF(x0 - 4, y, x1 - x0 + 8, 6), shade(base, 0.85));
}

void flag(QPainter& p, QPointF tip, double size, const QColor& colour)
{
    p.setPen(QPen(QColor(60, 50, 40), 2));
    // The pole rises 1.4 times size above tip and the cloth hangs from its top to the right.
    p.drawLine(tip, tip + QPointF(0, -size * 1.4));
    QPainterPath cloth;
    const QPointF top = tip + QPointF(0, -size * 1.4);
    cloth.moveTo(top);
    cloth.cubicTo(top + QPointF(size * 0.4, -size * 0.15), top + QPointF(size * 0.8, size * 0.15),
                  top + QPointF(size * 1.3, size * 0.05));
    cloth.lineTo(top + QPointF(size * 1.2, size * 0.35));
    cloth.cubicTo(top + QPointF(size * 0.8, size * 0.45), top + QPointF(size * 0.4, size * 0.25),
                  top + QPointF(0, size * 0.5));
    cloth.closeSubpath();
    p.setPen(Qt::NoPen);
    p.fillPath(cloth, colour);
}

// A pointed roof over a tower: slate with rows of tiles and a golden finial.
void coneRoof(QPainter& p, Rng& rng, double cx, double width, double baseY, double topY,
              const QColor& flagColour)
{
    QPolygonF cone;
    // The cone's base is 8 pixels wider on each side than the tower.
    cone << QPointF(cx - width / 2 - 8, baseY) << QPointF(cx, topY) << QPointF(cx + width / 2 + 8, baseY);
    QLinearGradient g(cx - width / 2, 0, cx + width / 2, 0);
    g.setColorAt(0, shade(kSlate, 0.6));
    g.setColorAt(0.7, shade(kSlate, 1.3));
    g.setColorAt(1, shade(kSlate, 0.9));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPolygon(cone);
    p.save();
    QPainterPath clip;
    clip.addPolygon(cone);
    p.setClipPath(clip);
    p.setPen(QPen(QColor(30, 36, 50, 110), 1.2));
    // Tile courses every 9 pixels from just above the base to the tip, clipped to the cone; the
    // left ends wobble by up to a pixel.
    for (double y = baseY - 6; y > topY; y -= 9)
        p.drawLine(QPointF(cx - width, y + rng.uni(-1, 1)), QPointF(cx + width, y));
    p.restore();
    p.setBrush(kGold);
    p.drawEllipse(QPointF(cx, topY - 4), 5, 5);
    // The flag is 35% of the roof width but at least 22: width 84 gives 29.4, width 54 gives 22.
    flag(p, QPointF(cx, topY - 8), std::max(22.0, width * 0.35), flagColour);
}

// A hipped roof over a wing, with dormers.
void wingRoof(QPainter& p, Rng& rng, double x0, double x1, double baseY, double topY,
              const std::vector<double>& dormers)
{
    // The ridge is inset 45% of the roof height at both ends: 880 - 760 = 120 gives 54.
    const double inset = (baseY - topY) * 0.45;
    QPolygonF roof;
    roof << QPointF(x0 - 10, baseY) << QPointF(x0 + inset, topY) << QPointF(x1 - inset, topY)
         << QPointF(x1 + 10, baseY);
    fillVertical(p, [&] { QPainterPath r; r.addPolygon(roof); r.closeSubpath(); return r; }(), topY, baseY,
                 shade(kSlate, 1.2), shade(kSlate, 0.8));
    p.save();
    QPainterPath clip;
    clip.addPolygon(roof);
    p.setClipPath(clip);
    p.setPen(QPen(QColor(30, 36, 50, 90), 1.1));
    for (double y = baseY - 7; y > topY; y -= 9) {
        p.drawLine(QPointF(x0 - 20, y), QPointF(x1 + 20, y));
        // Each course gets vertical joints every 10 to 18 pixels, starting at a random offset so
        // courses differ.
        for (double x = x0 + rng.uni(0, 14); x < x1; x += rng.uni(10, 18))
            p.drawLine(QPointF(x, y), QPointF(x, y + 9));
    }
    p.restore();
    // A dark strip along the ridge line.
    p.fillRect(QRectF(x0 + inset, topY - 3, x1 - x0 - 2 * inset, 4), shade(kSlate, 0.6));
    for (double dx : dormers) {
        const double dw = 34;
        // Dormers stand 28 pixels below the roof's middle height: for 880 and 760 the front wall
        // runs from 796 to 848 and the gable peaks at 766.
        const double db = (baseY + topY) / 2 + 28;
        p.fillRect(QRectF(dx - dw / 2, db - 52, dw, 52), kStone);
        QPolygonF gable;
        gable << QPointF(dx - dw / 2 - 6, db - 50) << QPointF(dx, db - 82) << QPointF(dx + dw / 2 + 6, db - 50);
        p.setPen(Qt::NoPen);
        p.setBrush(shade(kSlate, 0.9));
        p.drawPolygon(gable);
        archWindow(p, rng, QPointF(dx, db - 22), 16, 30);
    }
}

void crag(QPainter& p, Rng& rng)
{
    // k = 8 gives 257 points along the top edge, rough by up to about 18 pixels around 1190.
    std::vector<double> jag = ridge(rng, 8, 18, 0.6);
    const QPolygonF top = ridgeLine(jag, 520, 2680, 1190);
    QPainterPath body;
    // The left side steps down to 1760; points are added left to right so the top edge joins the
    // right side in order.
    body.moveTo(330, 1760);
    body.lineTo(400, 1500);
    body.lineTo(470, 1330);
    body.lineTo(520, 1190);
    for (const QPointF& pt : top)
        body.lineTo(pt);
    body.lineTo(2700, 1195);
    body.lineTo(2790, 1300);
    body.lineTo(2860, 1480);
    body.lineTo(2960, 1760);
    body.closeSubpath();
    fillVertical(p, body, 1150, 1760, QColor(165, 150, 128), QColor(96, 88, 78));
    p.save();
    p.setClipPath(body);
    // Light and dark facets, cracks and shrubs are all clipped to the crag.
    for (int i = 0; i < 900; ++i) {
        const QPointF c(rng.uni(330, 2960), rng.uni(1170, 1760));
        QPolygonF facet;
        const double s = rng.uni(14, 60);
        for (int k = 0; k < 4; ++k)
            facet << c + QPointF(rng.uni(-s, s), rng.uni(-s * 0.6, s * 0.6));
        const bool lit = rng.chance(0.45);
        p.setPen(Qt::NoPen);
        p.setBrush(lit ? QColor(255, 245, 225, rng.range(20, 60)) : QColor(30, 25, 20, rng.range(20, 70)));
        p.drawPolygon(facet);
    }
    p.setPen(QPen(QColor(55, 48, 40, 150), 2));
    for (int i = 0; i < 120; ++i) {
        QPointF s(rng.uni(350, 2940), rng.uni(1190, 1700));
        QPainterPath crack;
        crack.moveTo(s);
        for (int k = 0; k < 5; ++k) {
            s += QPointF(rng.uni(-12, 12), rng.uni(8, 26));
            crack.lineTo(s);
        }
        p.drawPath(crack);
    }
    // Tufts of grass and shrubs cling to the ledges.
    for (int i = 0; i < 90; ++i)
        bush(p, rng, QPointF(rng.uni(360, 2930), rng.uni(1230, 1720)), rng.uni(16, 40), QColor(70, 110, 50), false);
    p.restore();

    // The cave at the crag's east edge.
    QPainterPath cave;
    // Drawn after the clip is restored, so the cave and its two flanking rocks sit on the crag's
    // east edge and are not cut by its outline.
    cave.addEllipse(QPointF(2720, 1250), 46, 38);
    QRadialGradient dark(QPointF(2720, 1262), 50);
    dark.setColorAt(0, QColor(8, 6, 6));
    dark.setColorAt(0.8, QColor(40, 32, 28));
    dark.setColorAt(1, QColor(80, 70, 60));
    p.fillPath(cave, dark);
    rock(p, rng, QPointF(2672, 1290), 26, QColor(130, 120, 105));
    rock(p, rng, QPointF(2770, 1284), 30, QColor(125, 116, 100));
}

void castle(QPainter& p, Rng& rng)
{
    // The baseline where the castle's walls meet the crag, just below its top edge.
    const double ground = 1200;

    // Curtain wall and gate between the keep and the east tower.
    masonry(p, rng, QRectF(1990, 1010, 340, ground - 1010), kStoneShade, 13);
    battlements(p, 1994, 2326, 1010, 14, kStoneShade);
    {
        QPainterPath gate;
        gate.moveTo(2120, ground);
        gate.lineTo(2120, 1120);
        // The arch top spans 2120 to 2190, matching the straight sides; vertical bars are drawn
        // over the opening below.
        gate.arcTo(QRectF(2120, 1090, 70, 60), 180, -180);
        gate.lineTo(2190, ground);
        gate.closeSubpath();
        p.fillPath(gate, QColor(30, 24, 20));
        p.setPen(QPen(QColor(90, 80, 70), 2));
        for (double x = 2128; x < 2190; x += 10)
            p.drawLine(QPointF(x, 1100), QPointF(x, ground));
        p.setPen(Qt::NoPen);
    }
    for (double x : {2030.0, 2260.0})
        archWindow(p, rng, QPointF(x, 1060), 12, 22);

    // Middle buildings between the bay and the keep.
    masonry(p, rng, QRectF(1290, 880, 560, ground - 880), kStone, 13);
    wingRoof(p, rng, 1290, 1850, 880, 760, {1560, 1700});
    // Columns every 52 pixels from 1330 while below 1840, ten of them, times three rows: thirty
    // windows.
    for (double x = 1330; x < 1840; x += 52)
        for (double y : {930.0, 1010.0, 1090.0})
            archWindow(p, rng, QPointF(x, y), 18, 34);

    // The bell tower.
    masonry(p, rng, QRectF(1380, 330, 80, ground - 330), kStone, 12);
    roundShading(p, QRectF(1380, 330, 80, ground - 330));
    {
        QPainterPath belfry;
        belfry.addRoundedRect(QRectF(1400, 374, 40, 56), 18, 18);
        p.fillPath(belfry, QColor(25, 25, 32));
        p.setBrush(kGold);
        p.drawEllipse(QPointF(1420, 408), 9, 11); // the bell
    }
    battlements(p, 1376, 1464, 330, 10, kStone);
    // The bell tower's cone sits 12 pixels above the battlements so they show beneath it.
    coneRoof(p, rng, 1420, 84, 318, 170, QColor(200, 30, 40));
    for (double y : {520.0, 640.0, 760.0})
        archWindow(p, rng, QPointF(1420, y), 14, 30);

    // The great keep with its lantern.
    masonry(p, rng, QRectF(1830, 440, 170, ground - 440), kStone, 14);
    roundShading(p, QRectF(1830, 440, 170, ground - 440));
    battlements(p, 1826, 2004, 440, 14, kStone);
    masonry(p, rng, QRectF(1878, 370, 72, 70), kStoneShade, 10);
    {
        QPainterPath arcade;
        for (double x : {1886.0, 1906.0, 1926.0}) {
            arcade.addRoundedRect(QRectF(x, 384, 14, 40), 7, 7);
        }
        p.fillPath(arcade, QColor(28, 26, 30));
    }
    coneRoof(p, rng, 1914, 80, 370, 250, QColor(30, 60, 160));
    // Rows every 90 pixels from 520 while below 1150: seven rows in two columns.
    for (double y = 520; y < 1150; y += 90)
        for (double x : {1870.0, 1960.0})
            archWindow(p, rng, QPointF(x, y), 20, 40);

    // The palace wing with its slender tower.
    masonry(p, rng, QRectF(700, 780, 390, ground - 780), kStone, 13);
    wingRoof(p, rng, 700, 1090, 780, 600, {815, 937, 1040});
    masonry(p, rng, QRectF(848, 470, 50, 250), kStone, 10);
    roundShading(p, QRectF(848, 470, 50, 250));
    archWindow(p, rng, QPointF(873, 503), 14, 26);
    archWindow(p, rng, QPointF(873, 580), 12, 24);
    coneRoof(p, rng, 873, 54, 470, 330, QColor(230, 190, 40));
    for (int k = 0; k < 7; ++k) {
        // Seven columns 49 pixels apart from 766, five rows each.
        const double x = 766 + 49 * k;
        for (double y : {830.0, 904.0, 980.0, 1060.0, 1140.0})
            archWindow(p, rng, QPointF(x, y), 20, 40);
    }
    // A balcony under the hiding row.
    p.fillRect(QRectF(890, 930, 140, 8), QColor(200, 190, 170));
    p.setPen(QPen(QColor(150, 140, 120), 2));
    // Railing posts every 8 pixels from 892 to 1028, with a top rail at 912.
    for (double x = 892; x < 1030; x += 8)
        p.drawLine(QPointF(x, 930), QPointF(x, 912));
    p.drawLine(QPointF(890, 912), QPointF(1030, 912));
    p.setPen(Qt::NoPen);

    // The bay between the palace and the middle buildings.
    masonry(p, rng, QRectF(1090, 700, 200, ground - 700), kStoneShade, 13);
    roundShading(p, QRectF(1090, 700, 200, ground - 700));
    battlements(p, 1086, 1294, 700, 12, kStoneShade);
    coneRoof(p, rng, 1190, 150, 688, 540, QColor(30, 120, 60));
    for (double x : {1119.0, 1179.0, 1239.0})
        for (double y : {780.0, 916.0, 1040.0})
            archWindow(p, rng, QPointF(x, y), 22, 48);
    p.fillRect(QRectF(1100, 950, 180, 10), QColor(205, 195, 175));

    // The round tower at the east end.
    masonry(p, rng, QRectF(2310, 640, 120, ground + 10 - 640), kStone, 12);
    roundShading(p, QRectF(2310, 640, 120, ground + 10 - 640));
    p.fillRect(QRectF(2302, 640, 136, 16), kStoneShade); // corbelled gallery
    // Corbels every 12 pixels below the gallery.
    for (double x = 2306; x < 2436; x += 12)
        p.fillRect(QRectF(x, 656, 6, 10), shade(kStoneShade, 0.8));
    coneRoof(p, rng, 2370, 136, 640, 440, QColor(200, 30, 40));
    archWindow(p, rng, QPointF(2356, 736), 22, 44);
    archWindow(p, rng, QPointF(2383, 974), 22, 44);
    archWindow(p, rng, QPointF(2340, 860), 16, 30);
    archWindow(p, rng, QPointF(2400, 1100), 16, 30);

    // Lower wall running down the crag to the west.
    masonry(p, rng, QRectF(560, 1080, 140, ground - 1080), kStoneShade, 12);
    battlements(p, 562, 698, 1080, 12, kStoneShade);
    masonry(p, rng, QRectF(600, 950, 70, 130), kStone, 11);
    roundShading(p, QRectF(600, 950, 70, 130));
    coneRoof(p, rng, 635, 72, 950, 860, QColor(30, 60, 160));

    // The road up to the gate.
    QPainterPath road;
    road.moveTo(2120, ground);
    // The road starts at the gate and ends between 2640 and 2700 at about 1420, where the path
    // drawn later begins, so the two read as one way.
    road.cubicTo(2300, 1280, 2560, 1330, 2640, 1420);
    road.lineTo(2700, 1420);
    road.cubicTo(2600, 1310, 2340, 1260, 2190, ground);
    road.closeSubpath();
    p.fillPath(road, QColor(190, 170, 140));
}

void hillsAndLake(QPainter& p, Rng& rng)
{
    // Wooded hills behind the castle.
    std::vector<double> h = ridge(rng, 9, 60, 0.55);
    // k = 9 gives 513 points along the hill top.
    const QPolygonF top = ridgeLine(h, -10, W + 10, 1150);
    const QPainterPath hills = closedBelow(top, 1700);
    fillVertical(p, hills, 1050, 1400, QColor(84, 118, 92), QColor(52, 84, 52));
    p.save();
    p.setClipPath(hills);
    for (int i = 0; i < 1600; ++i) {
        const double x = rng.uni(0, W);
        // The tree's x picks the ridge point above it; the clamp keeps x = W on the last index.
        const int at = std::clamp(int(x / W * double(top.size() - 1)), 0, int(top.size()) - 1);
        // Trees stand 10 to 260 pixels under the ridge; the clip hides any part outside the hills.
        const double y = top[at].y() + rng.uni(10, 260);
        conifer(p, rng, QPointF(x, y), rng.uni(30, 60), mix(QColor(50, 86, 60), QColor(110, 140, 130), rng.uni(0, 0.5)));
    }
    p.restore();

    // The lake on the east side, reflecting the sky.
    QPainterPath lake;
    lake.moveTo(3150, 1420);
    // The lake runs from 3150 past the right edge.
    lake.cubicTo(3300, 1360, 3700, 1350, W + 10, 1360);
    lake.lineTo(W + 10, 1590);
    lake.cubicTo(3700, 1600, 3400, 1580, 3150, 1420);
    fillVertical(p, lake, 1350, 1600, QColor(150, 190, 225), QColor(60, 100, 140));
    p.save();
    p.setClipPath(lake);
    p.setPen(QPen(QColor(255, 255, 255, 110), 2));
    // Short white strokes, clipped to the water, stand for reflections.
    for (int i = 0; i < 260; ++i) {
        const QPointF a(rng.uni(3150, W), rng.uni(1360, 1600));
        p.drawLine(a, a + QPointF(rng.uni(10, 50), 0));
    }
    // A sailing boat.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 70, 40));
    p.drawPolygon(QPolygonF({QPointF(3700, 1440), QPointF(3780, 1440), QPointF(3765, 1455), QPointF(3712, 1455)}));
    p.setBrush(QColor(250, 245, 235));
    p.drawPolygon(QPolygonF({QPointF(3742, 1438), QPointF(3742, 1370), QPointF(3785, 1436)}));
    p.restore();
}

void eastSlope(QPainter& p, Rng& rng)
{
    QPainterPath slope;
    slope.moveTo(2750, 1320);
    slope.cubicTo(2900, 1250, 3050, 1240, 3200, 1300);
    slope.cubicTo(3260, 1330, 3200, 1420, 3160, 1440);
    slope.lineTo(2760, 1460);
    slope.closeSubpath();
    fillVertical(p, slope, 1240, 1460, QColor(104, 150, 70), QColor(70, 120, 50));
    // Thirty conifers stand along the slope's upper part, behind the hut drawn after them.
    for (int i = 0; i < 30; ++i)
        conifer(p, rng, QPointF(rng.uni(2800, 3180), rng.uni(1270, 1330)), rng.uni(60, 110), QColor(40, 80, 45));

    // The hut: timber walls, thatched roof, a round window and a chimney.
    const QRectF walls(2980, 1262, 140, 80);
    p.fillRect(walls, QColor(130, 90, 55));
    p.setPen(QPen(QColor(80, 55, 35), 2));
    // Planks every 10 pixels.
    for (double y = walls.top() + 10; y < walls.bottom(); y += 10)
        p.drawLine(QPointF(walls.left(), y), QPointF(walls.right(), y));
    p.setPen(Qt::NoPen);
    QPolygonF thatch;
    thatch << QPointF(2962, 1266) << QPointF(3050, 1186) << QPointF(3138, 1266);
    p.setBrush(QColor(180, 150, 80));
    p.drawPolygon(thatch);
    p.setPen(QPen(QColor(130, 100, 50), 1.5));
    for (int i = 0; i < 40; ++i) {
        const double x = rng.uni(2975, 3125);
        // Each thatch stroke leans 20% of its distance towards the middle at 3050: one starting at
        // 2975 ends at 2990.
        p.drawLine(QPointF(x, 1264), QPointF(x + (3050 - x) * 0.2, 1230));
    }
    p.setPen(Qt::NoPen);
    p.fillRect(QRectF(3090, 1190, 14, 40), QColor(110, 80, 70));
    // Two fading puffs of smoke above the chimney.
    softBlob(p, QPointF(3100, 1160), 22, QColor(230, 230, 230, 160));
    softBlob(p, QPointF(3112, 1120), 30, QColor(230, 230, 230, 110));
    p.setBrush(QColor(90, 60, 40));
    p.drawEllipse(QPointF(3046, 1293), 17, 17);
    // The round window glows warm inside a dark frame.
    QRadialGradient pane(QPointF(3046, 1293), 13);
    pane.setColorAt(0, QColor(250, 210, 120));
    pane.setColorAt(1, QColor(120, 70, 30));
    p.setBrush(pane);
    p.drawEllipse(QPointF(3046, 1293), 13, 13);
    p.fillRect(QRectF(2995, 1300, 26, 42), QColor(70, 45, 28)); // door
    p.setBrush(QColor(240, 150, 40));
    p.drawEllipse(QPointF(3132, 1336), 10, 8); // a pumpkin by the wall
}

void meadow(QPainter& p, Rng& rng)
{
    std::vector<double> h = ridge(rng, 9, 30, 0.55);
    QPolygonF top = ridgeLine(h, -10, W + 10, 1470);
    for (QPointF& pt : top) {
        // Higher under the castle, lower by the lake.
        const double x = pt.x();
        // The west end is lifted by 45% of its distance from 1000, at most 260: x = 500 rises 225,
        // x = 0 rises 260. East of 3100 the line drops by half the distance, at most 140: x = 3300
        // drops 100.
        pt.ry() += (x < 1000 ? -std::min(260.0, (1000 - x) * 0.45) : 0) + (x > 3100 ? std::min(140.0, (x - 3100) * 0.5) : 0);
        // A gentle extra drop from 2700 to 3200, at most 20 pixels, overlaps the eastern drop
        // between 3100 and 3200.
        if (x > 2700 && x < 3200)
            pt.ry() += (x - 2700) * 0.04;
    }
    const QPainterPath field = closedBelow(top, H + 10);
    fillVertical(p, field, 1300, H, QColor(140, 180, 80), QColor(60, 120, 40));
    p.save();
    p.setClipPath(field);
    // Mottled light on the grass.
    for (int i = 0; i < 220; ++i)
        softBlob(p, QPointF(rng.uni(0, W), rng.uni(1350, H)), rng.uni(60, 220),
                 rng.chance(0.5) ? QColor(200, 230, 120, 40) : QColor(30, 70, 20, 45));
    // Blades of grass, longer in the foreground.
    for (int i = 0; i < 60000; ++i) {
        const double y = rng.uni(1350, H);
        const double x = rng.uni(0, W);
        // Length and width grow with depth: at y = 1350 a blade is 3 pixels long and 1 wide, at
        // the bottom edge up to about 29 long and 2.5 wide.
        const double len = 3 + (y - 1350) / (H - 1350) * 22 * rng.uni(0.5, 1.2);
        const QColor c = mix(QColor(50, 110, 30), QColor(190, 220, 110), rng.unit());
        p.setPen(QPen(c, 1 + (y - 1350) / (H - 1350) * 1.5));
        p.drawLine(QPointF(x, y), QPointF(x + rng.uni(-len * 0.3, len * 0.3), y - len));
    }
    // Flowers.
    const QColor petals[] = {QColor(250, 250, 250), QColor(250, 220, 40), QColor(220, 50, 60),
                             QColor(160, 90, 220), QColor(250, 140, 180)};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 6000; ++i) {
        const double y = rng.uni(1400, H);
        // Radius grows from 1.2 at 1400 to 5.2 at the bottom, so nearer flowers look larger.
        const double r = 1.2 + (y - 1400) / (H - 1400) * 4;
        p.setBrush(petals[rng.range(0, 4)]);
        p.drawEllipse(QPointF(rng.uni(0, W), y), r, r);
    }
    p.restore();
}

void path(QPainter& p, Rng& rng)
{
    QPainterPath way;
    // The path runs from the bottom edge, between 1760 and 2100, to 2660–2700 at 1430, where the
    // castle road ends.
    way.moveTo(1760, H + 10);
    way.cubicTo(1880, 2400, 2120, 2200, 2020, 2000);
    way.cubicTo(1920, 1800, 2300, 1650, 2660, 1430);
    way.lineTo(2700, 1430);
    way.cubicTo(2400, 1660, 2010, 1820, 2090, 2000);
    way.cubicTo(2180, 2220, 2000, 2440, 2100, H + 10);
    way.closeSubpath();
    fillVertical(p, way, 1430, H, QColor(206, 186, 150), QColor(170, 140, 100));
    p.save();
    p.setClipPath(way);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 2500; ++i) {
        const double y = rng.uni(1430, H);
        p.setBrush(QColor(120, 100, 80, rng.range(60, 140)));
        // Pebble size grows with depth: at the bottom about 5.2 by 4.2 pixels.
        p.drawEllipse(QPointF(rng.uni(1700, 2700), y), 1 + (y - 1430) / 300, 1 + (y - 1430) / 400);
    }
    p.restore();
}

void foreground(QPainter& p, Rng& rng)
{
    // West slope: trees around a clearing with a well.
    for (int i = 0; i < 40; ++i) {
        const double x = rng.uni(0, 560);
        const double y = rng.uni(1180, 1500);
        // Trees within 110 pixels of the well are skipped, leaving the clearing around it open.
        if (std::hypot(x - 598, y - 1329) < 110)
            continue;
        conifer(p, rng, QPointF(x, y), rng.uni(120, 220), QColor(36, 82, 44));
    }
    {
        const QPointF well(598, 1329);
        p.setBrush(QColor(150, 140, 130));
        p.setPen(QPen(QColor(90, 80, 70), 2));
        // The well's stone ring, posts, roof and bucket are all placed relative to its centre.
        p.drawRect(QRectF(well.x() - 34, well.y() - 4, 68, 40));
        p.setPen(QPen(QColor(110, 100, 90), 1));
        for (double y = well.y() + 6; y < well.y() + 36; y += 10)
            p.drawLine(QPointF(well.x() - 34, y), QPointF(well.x() + 34, y));
        p.fillRect(QRectF(well.x() - 32, well.y() - 70, 6, 66), QColor(100, 70, 40));
        p.fillRect(QRectF(well.x() + 26, well.y() - 70, 6, 66), QColor(100, 70, 40));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(150, 60, 40));
        p.drawPolygon(QPolygonF({QPointF(well.x() - 46, well.y() - 64), QPointF(well.x(), well.y() - 98),
                                 QPointF(well.x() + 46, well.y() - 64)}));
        p.setBrush(QColor(90, 70, 40));
        p.drawRect(QRectF(well.x() - 4, well.y() - 50, 8, 14)); // bucket
    }
    bush(p, rng, QPointF(520, 1380), 60, QColor(60, 120, 50), true);
    bush(p, rng, QPointF(690, 1390), 50, QColor(70, 130, 60), false);

    // The cottage below the crag.
    {
        const QRectF walls(1270, 1460, 290, 130);
        p.fillRect(walls, QColor(236, 222, 190));
        p.setPen(QPen(QColor(110, 70, 40), 5)); // half-timbering
        // Timber posts every 58 pixels across the 290-pixel wall, six of them including both ends,
        // plus a top beam and one diagonal brace.
        for (double x = walls.left(); x <= walls.right(); x += 58)
            p.drawLine(QPointF(x, walls.top()), QPointF(x, walls.bottom()));
        p.drawLine(walls.topLeft(), walls.topRight());
        p.drawLine(QPointF(walls.left() + 58, walls.top()), QPointF(walls.left() + 116, walls.bottom()));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(170, 60, 45));
        p.drawPolygon(QPolygonF({QPointF(1250, 1466), QPointF(1415, 1360), QPointF(1580, 1466)}));
        p.setPen(QPen(QColor(120, 40, 30), 1.5));
        for (double y = 1375; y < 1466; y += 9)
            p.drawLine(QPointF(1250, y), QPointF(1580, y));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(236, 222, 190));
        // A lighter triangle inside the roof forms the gable wall, with a round opening in it.
        p.drawPolygon(QPolygonF({QPointF(1290, 1456), QPointF(1415, 1378), QPointF(1540, 1456)}));
        p.setBrush(QColor(110, 70, 40));
        p.drawEllipse(QPointF(1415, 1425), 14, 14);
        // Door at the west end, two windows.
        QPainterPath door;
        // Door at the west end with a gold knob.
        door.addRoundedRect(QRectF(1302, 1482, 36, 108), 16, 16);
        p.fillPath(door, QColor(110, 60, 30));
        p.setBrush(kGold);
        p.drawEllipse(QPointF(1330, 1536), 3, 3);
        for (double x : {1410.0, 1498.0}) {
            // Each window: dark frame, lit pane, cross bars, then green shutters on both sides.
            p.fillRect(QRectF(x - 20, 1480, 40, 38), QColor(80, 50, 30));
            p.fillRect(QRectF(x - 16, 1484, 32, 30), QColor(250, 220, 150));
            p.fillRect(QRectF(x - 1, 1484, 2, 30), QColor(80, 50, 30));
            p.fillRect(QRectF(x - 16, 1498, 32, 2), QColor(80, 50, 30));
            p.fillRect(QRectF(x - 34, 1478, 12, 42), QColor(40, 110, 60)); // shutters
            p.fillRect(QRectF(x + 22, 1478, 12, 42), QColor(40, 110, 60));
        }
        bush(p, rng, QPointF(1260, 1600), 50, QColor(70, 130, 50), true);
        bush(p, rng, QPointF(1580, 1600), 46, QColor(70, 130, 50), true);
    }

    // Boulders and bushes by the lake shore.
    for (int i = 0; i < 8; ++i)
        rock(p, rng, QPointF(3480 + rng.gauss() * 70, 1800 + rng.gauss() * 25), rng.uni(30, 80), QColor(140, 132, 120));
    bush(p, rng, QPointF(3400, 1830), 80, QColor(60, 120, 50), true);
    bush(p, rng, QPointF(3570, 1830), 90, QColor(50, 110, 45), false);
    for (int i = 0; i < 14; ++i)
        leafyTree(p, rng, QPointF(rng.uni(3150, 3950), rng.uni(1560, 1640)), rng.uni(160, 260), QColor(80, 140, 60));

    // The stump and mushrooms beside the path.
    {
        const QPointF s(1930, 2130);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(100, 70, 45));
        p.drawRect(QRectF(s.x() - 40, s.y() - 50, 80, 60));
        p.setBrush(QColor(200, 170, 120));
        p.drawEllipse(QPointF(s.x(), s.y() - 50), 40, 14);
        p.setPen(QPen(QColor(150, 120, 80), 1.5));
        p.setBrush(Qt::NoBrush);
        // Growth rings every 7 pixels on the stump's top.
        for (double r = 6; r < 38; r += 7)
            p.drawEllipse(QPointF(s.x(), s.y() - 50), r, r * 0.35);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 6; ++i) {
            const QPointF m(s.x() + rng.uni(20, 90), s.y() + rng.uni(-5, 20));
            p.fillRect(QRectF(m.x() - 3, m.y() - 14, 6, 14), QColor(240, 235, 220));
            p.setBrush(QColor(210, 30, 30));
            // Qt takes angles in sixteenths of a degree, so 180 * 16 draws the upper half of the
            // ellipse as the cap.
            p.drawChord(QRectF(m.x() - 13, m.y() - 26, 26, 24), 0, 180 * 16);
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(m.x() - 4, m.y() - 19), 2, 2);
            p.drawEllipse(QPointF(m.x() + 5, m.y() - 21), 2, 2);
        }
    }
    rock(p, rng, QPointF(2110, 2160), 50, QColor(150, 140, 128));

    // Groves in the middle distance, clear of the cottage and the path.
    for (int i = 0; i < 26; ++i) {
        const QPointF at(rng.uni(700, 3100), rng.uni(1520, 1720));
        // Skips the band of the cottage and the part of the path south of 1560, keeping both in
        // view.
        if ((at.x() > 1150 && at.x() < 1650) || (at.x() > 1850 && at.x() < 2650 && at.y() > 1560))
            continue;
        if (rng.chance(0.6))
            leafyTree(p, rng, at, rng.uni(140, 230), mix(QColor(60, 120, 45), QColor(130, 160, 60), rng.unit()));
        else
            conifer(p, rng, at, rng.uni(150, 240), QColor(36, 82, 44));
    }
    // A fence along the path.
    p.setPen(QPen(QColor(120, 90, 60), 4));
    for (int i = 0; i < 12; ++i) {
        const double t = i / 11.0;
        // Twelve posts run from 2150, 1870 up towards 2570, about 1486, with a slight bow from the
        // sine; posts shrink from 40 to 18 pixels to suggest distance.
        const QPointF post(2150 + 420 * t, 1870 - 380 * t - 30 * std::sin(t * 3));
        const double hgt = 40 - 22 * t;
        p.drawLine(post, post + QPointF(0, -hgt));
        if (i > 0) {
            const double pt = (i - 1) / 11.0;
            const QPointF prev(2150 + 420 * pt, 1870 - 380 * pt - 30 * std::sin(pt * 3));
            // Two rails join each post to the one before, at 70% and 30% of their heights.
            p.drawLine(prev + QPointF(0, -(40 - 22 * pt) * 0.7), post + QPointF(0, -hgt * 0.7));
            p.drawLine(prev + QPointF(0, -(40 - 22 * pt) * 0.3), post + QPointF(0, -hgt * 0.3));
        }
    }
    p.setPen(Qt::NoPen);

    // Scattered rocks and bushes over the meadow.
    for (int i = 0; i < 60; ++i) {
        const QPointF at(rng.uni(300, 3700), rng.uni(1650, 2650));
        // Size scales with depth from 0.5 at 1650 to 1.5 at 2650.
        const double scale = 0.5 + (at.y() - 1650) / 1000;
        if (rng.chance(0.5))
            rock(p, rng, at, rng.uni(15, 45) * scale, QColor(150, 142, 130));
        else
            bush(p, rng, at, rng.uni(40, 90) * scale, mix(QColor(40, 100, 40), QColor(110, 150, 60), rng.unit()),
                 rng.chance(0.3));
    }

    // Big trees frame the scene at both sides.
    for (int i = 0; i < 7; ++i)
        leafyTree(p, rng, QPointF(rng.uni(-60, 320), rng.uni(1900, 2700)), rng.uni(600, 900), QColor(60, 120, 45));
    for (int i = 0; i < 5; ++i)
        conifer(p, rng, QPointF(rng.uni(3760, 4060), rng.uni(2000, 2700)), rng.uni(700, 1000), QColor(30, 76, 40));
}

// Fine grain, so that no two patches of the picture are quite alike under the loupe.
void grain(QImage& image)
{
    // The generator state starts from a fixed value, so the grain is the same on every run.
    std::uint32_t state = 0x9e3779b9u;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Three shift-and-xor steps advance the state once per pixel.
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // n lies in -6..6 and is added to all three channels alike, so the grain shifts
            // brightness without changing the hue.
            const int n = int(state % 13) - 6;
            const QRgb c = line[x];
            // qRgb sets full alpha, as the RGB32 image expects.
            line[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                           std::clamp(qBlue(c) + n, 0, 255));
        }
    }
}

} // namespace

QImage makeBoard()
{
    // RGB32 keeps every scan line as QRgb values, which grain relies on.
    QImage image(W, H, QImage::Format_RGB32);
    // Every helper draws from this one generator in turn, so adding, removing or reordering draws
    // anywhere changes everything painted after that point.
    Rng rng(20121015);
    {
        // The painter lives in its own block so it has finished with the image before grain edits
        // pixels directly.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // Layers are painted from the sky forward; each later call covers what earlier ones drew.
        sky(p, rng);
        // The far range is higher with more haze, the near range lower and darker with less.
        mountainRange(p, rng, 960, 520, QColor(120, 136, 168), 640, 0.55);
        mountainRange(p, rng, 1080, 330, QColor(92, 110, 130), 850, 0.4);
        hillsAndLake(p, rng);
        crag(p, rng);
        castle(p, rng);
        eastSlope(p, rng);
        meadow(p, rng);
        path(p, rng);
        foreground(p, rng);
    }
    grain(image);
    return image;
}

} // namespace resgen
