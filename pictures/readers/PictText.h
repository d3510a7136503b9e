#pragma once

#include <QByteArrayView>
#include <QFont>
#include <QPainter>
#include <QString>

namespace readers {

// The text state of a picture and how its text is drawn: classic font numbers and names mapped
// to installed fonts of the same metrics, faces, size and transfer mode.
struct PictTextStyle {
    int fontNumber = 0;
    QString fontName; // from a FontName record for fontNumber; empty when none was given
    int size = 0;     // 0: the system size
    int face = 0;     // bold 1, italic 2, underline 4, outline 8, shadow 16, condense 32, extend 64
    int mode = 1;     // srcOr
};

class PictText {
public:
    // True when text can be drawn: fonts need a QGuiApplication in the process. Without one
    // (a command-line tool, a fuzzer) pictures are read with their text left out.
    static bool available();

    // The installed family standing in for a classic font number or name.
    static QString familyForNumber(int number);
    static QString familyForName(const QString& name);
    static QFont font(const PictTextStyle& style);

    // Mac OS Roman, the encoding of picture text.
    static QString decode(QByteArrayView macRoman);

    // Draws `text` with its baseline starting at `origin`; the painter's clip and transform apply.
    static void draw(QPainter& painter, QPointF origin, const QString& text, const PictTextStyle& style, QRgb fg,
                     QRgb bg);
};

} // namespace readers
