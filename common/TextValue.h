#pragma once

#include <QString>

// Numbers read from text the way the preferences file and the language constant need them:
// the number at the start of the text, 0 when it does not start with one.
namespace TextValue {

// Leading blanks, an optional sign, digits, an optional '.' fraction and exponent; anything
// after that is ignored. No number gives 0.
double Val(const QString& text);
// Val made an integer (truncated toward zero, saturated at the int range).
int IntegerOf(const QString& text);
// A real written with either '.' or ',' as its decimal separator. *ok is false, and the
// result 0, when the text holds no finite number.
double RealOf(const QString& text, bool* ok);

} // namespace TextValue
