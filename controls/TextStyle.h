#pragma once

#include <QFont>
#include <QString>

class TFont;

// How the numeric controls' style codes map onto Qt fonts and alignments.
namespace TextStyle {

// "System" (or an empty name) is the application's default family.
void setFontName(QFont& font, const QString& name);
// 0 is the application's default size; other sizes are points.
void setFontSize(QFont& font, int size);
// The font with a whole text style's name, size and style flags (its colour is the caller's).
QFont withStyle(QFont font, const TFont& style);
// Alignment codes: 0 default (left), 1 left, 2 centred, 3 right; others fall back to left.
Qt::Alignment alignment(int code);

} // namespace TextStyle
