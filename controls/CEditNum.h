#pragma once

#include "common/VersionRule.h"
#include "controls/NumberText.h"

#include <QColor>
#include <QLineEdit>
#include <QString>

class TFont;

// A text field for one number, integer or real. Every text change is filtered character by
// character and tested against optional bounds; an accepted entry becomes the value and is
// reported through ValueChanged when it differs from the value reported or set last.
//
// The field is the widget itself; Margin is kept as contents margins, so the control is the field
// plus Margin on every side, as its hosts lay it out. The rules of the text itself (filters,
// conversions, format, range) are those of NumberText.
class CEditNum : public QLineEdit, public NumberText {
    Q_OBJECT

public:
    static constexpr ComponentVersion VersionTexts{"CEditNum", "2.0.5", "2.0.5"};

    explicit CEditNum(QWidget* parent = nullptr);

    // The text field; the control is its own field.
    QLineEdit* EF() { return this; }
    // The field's rectangle inside the control.
    QRect fieldRect() const { return contentsRect(); }

    void SetValue(double v);
    void SetValue(int i);
    void SetMaxValue(int bound);
    void SetMaxValue(double bound);
    void SetMinValue(int bound);
    void SetMinValue(double bound);
    void SetLangage();
    void SetStep(double step);
    void SetStep(int step);
    void Increase();
    void Decrease();
    void Resize(int margin, int width);
    double GetValue() const { return Value; }
    void SetTextColor(const QColor& c);
    void SetBackColor(const QColor& c);
    void SetTextBold(bool b);
    void SetTextItalic(bool b);
    void SetTextUnderline(bool b);
    void SetTextSize(int size);
    void SetTextFont(const QString& name);
    void SetTextAlign(int code);
    void SetTextFont(const TFont& f);

    // Run on every activation of the host window: current language, size kept to the font.
    void Event_Activate();

    int Margin = 0;
    double DPas = 0;
    QString AFormat;
    int IPas = 0;

Q_SIGNALS:
    void ValueChanged(double value);

protected:
    bool event(QEvent* event) override;

private:
    // The component version check; nothing calls it.
    void CheckVersion();
    void EF_TextChange();
    void EF_Open();
    bool EntryIntIsOk(const QString& s);
    bool EntryRealIsOk(const QString& s);
    bool EntryIsOk(const QString& s, bool real);
    void writeStepText(const QString& s);
    void markReported();
    void step(int direction);
    void setFieldSize(int width, int height);
    void setTextColour(const QColor& c);

    double Value = 0;
    int State = 0;
    bool TextCanChange = false;
    int Type = 0;
    int IMaxValue = 0;
    double DMinValue = 0;
    bool HasMaxValue = false;
    bool HasMinValue = false;
    // The range messages of the language last applied (SetLangage).
    struct RangeTexts {
        QString StrMin;
        QString StrMax;
    };
    RangeTexts Texts;
    bool WarningFired = false;
    double LastValue = 0;
    bool HasReported = false; // nothing reported yet, so the first accepted entry is always reported
    QColor BackColor = QColor(QRgb(0x000000));
    double DMaxValue = 0;
    int IMinValue = 0;
};
