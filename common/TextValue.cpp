#include "common/TextValue.h"

#include "platform/Conversions.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace TextValue {

double Val(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t')))
        ++i;
    const qsizetype start = i;
    if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        ++i;
    const qsizetype digitsStart = i;
    while (i < n && text.at(i).isDigit() && text.at(i).unicode() < 128)
        ++i;
    bool anyDigit = i > digitsStart;
    if (i < n && text.at(i) == QLatin1Char('.')) {
        const qsizetype fracStart = ++i;
        while (i < n && text.at(i).isDigit() && text.at(i).unicode() < 128)
            ++i;
        anyDigit = anyDigit || i > fracStart;
    }
    if (!anyDigit)
        return 0.0;
    qsizetype end = i;
    if (i < n && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < n && (text.at(j) == QLatin1Char('-') || text.at(j) == QLatin1Char('+')))
            ++j;
        const qsizetype expStart = j;
        while (j < n && text.at(j).isDigit() && text.at(j).unicode() < 128)
            ++j;
        if (j > expStart)
            end = j;
    }
    bool ok = false;
    const double v = QLocale::c().toDouble(text.mid(start, end - start), &ok);
    if (!ok || !std::isfinite(v)) {
        // Only an exponent too large for a double gets here.
        if (text.mid(start, 1) == QLatin1String("-"))
            return -std::numeric_limits<double>::max();
        return std::numeric_limits<double>::max();
    }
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
