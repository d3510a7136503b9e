#pragma once

#include <QColor>
#include <QString>

// A whole text style in one object: font name, size, three style flags and colour.
class TFont {
public:
    QString Name;
    int Size = 0; // 0 is the platform's default size
    bool Bold = false;
    bool Italic = false;
    bool UnderLine = false;
    QColor Colour = QColor(QRgb(0x000000));

    void Init();
};
