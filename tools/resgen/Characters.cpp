// The 18 built-in characters, the splash backdrop, the icons, the ring and the cursors. The figures
// come from the Noto Color Emoji font (SIL Open Font License 1.1), set on small drawn backgrounds.
#include "Resgen.h"

#include <QFontDatabase>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <vector>

namespace resgen {

// Returns the family name only when QFontDatabase lists it among the installed families, and an
// empty QString otherwise. Every emoji drawing in this file builds its QFont from this result.
QString emojiFamily()
{
    const QString family = QStringLiteral("Noto Color Emoji");
    return QFontDatabase::families().contains(family) ? family : QString();
}

namespace {

// One emoji sequence placed by its centre and height, both as fractions of the picture.
struct Glyph {
    // A zero-terminated UCS-4 sequence. drawGlyph hands it to QString::fromUcs4, which reads up to
    // the terminating zero, so a joined sequence of several code points becomes one string.
    const char32_t* text;
    // The horizontal centre, as a fraction of the picture's width.
    double cx;
    // The vertical centre, as a fraction of the picture's height.
    double cy;
    // The height of the glyph's box, as a fraction of the picture's height, even when the picture
    // is wider than it is tall.
    double size;
};

// drawBackdrop picks its painting by this value. Every case first fills the whole picture, which
// the alpha-less image of makeCharacter relies on.
enum class Backdrop { WhiteGlow, Solid, Night };

// One generated picture: writeCharacters saves it under file at width by height pixels. glyphs are
// drawn in list order, so a later glyph covers an earlier one where they overlap.
struct Character {
    const char* file;
    int width;
    int height;
    Backdrop backdrop;
    QColor colour; // the glow of a white backdrop, or the solid colour
    std::vector<Glyph> glyphs;
};

// The glyph's box is px tall and 2 * px wide, centred on (cx, cy), and the font is 78% of px.
// Example: size 0.7 on a 300 x 300 picture gives px = 210 and a 163-pixel font. With cx 0.5 and cy
// 0.52 the box is 420 x 210 at (-60, 51). It is wider than the picture, but the text is centred in
// it and the painter clips at the image edge.
void drawGlyph(QPainter& p, const QSizeF& size, const Glyph& g)
{
    QFont font(emojiFamily());
    const double px = g.size * size.height();
    // The floor of 8 pixels applies once px falls below about 10.3, e.g. size 0.3 on a 32-pixel
    // picture.
    font.setPixelSize(std::max(8, int(px * 0.78)));
    p.setFont(font);
    p.setPen(Qt::black); // text is skipped under a null pen, colour glyphs included
    // The box is twice as wide as it is tall, so a wide joined sequence still fits around the
    // centre point.
    const QRectF box(g.cx * size.width() - px, g.cy * size.height() - px / 2, 2 * px, px);
    p.drawText(box, Qt::AlignCenter, QString::fromUcs4(g.text));
}

// Each star takes three draws from rng: two for its centre, kept between 8% and 92% of each side,
// and one for r. A change in count or draw order shifts every later value taken from the same rng.
// The four quadratic curves have their control point at the centre, so the sides bow inward into a
// four-pointed star whose points lie 2 * r from the centre.
void sparkles(QPainter& p, Rng& rng, const QSizeF& size, const QColor& colour, int count)
{
    // NoPen stays set on the painter after this call; the Night backdrop relies on it, so its moon
    // has no outline.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        const QPointF c(rng.uni(0.08, 0.92) * size.width(), rng.uni(0.08, 0.92) * size.height());
        const double r = rng.uni(2, 7);
        QPainterPath star;
        star.moveTo(c + QPointF(0, -r * 2));
        star.quadTo(c, c + QPointF(r * 2, 0));
        star.quadTo(c, c + QPointF(0, r * 2));
        star.quadTo(c, c + QPointF(-r * 2, 0));
        star.quadTo(c, c + QPointF(0, -r * 2));
        p.fillPath(star, colour);
    }
}

void drawBackdrop(QPainter& p, Rng& rng, const QSizeF& size, Backdrop kind, const QColor& colour)
{
    // Every case below paints over this whole rectangle first, so no pixel of an uninitialised
    // RGB32 image survives.
    const QRectF all(QPointF(0, 0), size);
    switch (kind) {
    case Backdrop::WhiteGlow: {
        // Fades to white at the border, so it meets the loupe's white background without a seam.
        p.fillRect(all, Qt::white);
        // The radius is half the shorter side. A gradient's default pad spread keeps the last stop
        // beyond that radius, so the corners of a non-square picture stay white.
        QRadialGradient g(all.center(), std::min(size.width(), size.height()) * 0.5);
        g.setColorAt(0, colour);
        g.setColorAt(0.7, mix(colour, Qt::white, 0.6));
        g.setColorAt(1, Qt::white);
        p.fillRect(all, g);
        sparkles(p, rng, size, mix(colour, QColor(255, 200, 40), 0.6), 10);
        break;
    }
    case Backdrop::Solid: {
        // The flat colour is left as a 4% border around the inset rectangle. Example: on 260 x 320
        // the inset is 10.4 px at the sides and 12.8 px at the top and bottom. The gradient radius
        // is 143 px.
        p.fillRect(all, colour);
        QRadialGradient g(all.center(), std::min(size.width(), size.height()) * 0.55);
        g.setColorAt(0, shade(colour, 1.6));
        g.setColorAt(1, colour);
        p.fillRect(all.adjusted(size.width() * 0.04, size.height() * 0.04, -size.width() * 0.04,
                                -size.height() * 0.04),
                   g);
        sparkles(p, rng, size, shade(colour, 2.2), 12);
        break;
    }
    case Backdrop::Night: {
        // A vertical gradient from a dark top to a lighter bottom, with 25 sparkles and a moon
        // disc drawn over it.
        QLinearGradient g(0, 0, 0, size.height());
        g.setColorAt(0, QColor(30, 30, 80));
        g.setColorAt(1, QColor(120, 90, 160));
        p.fillRect(all, g);
        sparkles(p, rng, size, QColor(255, 250, 200), 25);
        p.setBrush(QColor(250, 240, 190));
        // The disc has a radius of 9% of the height, on both axes, so it stays round on a wide
        // picture.
        p.drawEllipse(QPointF(size.width() * 0.82, size.height() * 0.18), size.height() * 0.09,
                      size.height() * 0.09);
        break;
    }
    }
}

QImage makeCharacter(const Character& c, std::uint32_t seed)
{
    // RGB32 has no alpha channel. That suits the JPEG output of writeCharacters, and drawBackdrop
    // must cover every pixel.
    QImage image(c.width, c.height, QImage::Format_RGB32);
    // A fresh generator per picture, so each character's sparkles depend only on its own seed.
    Rng rng(seed);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The backdrop comes first so the glyphs land on top of it.
    drawBackdrop(p, rng, image.size(), c.backdrop, c.colour);
    for (const Glyph& g : c.glyphs)
        drawGlyph(p, image.size(), g);
    return image;
}

// The ring: a golden band, transparent inside and outside.
void drawRing(QPainter& p, QPointF centre, double outer, double inner)
{
    // The two circles with the odd-even rule leave the inner disc as a hole. Example: outer 62 and
    // inner 50 give a 12-pixel band.
    QPainterPath band;
    band.addEllipse(centre, outer, outer);
    band.addEllipse(centre, inner, inner);
    band.setFillRule(Qt::OddEvenFill);
    // The gradient runs diagonally across the ring's bounding square, from light at the top left
    // to dark at the bottom right.
    QLinearGradient gold(centre + QPointF(-outer, -outer), centre + QPointF(outer, outer));
    gold.setColorAt(0, QColor(255, 240, 150));
    gold.setColorAt(0.35, QColor(230, 180, 40));
    gold.setColorAt(0.6, QColor(160, 110, 20));
    gold.setColorAt(0.8, QColor(240, 200, 80));
    gold.setColorAt(1, QColor(120, 80, 10));
    // The outline pen traces both circles, so the band has a dark edge inside and out.
    p.setPen(QPen(QColor(90, 60, 10), 1.5));
    p.setBrush(gold);
    p.drawPath(band);
    // A highlight along the band.
    p.setPen(QPen(QColor(255, 255, 220, 170), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt angles are in sixteenths of a degree, counter-clockwise from three o'clock. The arc
    // starts at 100 degrees and spans 70 degrees, covering the upper-left part of the band at its
    // middle radius.
    const double mid = (outer + inner) / 2;
    p.drawArc(QRectF(centre.x() - mid, centre.y() - mid, 2 * mid, 2 * mid), 100 * 16, 70 * 16);
}

QImage transparent(int w, int h)
{
    // A new QImage's pixels are not initialised, so the fill to transparent is what keeps
    // everything outside the drawn shapes clear.
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage ringPicture()
{
    // With the centre at 64, an outer radius of 62 leaves 2 pixels at each edge for the 1.5-pixel
    // outline and antialiasing.
    QImage image = transparent(128, 128);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawRing(p, QPointF(64, 64), 62, 50);
    return image;
}

QImage ringCursor(bool crown)
{
    // The band here is 8 pixels (62 to 54), thinner than ringPicture's 12, which leaves more of
    // the middle open for the cross or the emoji.
    QImage image = transparent(128, 128);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawRing(p, QPointF(64, 64), 62, 54);
    if (!crown) {
        // The cross marks the hot spot in the middle; white under black shows on any board.
        for (const auto& [colour, width] : {std::pair{QColor(255, 255, 255), 4.0}, std::pair{QColor(0, 0, 0), 1.6}}) {
            // The white pass runs first at 4 px and the black pass covers it at 1.6 px, leaving a
            // 1.2 px white edge on each side. Each arm is 14 px long, with a gap from 60 to 68
            // around the centre at 64. The arms end 18 px from the centre, well inside the
            // 54-pixel inner radius.
            p.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
            p.drawLine(QPointF(64, 46), QPointF(64, 60));
            p.drawLine(QPointF(64, 68), QPointF(64, 82));
            p.drawLine(QPointF(46, 64), QPointF(60, 64));
            p.drawLine(QPointF(68, 64), QPointF(82, 64));
        }
    } else {
        // The emoji's box spans x 24 to 104 and y 30 to 94, so the 46-pixel glyph is centred at
        // (64, 62), just above the ring's centre.
        QFont font(emojiFamily());
        font.setPixelSize(46);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QRectF(24, 30, 80, 64), Qt::AlignCenter, QString::fromUcs4(U"\U0001F451"));
    }
    return image;
}

// The pipette, its tip at (1, 30) where the colour is picked.
QImage pickerPicture()
{
    // After translate(1, 30) and rotate(-45) the x axis points up and to the right. The bulb's far
    // end at x = 41 lands near (30, 1), so the whole pipette fits the 32 x 32 picture.
    QImage image = transparent(32, 32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(1, 30);
    p.rotate(-45);
    // Along the x axis now: tip at 0, bulb at the far end.
    p.setPen(QPen(QColor(30, 30, 30), 1));
    p.setBrush(QColor(200, 230, 250));
    // The body narrows to a point at the tip, widens to 4.4 units at x = 6 and runs to x = 22,
    // where the collar begins.
    p.drawPolygon(QPolygonF({QPointF(0, 0), QPointF(6, -2.2), QPointF(22, -2.2), QPointF(22, 2.2), QPointF(6, 2.2)}));
    p.setBrush(QColor(60, 120, 220));
    p.drawRect(QRectF(2, -1, 10, 2)); // the drawn colour
    p.setBrush(QColor(80, 80, 80));
    // The collar spans x 22 to 26, 7 units tall, slightly wider than the body.
    p.drawRect(QRectF(22, -3.5, 4, 7));
    p.setBrush(QColor(220, 50, 50));
    // The bulb spans x 26 to 41 and is 8 units tall. A corner radius of 4 is half its height, so
    // both ends are fully round.
    p.drawRoundedRect(QRectF(26, -4, 15, 8), 4, 4);
    return image;
}

QImage cropIcon()
{
    // An opaque light grey ground, since this picture has no alpha and is saved as JPEG.
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(QColor(236, 236, 236));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    // Two L-shaped strokes with corners at (8, 24) and (24, 8) cross each other to form the two
    // crop corners. The dashed diagonal runs between them.
    p.drawPolyline(QPolygonF({QPointF(8, 2), QPointF(8, 24), QPointF(30, 24)}));
    p.drawPolyline(QPolygonF({QPointF(2, 8), QPointF(24, 8), QPointF(24, 30)}));
    p.setPen(QPen(QColor(40, 110, 220), 1.5, Qt::DashLine));
    p.drawLine(QPointF(10, 22), QPointF(22, 10));
    return image;
}

QImage deletedMark()
{
    QImage image(50, 50, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A circle of radius 21 with a 4-pixel pen reaches 23 pixels from the centre at 25, leaving 2
    // pixels of white margin.
    p.setPen(QPen(QColor(200, 20, 20), 4));
    p.setBrush(QColor(255, 235, 235));
    p.drawEllipse(QPointF(25, 25), 21, 21);
    p.setPen(QPen(QColor(200, 20, 20), 6, Qt::SolidLine, Qt::RoundCap));
    // Both strokes run from 15 to 35 on each axis, so the cross stays inside the circle's pale
    // fill.
    p.drawLine(QPointF(15, 15), QPointF(35, 35));
    p.drawLine(QPointF(35, 15), QPointF(15, 35));
    return image;
}

QImage iconPicture(const char32_t* main, const char32_t* badge, const QColor& top, const QColor& bottom)
{
    QImage image(128, 128, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient covers the full 128-pixel height, from top to bottom.
    QLinearGradient g(0, 0, 0, 128);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(image.rect(), g);
    // Every icon is drawn with the same fixed seed of 128.
    Rng rng(128);
    sparkles(p, rng, image.size(), QColor(255, 255, 230, 200), 8);
    // The main glyph is centred. Size 0.78 gives px = 99.84 and a 77-pixel font. The badge is
    // drawn second at (0.76, 0.76), so it overlaps the main glyph's lower right.
    drawGlyph(p, image.size(), {main, 0.5, 0.52, 0.78});
    drawGlyph(p, image.size(), {badge, 0.76, 0.76, 0.42});
    return image;
}

// The splash backdrop, seen through a 500 x 162 window: the program's icon on the left, the white
// welcome text over the middle and the right, so those stay a plain dark evening sky; the dog sits in
// the bottom right corner, where no text runs.
QImage dogPicture()
{
    // The picture is exactly twice the 500 x 162 window on each side.
    QImage image(1000, 324, QImage::Format_RGB32);
    const double w = image.width();
    const double h = image.height();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A fixed seed, so every run draws the same stars.
    Rng rng(500162);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(12, 18, 52));
    sky.setColorAt(0.55, QColor(32, 36, 92));
    sky.setColorAt(0.9, QColor(82, 60, 112));
    p.fillRect(image.rect(), sky);
    // Faint stars: points of light that no letter can be mistaken for.
    p.setPen(Qt::NoPen);
    // Each star takes four draws in this order: alpha, radius, x, y. Stars stay in the top 75% of
    // the height, above the hill tops, whose highest point is at 80%.
    for (int i = 0; i < 70; ++i) {
        p.setBrush(QColor(255, 250, 220, rng.range(60, 150)));
        const double r = rng.uni(0.8, 1.8);
        p.drawEllipse(QPointF(rng.unit() * w, rng.unit() * h * 0.75), r, r);
    }
    // A crescent moon in the top right corner, above the text.
    const QPointF moon(w * 0.955, h * 0.13);
    // The moon is at (955, 42.1) with radius 22, so its disc ends at x = 977, inside the picture.
    // The bite is 19 pixels wide, shifted up and left by (10, 6), so what remains is lit along the
    // lower right.
    QPainterPath crescent;
    crescent.addEllipse(moon, 22, 22);
    QPainterPath bite;
    bite.addEllipse(moon + QPointF(-10, -6), 19, 19);
    p.fillPath(crescent.subtracted(bite), QColor(250, 238, 180));
    // Dark hills along the bottom, rising at the right under the dog: from the left edge at the height
    // `start`, two curves given as (x, y) fractions of the picture.
    const auto hill = [&](double start, std::initializer_list<double> curves, const QColor& colour) {
        // The path starts at the bottom-left corner and climbs the left edge to start. It then
        // follows the curves and drops straight down the right edge to close along the bottom.
        QPainterPath path;
        path.moveTo(0, h);
        path.lineTo(0, h * start);
        const std::vector<double> c(curves);
        // Each cubic uses six numbers: two control points and an end point. The condition i + 5 <
        // size stops before an incomplete group, so leftover numbers are ignored. The twelve
        // numbers given per hill make two curves.
        for (std::size_t i = 0; i + 5 < c.size(); i += 6)
            path.cubicTo(w * c[i], h * c[i + 1], w * c[i + 2], h * c[i + 3], w * c[i + 4], h * c[i + 5]);
        path.lineTo(w, h);
        path.closeSubpath();
        p.fillPath(path, colour);
    };
    // The farther, paler hill is painted first. The nearer hill, drawn next from lower down at
    // 94%, covers its foot.
    hill(0.86, {0.25, 0.8, 0.45, 0.92, 0.7, 0.86, 0.82, 0.83, 0.9, 0.8, 1, 0.82}, QColor(30, 44, 58));
    hill(0.94, {0.3, 0.9, 0.6, 0.98, 0.8, 0.93, 0.88, 0.91, 0.94, 0.9, 1, 0.9}, QColor(22, 50, 34));
    // A soft moonlit patch under the dog, so it does not sink into the dark.
    QRadialGradient glow(QPointF(w * 0.935, h * 0.84), h * 0.2);
    // The glow is centred at (935, 272.2) with a radius of 64.8 px. It is fully transparent at
    // that radius, and the filled rectangle's left and top edges lie about 85 and 71 px away. The
    // gradient has faded out before either edge, so no box shows.
    glow.setColorAt(0, QColor(255, 240, 190, 90));
    glow.setColorAt(1, QColor(255, 240, 190, 0));
    p.fillRect(QRectF(w * 0.85, h * 0.62, w * 0.15, h * 0.38), glow);
    // Size 0.27 gives px = 87.5 and a 68-pixel font, centred at (935, 259.2) over the glow.
    drawGlyph(p, image.size(), {U"\U0001F415", 0.935, 0.8, 0.27});
    return image;
}

const std::vector<Character>& characters()
{
    // Sequences: U+200D joins, U+FE0F asks for the colour form, U+1F3FB..U+1F3FF are skin tones.
    static const std::vector<Character> list = {
        {"Clochette0.jpg", 300, 300, Backdrop::WhiteGlow, QColor(190, 240, 200),
         {{U"\U0001F9DA\u200D\u2640\uFE0F", 0.5, 0.52, 0.7}, {U"\u2728", 0.2, 0.22, 0.2}}},
        {"Clochette1.jpg", 300, 300, Backdrop::WhiteGlow, QColor(250, 235, 160),
         {{U"\U0001F9DA\U0001F3FC\u200D\u2640\uFE0F", 0.45, 0.52, 0.68}, {U"\U0001F514", 0.8, 0.25, 0.22}}},
        {"aurore_portrait.jpg", 260, 320, Backdrop::Solid, QColor(44, 43, 39),
         {{U"\U0001F478\U0001F3FC", 0.5, 0.45, 0.58}, {U"\U0001F339", 0.5, 0.84, 0.2}}},
        {"BlacheNeige.jpg", 300, 300, Backdrop::WhiteGlow, QColor(190, 215, 250),
         {{U"\U0001F478\U0001F3FB", 0.45, 0.5, 0.66}, {U"\U0001F34E", 0.8, 0.72, 0.22}, {U"\U0001F426", 0.8, 0.2, 0.18}}},
        {"LaReine.jpeg", 300, 300, Backdrop::Solid, QColor(128, 119, 174),
         {{U"\U0001F478\U0001F3FB", 0.4, 0.5, 0.64}, {U"\U0001FA9E", 0.82, 0.58, 0.32}, {U"\U0001F48D", 0.2, 0.86, 0.16}}},
        {"SorciereBalais.jpg", 300, 300, Backdrop::WhiteGlow, QColor(215, 195, 245),
         {{U"\U0001F9D9\u200D\u2640\uFE0F", 0.45, 0.48, 0.64}, {U"\U0001F9F9", 0.62, 0.78, 0.3}, {U"\U0001F319", 0.82, 0.17, 0.2}}},
        {"SorciereEtPomme.jpg", 300, 300, Backdrop::WhiteGlow, QColor(250, 200, 200),
         {{U"\U0001F9D9\U0001F3FD\u200D\u2640\uFE0F", 0.42, 0.5, 0.66}, {U"\U0001F34E", 0.8, 0.58, 0.26}}},
        {"SorciereAlOeuil.jpg", 300, 300, Backdrop::WhiteGlow, QColor(200, 240, 230),
         {{U"\U0001F9D9\U0001F3FF\u200D\u2640\uFE0F", 0.4, 0.52, 0.64}, {U"\U0001F441\uFE0F", 0.78, 0.22, 0.24},
          {U"\U0001F52E", 0.8, 0.74, 0.26}}},
        {"DeuxNains.jpg", 340, 280, Backdrop::WhiteGlow, QColor(240, 220, 190),
         {{U"\U0001F9D4\U0001F3FB", 0.3, 0.5, 0.56}, {U"\U0001F9D4\U0001F3FE\u200D\u2642\uFE0F", 0.7, 0.5, 0.56},
          {U"\u26CF\uFE0F", 0.5, 0.82, 0.22}, {U"\U0001F48E", 0.5, 0.2, 0.16}}},
        {"Cendrillon.jpg", 300, 300, Backdrop::WhiteGlow, QColor(200, 225, 255),
         {{U"\U0001F478\U0001F3FC", 0.42, 0.45, 0.6}, {U"\U0001F460", 0.22, 0.84, 0.2}, {U"\U0001F383", 0.78, 0.8, 0.24},
          {U"\U0001F55B", 0.82, 0.18, 0.18}}},
        {"Phacochere.jpg", 320, 260, Backdrop::WhiteGlow, QColor(225, 210, 170),
         {{U"\U0001F417", 0.5, 0.55, 0.66}, {U"\U0001F33F", 0.15, 0.82, 0.2}}},
        {"Reponse.jpg", 300, 300, Backdrop::WhiteGlow, QColor(250, 240, 180),
         {{U"\U0001F9DE\u200D\u2642\uFE0F", 0.45, 0.55, 0.66}, {U"\U0001F4A1", 0.8, 0.2, 0.24}, {U"\U0001F4DC", 0.82, 0.78, 0.2}}},
        {"Fee9.jpg", 300, 300, Backdrop::WhiteGlow, QColor(250, 205, 230),
         {{U"\U0001F9DA\U0001F3FD\u200D\u2640\uFE0F", 0.48, 0.5, 0.68}, {U"\U0001F98B", 0.18, 0.2, 0.2},
          {U"\U0001F338", 0.84, 0.84, 0.18}}},
        {"Fee10.jpg", 300, 300, Backdrop::WhiteGlow, QColor(200, 230, 250),
         {{U"\U0001F9DA\U0001F3FB\u200D\u2642\uFE0F", 0.5, 0.52, 0.68}, {U"\U0001FA84", 0.82, 0.22, 0.22},
          {U"\u2B50", 0.18, 0.2, 0.16}}},
        {"Dragon.jpg", 320, 300, Backdrop::Solid, QColor(130, 16, 18),
         {{U"\U0001F409", 0.45, 0.52, 0.7}, {U"\U0001F525", 0.84, 0.3, 0.26}}},
        {"Monstre.jpg", 300, 300, Backdrop::WhiteGlow, QColor(200, 240, 170),
         {{U"\U0001F479", 0.5, 0.48, 0.66}, {U"\U0001F9B4", 0.5, 0.86, 0.16}}},
        {"Trotro.jpg", 320, 280, Backdrop::WhiteGlow, QColor(220, 225, 235),
         {{U"\U0001FACF", 0.46, 0.52, 0.68}, {U"\U0001F955", 0.84, 0.78, 0.2}}},
        {"MiravontelPersonnages.jpg", 480, 300, Backdrop::WhiteGlow, QColor(240, 230, 200),
         {{U"\U0001F9DD\u200D\u2640\uFE0F", 0.16, 0.55, 0.5}, {U"\U0001F9D9\U0001F3FB\u200D\u2642\uFE0F", 0.39, 0.5, 0.56},
          {U"\U0001F9DA\U0001F3FE", 0.62, 0.45, 0.5}, {U"\U0001F984", 0.85, 0.58, 0.46}}},
    };
    // The list is built on the first call and lives for the whole program, so the returned
    // reference stays valid. writeCharacters gives seeds by position in this list, so reordering
    // entries changes every picture's sparkles.
    return list;
}

} // namespace

bool writeCharacters(const QString& folder)
{
    // The save is called before && ok, so a failed save does not stop the later ones, and the
    // result is false if any save failed.
    bool ok = true;
    // The seed is pre-incremented, so the eighteen characters get seeds 19 to 36 in list order.
    std::uint32_t seed = 18;
    for (const Character& c : characters())
        ok = saveImage(makeCharacter(c, ++seed), folder + QLatin1Char('/') + QLatin1String(c.file), "jpg", 90) && ok;
    return ok;
}

bool writeIconsAndCursors(const QString& folder)
{
    const QString f = folder + QLatin1Char('/');
    // The opaque RGB32 pictures go to JPEG at the given qualities. The ring, the cursors and the
    // pipette keep their transparent surround, so they go to PNG or TIFF, which keep alpha.
    bool ok = saveImage(dogPicture(), f + QStringLiteral("A Dog.jpg"), "jpg", 88);
    ok = saveImage(iconPicture(U"\U0001F3F0", U"\U0001F50D", QColor(110, 170, 235), QColor(200, 230, 250)),
                   f + QStringLiteral("Icon128.jpg"), "jpg", 92) && ok;
    ok = saveImage(iconPicture(U"\U0001F9B8", U"\U0001F3C6", QColor(250, 200, 60), QColor(250, 120, 40)),
                   f + QStringLiteral("SuperGuy.jpg"), "jpg", 92) && ok;
    ok = saveImage(cropIcon(), f + QStringLiteral("Crop.jpg"), "jpg", 95) && ok;
    ok = saveImage(deletedMark(), f + QStringLiteral("ImageDeleted.jpg"), "jpg", 95) && ok;
    ok = saveImage(ringPicture(), f + QStringLiteral("One_Ring_128x128.png"), "png") && ok;
    ok = saveImage(ringCursor(false), f + QStringLiteral("CursorRingCroix.tif"), "tif") && ok;
    ok = saveImage(ringCursor(true), f + QStringLiteral("CursorRingCouronne.tif"), "tif") && ok;
    // The format string is "tif" although the file name ends in .tiff; the name and the format are
    // passed separately.
    ok = saveImage(pickerPicture(), f + QStringLiteral("Tools_Picker.tiff"), "tif") && ok;
    return ok;
}

} // namespace resgen
