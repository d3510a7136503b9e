#include "controls/TextStyle.h"

#include "controls/TFont.h"

#include <QApplication>

namespace TextStyle {

void setFontName(QFont& font, const QString& name)
{
    if (name.isEmpty() || name == QLatin1String("System"))
        font.setFamilies(QApplication::font().families());
    else
        font.setFamilies({name});
}

void setFontSize(QFont& font, int size)
{
    if (size > 0) {
        font.setPointSize(size);
        return;
    }
    const QFont standard = QApplication::font();
    if (standard.pointSizeF() > 0)
        font.setPointSizeF(standard.pointSizeF());
    else
        font.setPixelSize(standard.pixelSize());
}

QFont withStyle(QFont font, const TFont& style)
{
    setFontName(font, style.Name);
    setFontSize(font, style.Size);
    font.setBold(style.Bold);
    font.setItalic(style.Italic);
    font.setUnderline(style.UnderLine);
    return font;
}

Qt::Alignment alignment(int code)
{
    switch (code) {
    case 2:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case 3:
        return Qt::AlignRight | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

} // namespace TextStyle
