#include "pictures/readers/PictText.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QPainterPath>
#include <QPainterPathStroker>

namespace readers {

namespace {

// Liberation has the metrics of Helvetica, Times and Courier; DejaVu stands in for the rest.
const QString kSans = QStringLiteral("Liberation Sans");
const QString kSerif = QStringLiteral("Liberation Serif");
const QString kMono = QStringLiteral("Liberation Mono");
const QString kOtherSans = QStringLiteral("DejaVu Sans");
const QString kOtherSerif = QStringLiteral("DejaVu Serif");
const QString kOtherMono = QStringLiteral("DejaVu Sans Mono");

constexpr int kSystemSize = 12;

// Characters 0x80 to 0xFF of Mac OS Roman.
constexpr char16_t kMacRomanHigh[128 + 1] =
    u"ÄÅÇÉÑÖÜáàâäãåçéèêëíìîïñóòôöõúùûü"
    u"†°¢£§•¶ß®©™´¨≠ÆØ∞±≤≥¥µ∂∑∏π∫ªºΩæø"
    u"¿¡¬√ƒ≈∆«»…\u00A0ÀÃÕŒœ–—“”‘’÷◊ÿŸ⁄€‹›ﬁﬂ"
    u"‡·‚„‰ÂÊÁËÈÍÎÏÌÓÔ\uF8FFÒÚÛÙıˆ˜¯˘˙˚¸˝˛ˇ";

} // namespace

bool PictText::available()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

QString PictText::familyForNumber(int number)
{
    switch (number) {
    case 20: return kSerif;     // Times
    case 21: return kSans;      // Helvetica
    case 22: return kMono;      // Courier
    case 2: return kOtherSerif; // New York
    case 4: return kOtherMono;  // Monaco
    default: return kOtherSans; // the system font, Geneva and the other city fonts
    }
}

QString PictText::familyForName(const QString& name)
{
    static const QHash<QString, QString> families = {
        { QStringLiteral("helvetica"), kSans },       { QStringLiteral("arial"), kSans },
        { QStringLiteral("helvetica neue"), kSans },  { QStringLiteral("times"), kSerif },
        { QStringLiteral("times new roman"), kSerif }, { QStringLiteral("courier"), kMono },
        { QStringLiteral("courier new"), kMono },     { QStringLiteral("new york"), kOtherSerif },
        { QStringLiteral("palatino"), kOtherSerif },  { QStringLiteral("bookman"), kOtherSerif },
        { QStringLiteral("new century schlbk"), kOtherSerif }, { QStringLiteral("monaco"), kOtherMono },
    };
    return families.value(name.trimmed().toLower(), kOtherSans);
}

QFont PictText::font(const PictTextStyle& style)
{
    QFont f(style.fontName.isEmpty() ? familyForNumber(style.fontNumber) : familyForName(style.fontName));
    f.setPixelSize(style.size > 0 ? style.size : kSystemSize);
    f.setBold(style.face & 1);
    f.setItalic(style.face & 2);
    f.setUnderline(style.face & 4);
    // Condensed and extended faces move each character by a pixel.
    if (style.face & 32)
        f.setLetterSpacing(QFont::AbsoluteSpacing, -1);
    else if (style.face & 64)
        f.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    f.setKerning(false);
    return f;
}

QString PictText::decode(QByteArrayView macRoman)
{
    QString text;
    text.reserve(macRoman.size());
    for (char c : macRoman) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80)
            text.append(QChar(kMacRomanHigh[b - 0x80]));
        else if (b >= 0x20)
            text.append(QChar(b));
        // control characters draw nothing
    }
    return text;
}

void PictText::draw(QPainter& painter, QPointF origin, const QString& text, const PictTextStyle& style, QRgb fg,
                    QRgb bg)
{
    if (text.isEmpty())
        return;
    const QFont f = font(style);
    painter.setFont(f);
    const int mode = style.mode & 0x3F;
    if (mode == 0) {
        // Copy mode paints the characters' cells in the background colour first.
        const QFontMetricsF metrics(f);
        painter.fillRect(QRectF(origin.x(), origin.y() - metrics.ascent(), metrics.horizontalAdvance(text),
                                metrics.ascent() + metrics.descent()),
                         QColor(bg));
    }
    const QColor colour(mode == 3 ? bg : fg); // bic clears to the background
    if (style.face & (8 | 16)) {
        // Outline and shadow: the glyphs' edge in the foreground, their inside left as it was.
        QPainterPath glyphs;
        glyphs.addText(origin, f, text);
        QPainterPathStroker stroker;
        stroker.setWidth(2);
        const QPainterPath edge = stroker.createStroke(glyphs).subtracted(glyphs);
        painter.fillPath(edge, colour);
        if (style.face & 16)
            painter.fillPath(stroker.createStroke(glyphs.translated(1, 1)).subtracted(glyphs), colour);
        return;
    }
    painter.setPen(colour);
    if (mode == 2) {
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.setPen(QColor(Qt::white));
        painter.drawText(origin, text);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
        painter.drawText(origin, text);
    }
    painter.setPen(Qt::NoPen);
}

} // namespace readers
