#pragma once

#include <QString>
#include <QStringView>

// The number a text starts with: an optional sign, digits, a decimal part and an exponent, each
// as far as the text goes; whatever follows is ignored. The numeric field and the preferences
// reader both read numbers this way, each with its own syntax.
class LeadingNumber {
public:
    // The forms a scan accepts. Digits are "0" to "9" only.
    struct Syntax {
        bool skipBlanks = false; // leading spaces and tabs
        bool fraction = true;    // a decimal part after "."
        bool comma = false;      // "," as the decimal separator too
        bool exponent = true;    // "e" or "E", an optional sign and at least one digit
    };

    LeadingNumber(QStringView text, const Syntax& syntax);

    static bool isDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }
    static bool isSign(QChar c) { return c == u'-' || c == u'+'; }

    // False when no digit stands before or after the separator: the text holds no number.
    bool hasDigits() const { return m_hasDigits; }
    // The sign read, also when no digit follows it.
    bool isNegative() const { return m_negative; }
    // The digits before the separator.
    const QString& wholeDigits() const { return m_whole; }
    // The number in the C locale's form: sign, digits, "." and digits, "e", sign and digits.
    const QString& text() const { return m_text; }
    // The nearest double: 0 without digits, 0 for an underflow, the largest double of the sign
    // for an overflow. *representable is false for the last two.
    double value(bool* representable = nullptr) const;

private:
    QString m_text;
    QString m_whole;
    bool m_negative = false;
    bool m_hasDigits = false;
};
