#pragma once

#include <QChar>
#include <QString>

// The text rules of the numeric field, apart from the widget: which characters it accepts, how
// its text reads as a number, how a number is written and when a number is out of range.
class NumberText {
public:
    // The character filters: whether c is accepted in state, and the state it leads to.
    // A refused character leaves state as it was.
    static bool IntExpect(QChar c, int& state);
    static bool RealExpect(QChar c, int& state);

    // A text run through the filter of its mode, character by character.
    struct Filtered {
        QString text;              // the accepted characters
        qsizetype firstRefused = -1; // where the first refused character stood, -1 for none
        int state = 0;             // the filter's state after the last accepted character
    };
    static Filtered filter(const QString& s, bool real);

    // Number conversions of the field. readPlain reads an optional sign and digits from the start
    // of the text; readReal reads the longest leading real, "." or "," as separator; both give 0
    // for a text that holds no number.
    static double readPlain(const QString& s);
    static double readReal(const QString& s);
    // Formats v by a pattern of the form [-]#..0.0..#[e]: "#" an optional digit, "0" a required
    // one, "." the decimal separator, a trailing "e" a power-of-ten exponent.
    static QString formatReal(double v, const QString& pattern);

    // The bounds in force: integer mode compares with the integer ones, real mode with the real ones.
    struct Range {
        bool hasMin = false;
        bool hasMax = false;
        int intMin = 0;
        int intMax = 0;
        double realMin = 0;
        double realMax = 0;
    };
    // The message for the number of text when it lies below the lower bound (tested first) or
    // above the upper one, from the template of that bound; an empty text when it lies within.
    // Integer mode reads the text as an integer; real mode shows numbers as "-#.000000e".
    static QString rangeError(const QString& text, bool real, const Range& range, const QString& belowTemplate,
                              const QString& aboveTemplate);
    // The template's text before its ",", the value, the text after it, the bound and ")".
    static QString rangeMessage(const QString& templ, const QString& value, const QString& bound);
};
