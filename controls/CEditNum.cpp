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
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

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
    State = 0;
    setTextColour(systemTextColour());

    // Every refused character goes in one pass (a paste may bring several), so the text left in
    // the field is exactly the one validated below and the value always matches it.
    const Filtered filtered = filter(s, real);
    const bool refused = filtered.firstRefused >= 0;
    if (refused) {
        TextCanChange = false;
        setText(filtered.text);
        TextCanChange = true;
        setCursorPosition(static_cast<int>(filtered.firstRefused));
    }
    State = filtered.state;

    // The range is that of the whole text, the same after every character: testing it once
    // keeps a long paste from reading the text again for each of its characters.
    if (!filtered.text.isEmpty() && !WarningFired) {
        const Range range{HasMinValue, HasMaxValue, IMinValue, IMaxValue, DMinValue, DMaxValue};
        const QString message = rangeError(text(), real, range, Texts.StrMin, Texts.StrMax);
        if (!message.isEmpty()) {
            platform::MsgBox(message);
            setTextColour(QColor(QRgb(0xFF0000)));
            WarningFired = true;
            // The caller beeps for the refused text: one beep per change, however many faults.
            return false;
        }
    }
    if (refused)
        SystemBeep::beep();
    return true;
}

// ---- Public operations ----

void CEditNum::SetValue(double v)
{
    Value = v;
    markReported();
    TextCanChange = false;
    setText(formatReal(v, AFormat));
    Type = 2;
    TextCanChange = true;
}

void CEditNum::SetValue(int i)
{
    Value = static_cast<double>(i);
    markReported();
    TextCanChange = false;
    setText(QString::number(i));
    Type = 0;
    TextCanChange = true;
}

void CEditNum::markReported()
{
    // What the program sets is what its host shows: the next entry is reported only when it
    // differs from it, also when the field last reported something else in an earlier showing.
    LastValue = Value;
    HasReported = true;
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
    static const UILanguage::Table<RangeTexts> table{{
        {QStringLiteral("The value (,) is less than the minimum allowed ("),
         QStringLiteral("The value (,) is greater than the maximum allowed (")},
        {QStringLiteral("La valeur (,) est inférieure au minimum permis ("),
         QStringLiteral("La valeur (,) est supérieure au maximum permis (")},
        {QStringLiteral("Der Wert (,) ist kleiner als die minimal zulässige ("),
         QStringLiteral("Der Wert (,) ist größer als die maximal erlaubte (")},
    }};
    UILanguage::applyTexts(Texts, table);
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
    setFont(TextStyle::withStyle(font(), f));
    SetTextColor(f.Colour);
}

void CEditNum::CheckVersion()
{
    CheckComponentVersion(VersionTexts);
}
