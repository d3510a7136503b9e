/*
 * Scans the start of a text once, left to right, copying sign, digits, decimal part and exponent
 * into a C-locale string; value then converts that string with QLocale::c().
 */
#include "common/LeadingNumber.h"

#include <QLocale>
#include <cmath>
#include <limits>

LeadingNumber::LeadingNumber(QStringView text, const Syntax& syntax)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    if (syntax.skipBlanks)
        while (i < n && (text[i] == u' ' || text[i] == u'\t'))
            ++i;
    // The sign is kept even when no digit follows, so "-x" gives isNegative true but hasDigits
    // false.
    if (i < n && isSign(text[i])) {
        m_negative = text[i] == u'-';
        m_text.append(text[i++]);
    }
    const qsizetype wholeStart = i;
    while (i < n && isDigit(text[i]))
        ++i;
    m_whole = text.sliced(wholeStart, i - wholeStart).toString();
    m_text.append(m_whole);
    m_hasDigits = !m_whole.isEmpty();
    // Either separator is written as ".", so "3,5" with comma on becomes "3.5" in text().
    if (syntax.fraction && i < n && (text[i] == u'.' || (syntax.comma && text[i] == u','))) {
        m_text.append(u'.');
        const qsizetype fractionStart = ++i;
        while (i < n && isDigit(text[i]))
            ++i;
        m_text.append(text.sliced(fractionStart, i - fractionStart));
        // A bare fraction such as ".5" counts as a number; "." alone does not.
        m_hasDigits = m_hasDigits || i > fractionStart;
    }
    if (!m_hasDigits || !syntax.exponent || i >= n || (text[i] != u'e' && text[i] != u'E'))
        return;
    // An exponent counts only with its digits.
    qsizetype j = i + 1;
    if (j < n && isSign(text[j]))
        ++j;
    const qsizetype exponentStart = j;
    while (j < n && isDigit(text[j]))
        ++j;
    // Without digits the "e" is dropped: "2e" and "2e+" both give text "2".
    if (j > exponentStart)
        m_text.append(u'e').append(text.sliced(i + 1, j - i - 1));
}

double LeadingNumber::value(bool* representable) const
{
    if (representable)
        *representable = true;
    if (!m_hasDigits)
        return 0;
    bool ok = false;
    const double v = QLocale::c().toDouble(m_text, &ok);
    if (ok && std::isfinite(v))
        return v;
    if (representable)
        *representable = false;
    // Only an exponent or digits beyond the range of a double get here.
    if (v == 0)
        return 0;
    return m_negative ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
}
