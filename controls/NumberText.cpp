#include "controls/NumberText.h"

#include "common/LeadingNumber.h"
#include "platform/Conversions.h"
#include "platform/Environment.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool isDigit(QChar c)
{
    return LeadingNumber::isDigit(c);
}

bool isSign(QChar c)
{
    return LeadingNumber::isSign(c);
}

// The system's separator, whatever language the game speaks.
QString decimalSeparator()
{
    return platform::Environment::instance().systemLocale().decimalPoint() == QLatin1String(",")
               ? QStringLiteral(",")
               : QStringLiteral(".");
}

const QString kRealMessageFormat = QStringLiteral("-#.000000e");

} // namespace

// ---- Character filters ----

bool NumberText::IntExpect(QChar c, int& state)
{
    switch (state) {
    case 0:
        if (isSign(c) || isDigit(c)) {
            state = 1;
            return true;
        }
        return false;
    case 1:
        return isDigit(c);
    default:
        return false;
    }
}

bool NumberText::RealExpect(QChar c, int& state)
{
    const bool separator = c == u'.' || c == u',';
    const bool exponent = c == u'e' || c == u'E';
    switch (state) {
    case 0:
        if (isSign(c) || isDigit(c)) {
            state = 1;
            return true;
        }
        if (separator) {
            state = 2;
            return true;
        }
        return false;
    case 1:
        if (isDigit(c))
            return true;
        if (separator) {
            state = 2;
            return true;
        }
        if (exponent) {
            state = 3;
            return true;
        }
        return false;
    case 2:
        if (isDigit(c))
            return true;
        if (exponent) {
            state = 3;
            return true;
        }
        return false;
    case 3:
        if (isSign(c) || isDigit(c)) {
            state = 4;
            return true;
        }
        return false;
    case 4:
        return isDigit(c);
    default:
        return false;
    }
}

NumberText::Filtered NumberText::filter(const QString& s, bool real)
{
    Filtered f;
    f.text.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (real ? RealExpect(s.at(i), f.state) : IntExpect(s.at(i), f.state))
            f.text.append(s.at(i));
        else if (f.firstRefused < 0)
            f.firstRefused = i;
    }
    return f;
}

// ---- Number conversions ----

double NumberText::readPlain(const QString& s)
{
    const LeadingNumber number(s, LeadingNumber::Syntax{.fraction = false, .exponent = false});
    // Digit by digit, so a number beyond the range of a real reads as infinity.
    double n = 0;
    for (const QChar c : number.wholeDigits())
        n = n * 10 + (c.unicode() - u'0');
    return number.isNegative() ? -n : n;
}

double NumberText::readReal(const QString& s)
{
    return LeadingNumber(s, LeadingNumber::Syntax{.comma = true}).value();
}

QString NumberText::formatReal(double v, const QString& pattern)
{
    if (std::isnan(v))
        v = 0;
    else if (std::isinf(v))
        v = v < 0 ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
    if (pattern.isEmpty())
        return QString::number(v);

    QString p = pattern;
    if (p.startsWith(u'-'))
        p.remove(0, 1);
    const bool exponent = p.endsWith(u'e') || p.endsWith(u'E');
    if (exponent)
        p.chop(1);
    const qsizetype dot = p.indexOf(u'.');
    const QString intPart = dot < 0 ? p : p.left(dot);
    const QString fracPart = dot < 0 ? QString() : p.mid(dot + 1);
    const int intRequired = static_cast<int>(intPart.count(u'0'));
    const int fracRequired = static_cast<int>(fracPart.count(u'0'));
    const int fracMax = static_cast<int>(fracPart.size());

    const bool negative = v < 0;
    double a = std::fabs(v);
    int exp = 0;
    QString digits;
    if (exponent) {
        if (a != 0) {
            exp = static_cast<int>(std::floor(std::log10(a)));
            a = a / std::pow(10.0, exp);
        }
        digits = QString::number(a, 'f', fracMax);
        if (digits.startsWith(QLatin1String("10"))) {
            ++exp;
            digits = QString::number(a / 10, 'f', fracMax);
        }
    } else {
        digits = QString::number(a, 'f', fracMax);
    }

    QString whole = digits.section(u'.', 0, 0);
    QString frac = digits.section(u'.', 1, 1);
    while (frac.size() > fracRequired && frac.endsWith(u'0'))
        frac.chop(1);
    while (whole.size() < intRequired)
        whole.prepend(u'0');

    QString out = whole;
    if (!frac.isEmpty())
        out += decimalSeparator() + frac;
    if (exponent)
        out += QString(QLatin1Char('e')) + (exp < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
               QString::number(std::abs(exp));
    const bool anyNonZero =
        std::any_of(digits.cbegin(), digits.cend(), [](QChar c) { return c > u'0' && c <= u'9'; });
    if (negative && anyNonZero)
        out.prepend(u'-');
    return out;
}

// ---- Range ----

QString NumberText::rangeError(const QString& text, bool real, const Range& range, const QString& belowTemplate,
                               const QString& aboveTemplate)
{
    if (real) {
        const double v = readReal(text);
        if (range.hasMin && v < range.realMin)
            return rangeMessage(belowTemplate, formatReal(v, kRealMessageFormat),
                                formatReal(range.realMin, kRealMessageFormat));
        if (range.hasMax && v > range.realMax)
            return rangeMessage(aboveTemplate, formatReal(v, kRealMessageFormat),
                                formatReal(range.realMax, kRealMessageFormat));
        return {};
    }
    const int v = platform::toInt(readPlain(text));
    if (range.hasMin && v < range.intMin)
        return rangeMessage(belowTemplate, QString::number(v), QString::number(range.intMin));
    if (range.hasMax && v > range.intMax)
        return rangeMessage(aboveTemplate, QString::number(v), QString::number(range.intMax));
    return {};
}

QString NumberText::rangeMessage(const QString& templ, const QString& value, const QString& bound)
{
    const qsizetype comma = templ.indexOf(u',');
    const QString before = comma < 0 ? templ : templ.left(comma);
    const QString after = comma < 0 ? QString() : templ.mid(comma + 1);
    return before + value + after + bound + QLatin1Char(')');
}
