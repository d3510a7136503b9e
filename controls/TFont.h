#pragma once

#include "common/VersionRule.h"

#include <QColor>
#include <QString>

// A whole text style in one object: font name, size, three style flags and colour.
class TFont {
public:
    static constexpr ComponentVersion VersionTexts{"TFont", "2.0.5", "2.0.5"};

    QString Name;
    int Size = 0; // 0 is the platform's default size
    bool Bold = false;
    bool Italic = false;
    bool UnderLine = false;
    QColor Colour = QColor(QRgb(0x000000));

    void Init();

private:
    // The component version check; nothing calls it.
    void CheckVersion();
};
