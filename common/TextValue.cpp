#include "common/TextValue.h"

#include "common/LeadingNumber.h"
#include "platform/Conversions.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace TextValue {

double Val(const QString& text)
{
    const LeadingNumber number(text, LeadingNumber::Syntax{.skipBlanks = true});
    bool representable = true;
    const double v = number.value(&representable);
    // A number beyond the range of a double, either way, reads as the largest of its sign.
    if (!representable)
        return number.isNegative() ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
    return v;
}

int IntegerOf(const QString& text)
{
    return platform::toInt(Val(text));
}

double RealOf(const QString& text, bool* ok)
{
    QString t = text.trimmed();
    // The writer uses the user's decimal separator; a file written under another locale has
    // the other one. Without grouping, a single ',' can only be a decimal separator.
    if (t.count(QLatin1Char(',')) == 1 && !t.contains(QLatin1Char('.')))
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool parsed = false;
    const double v = QLocale::c().toDouble(t, &parsed);
    const bool good = parsed && std::isfinite(v);
    if (ok)
        *ok = good;
    return good ? v : 0.0;
}

} // namespace TextValue
