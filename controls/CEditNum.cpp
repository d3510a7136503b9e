#include "controls/CEditNum.h"

#include "common/UILanguage.h"
#include "controls/SystemBeep.h"
#include "controls/TFont.h"
#include "controls/TextStyle.h"
#include "platform/Conversions.h"
#include "platform/MessageService.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool isSign(QChar c)
{
    return c == u'-' || c == u'+';
}

int saturate(qint64 n)
{
    if (n > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (n < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(n);
}

QColor systemTextColour()
{
    return QApplication::palette().color(QPalette::Text);
}

QString decimalSeparator()
{
    return QLocale().decimalPoint() == QLatin1String(",") ? QStringLiteral(",") : QStringLiteral(".");
}

const QString kRealMessageFormat = QStringLiteral("-#.000000e");

} // namespace

CEditNum::CEditNum(QWidget* parent) : QLineEdit(parent)
{
    // Design values of the field and the control.
    setFrame(true);
    setFocusPolicy(Qt::StrongFocus);
    setAlignment(TextStyle::alignment(2));
    setFieldSize(80, 22);
    connect(this, &QLineEdit::textChanged, this, [this] { EF_TextChange(); });

    EF_Open();

    // Open of the control.
    SetLangage();
    TextCanChange = true;
    setFieldSize(fieldRect().width(), fieldRect().height());
    AFormat = QStringLiteral("-###.0##");
    EF_Open();
    HasMaxValue = false;
    HasMinValue = false;
}

void CEditNum::EF_Open()
{
    QFont f = font();
    TextStyle::setFontName(f, QStringLiteral("System"));
    TextStyle::setFontSize(f, 0);
    f.setBold(false);
    f.setItalic(false);
    f.setUnderline(false);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::Text, QColor(QRgb(0x000000)));
    p.setColor(QPalette::Base, QColor(QRgb(0xFFFFFF)));
    setPalette(p);
}

void CEditNum::setFieldSize(int width, int height)
{
    setContentsMargins(Margin, Margin, Margin, Margin);
    resize(width + 2 * Margin, height + 2 * Margin);
}

void CEditNum::setTextColour(const QColor& c)
{
    QPalette p = palette();
    p.setColor(QPalette::Text, c);
    setPalette(p);
}

bool CEditNum::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        Event_Activate();
    return QLineEdit::event(event);
}

void CEditNum::Event_Activate()
{
    SetLangage();
    Resize(Margin, fieldRect().width());
}

// ---- Text change and validation ----

void CEditNum::EF_TextChange()
{
    if (!TextCanChange)
        return;
    WarningFired = false;
    if (Type == 2) {
        if (!EntryRealIsOk(text())) {
            SystemBeep::beep();
            return;
        }
        Value = readReal(text());
    } else if (Type == 0) {
        if (!EntryIntIsOk(text())) {
            SystemBeep::beep();
            return;
        }
        Value = readPlain(text());
    } else {
        return;
    }
    if (!HasReported || Value != LastValue) {
        const double reported = Value;
        HasReported = true;
        Q_EMIT ValueChanged(reported);
        LastValue = reported;
    }
}

bool CEditNum::EntryIntIsOk(const QString& s)
{
    return EntryIsOk(s, false);
}

bool CEditNum::EntryRealIsOk(const QString& s)
{
    return EntryIsOk(s, true);
}

