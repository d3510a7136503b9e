#include "controls/TFont.h"

void TFont::Init()
{
    Name = QStringLiteral("System");
    Size = 0;
    Bold = false;
    Italic = false;
    UnderLine = false;
    Colour = QColor(QRgb(0x000000));
}

void TFont::CheckVersion()
{
    CheckComponentVersion(VersionTexts);
}