bool CEditNum::EntryIsOk(const QString& s, bool real)
{
    auto filter = [real](QChar c, int& state) { return real ? RealExpect(c, state) : IntExpect(c, state); };

    State = 0;
    setTextColour(systemTextColour());

    // Every refused character goes in one pass (a paste may bring several), so the text left in
    // the field is exactly the one validated below and the value always matches it.
    QString cleaned;
    cleaned.reserve(s.size());
    qsizetype firstRefused = -1;
    int probe = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (filter(s.at(i), probe))
            cleaned.append(s.at(i));
        else if (firstRefused < 0)
            firstRefused = i;
    }
    if (firstRefused >= 0) {
        TextCanChange = false;
        setText(cleaned);
        TextCanChange = true;
        setCursorPosition(static_cast<int>(firstRefused));
        SystemBeep::beep();
    }

    for (const QChar c : cleaned)
        filter(c, State);
    // The range is that of the whole text, the same after every character: testing it once
    // keeps a long paste from reading the text again for each of its characters.
    if (!cleaned.isEmpty()) {
        if (HasMinValue) {
            if (real) {
                const double v = readReal(text());
                if (v < DMinValue && !WarningFired) {
                    platform::MsgBox(rangeMessage(StrMin, formatReal(v, kRealMessageFormat),
                                                  formatReal(DMinValue, kRealMessageFormat)));
                    setTextColour(QColor(QRgb(0xFF0000)));
                    WarningFired = true;
                    return false;
                }
            } else {
                const int v = platform::toInt(readPlain(text()));
                if (v < IMinValue && !WarningFired) {
                    platform::MsgBox(rangeMessage(StrMin, QString::number(v), QString::number(IMinValue)));
                    setTextColour(QColor(QRgb(0xFF0000)));
                    WarningFired = true;
                    return false;
                }
            }
        }
        if (HasMaxValue) {
            if (real) {
                const double v = readReal(text());
                if (v > DMaxValue && !WarningFired) {
                    platform::MsgBox(rangeMessage(StrMax, formatReal(v, kRealMessageFormat),
                                                  formatReal(DMaxValue, kRealMessageFormat)));
                    setTextColour(QColor(QRgb(0xFF0000)));
                    WarningFired = true;
                    return false;
                }
            } else {
                const int v = platform::toInt(readPlain(text()));
                if (v > IMaxValue && !WarningFired) {
                    platform::MsgBox(rangeMessage(StrMax, QString::number(v), QString::number(IMaxValue)));
                    setTextColour(QColor(QRgb(0xFF0000)));
                    WarningFired = true;
                    return false;
                }
            }
        }
    }
    return true;
}

QString CEditNum::rangeMessage(const QString& templ, const QString& value, const QString& bound) const
{
    const qsizetype comma = templ.indexOf(u',');
    const QString before = comma < 0 ? templ : templ.left(comma);
    const QString after = comma < 0 ? QString() : templ.mid(comma + 1);
    return before + value + after + bound + QLatin1Char(')');
}

bool CEditNum::IntExpect(QChar c, int& state)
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

bool CEditNum::RealExpect(QChar c, int& state)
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

// ---- Number conversions ----

double CEditNum::readPlain(const QString& s)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && isSign(s.at(i))) {
        negative = s.at(i) == u'-';
        ++i;
    }
    double n = 0;
    for (; i < s.size() && isDigit(s.at(i)); ++i)
        n = n * 10 + (s.at(i).unicode() - u'0');
    return negative ? -n : n;
}

double CEditNum::readReal(const QString& s)
{
    // Keep the longest leading part that is a whole number: sign, digits, separator, digits, then
    // an exponent only when it has digits.
    QString n;
    qsizetype i = 0;
    if (i < s.size() && isSign(s.at(i)))
        n.append(s.at(i++));
    bool digits = false;
    while (i < s.size() && isDigit(s.at(i))) {
        n.append(s.at(i++));
        digits = true;
    }
    if (i < s.size() && (s.at(i) == u'.' || s.at(i) == u',')) {
        n.append(u'.');
        ++i;
        while (i < s.size() && isDigit(s.at(i))) {
            n.append(s.at(i++));
            digits = true;
        }
    }
    if (!digits)
        return 0;
    if (i < s.size() && (s.at(i) == u'e' || s.at(i) == u'E')) {
        QString e = QStringLiteral("e");
        qsizetype j = i + 1;
        if (j < s.size() && isSign(s.at(j)))
            e.append(s.at(j++));
        bool expDigits = false;
        while (j < s.size() && isDigit(s.at(j))) {
            e.append(s.at(j++));
            expDigits = true;
        }
        if (expDigits)
            n.append(e);
    }
    if (n.endsWith(u'.'))
        n.append(u'0');
    if (n.startsWith(u'.') || n.startsWith(QLatin1String("-.")) || n.startsWith(QLatin1String("+.")))
        n.insert(n.indexOf(u'.'), u'0');
    bool ok = false;
    const double v = QLocale::c().toDouble(n, &ok);
    if (ok && std::isfinite(v))
        return v;
    // Only an exponent beyond the range of a real gets here: an underflow reads as 0, an overflow
    // saturates rather than give infinity.
    if (v == 0)
        return 0;
    return n.startsWith(u'-') ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
}

QString CEditNum::formatReal(double v, const QString& pattern)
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

// ---- Public operations ----

void CEditNum::SetValue(double v)
{
    Value = v;
    TextCanChange = false;
    setText(formatReal(v, AFormat));
    Type = 2;
    TextCanChange = true;
}

void CEditNum::SetValue(int i)
{
    Value = static_cast<double>(i);
    TextCanChange = false;
    setText(QString::number(i));
    Type = 0;
    TextCanChange = true;
}

void CEditNum::SetMaxValue(int bound)
{
    IMaxValue = bound;
    HasMaxValue = true;
}

void CEditNum::SetMaxValue(double bound)
{
    DMaxValue = bound;
    HasMaxValue = true;
}

void CEditNum::SetMinValue(int bound)
{
    IMinValue = bound;
    HasMinValue = true;
}

void CEditNum::SetMinValue(double bound)
{
    DMinValue = bound;
    HasMinValue = true;
}

void CEditNum::SetLangage()
{
    switch (::Langage) {
    case 0:
        StrMin = QStringLiteral("The value (,) is less than the minimum allowed (");
        StrMax = QStringLiteral("The value (,) is greater than the maximum allowed (");
        break;
    case 1:
        StrMin = QStringLiteral("La valeur (,) est inférieure au minimum permis (");
        StrMax = QStringLiteral("La valeur (,) est supérieure au maximum permis (");
        break;
    case 2:
        StrMin = QStringLiteral("Der Wert (,) ist kleiner als die minimal zulässige (");
        StrMax = QStringLiteral("Der Wert (,) ist größer als die maximal erlaubte (");
        break;
    default:
        break;
    }
}

void CEditNum::SetStep(double step)
{
    DPas = std::fabs(step);
}

void CEditNum::SetStep(int step)
{
    IPas = saturate(std::abs(static_cast<qint64>(step)));
}

void CEditNum::Increase()
{
    step(+1);
}

void CEditNum::Decrease()
{
    step(-1);
}

void CEditNum::step(int direction)
{
    if (Type == 0) {
        int n = saturate(static_cast<qint64>(platform::toInt(readPlain(text()))) +
                         direction * static_cast<qint64>(IPas));
        if (HasMaxValue && n > IMaxValue)
            n = IMaxValue;
        if (HasMinValue && n < IMinValue)
            n = IMinValue;
        writeStepText(QString::number(n));
        Value = n;
    } else if (Type == 2) {
        double d = readReal(text()) + direction * DPas;
        if (HasMaxValue && d > DMaxValue)
            d = DMaxValue;
        if (HasMinValue && d < DMinValue)
            d = DMinValue;
        writeStepText(formatReal(d, AFormat));
        Value = d;
    }
}

void CEditNum::writeStepText(const QString& s)
{
    // A step always validates its result, also when the field already shows that text (a red
    // out-of-range text clamped to itself must still be checked and recoloured).
    if (text() == s)
        EF_TextChange();
    else
        setText(s);
}

void CEditNum::Resize(int margin, int width)
{
    const int height = platform::toInt(QFontMetrics(font()).height() * 1.5);
    Margin = std::max(margin, 5);
    setFieldSize(width, height);
}

void CEditNum::SetTextColor(const QColor& c)
{
    setTextColour(c);
}

void CEditNum::SetBackColor(const QColor& c)
{
    BackColor = c;
}

void CEditNum::SetTextBold(bool b)
{
    QFont f = font();
    f.setBold(b);
    setFont(f);
}

void CEditNum::SetTextItalic(bool b)
{
    QFont f = font();
    f.setItalic(b);
    setFont(f);
}

void CEditNum::SetTextUnderline(bool b)
{
    QFont f = font();
    f.setUnderline(b);
    setFont(f);
}

void CEditNum::SetTextSize(int size)
{
    QFont f = font();
    TextStyle::setFontSize(f, size);
    setFont(f);
}

void CEditNum::SetTextFont(const QString& name)
{
    QFont f = font();
    TextStyle::setFontName(f, name);
    setFont(f);
}

void CEditNum::SetTextAlign(int code)
{
    setAlignment(TextStyle::alignment(code));
}

void CEditNum::SetTextFont(const TFont& f)
{
    SetTextFont(f.Name);
    SetTextSize(f.Size);
    SetTextColor(f.Colour);
    SetTextBold(f.Bold);
    SetTextItalic(f.Italic);
    SetTextUnderline(f.UnderLine);
}
