#pragma once

#include "common/VersionRule.h"

#include <QColor>
#include <QWidget>

class CEditNum;
class STText;
class TFont;
class UpDownArrows;

// A spin control for one number: a numeric field, a caption and up/down arrows, arranged by
// DispoLeg and DispoArrow at each Resize. It keeps no number of its own: the field holds the
// value, and the field's ValueChanged comes out as CValueChanged.
//
// A host sets DispoLeg/DispoArrow, then SetText, Resize, the bounds, the value and the step.
class CombiEditNumStd : public QWidget {
    Q_OBJECT

public:
    static constexpr ComponentVersion VersionTexts{"CombiEditNumStd", "2.0.5", "2.0.5"};

    explicit CombiEditNumStd(QWidget* parent = nullptr);

    CEditNum* EditNumC() const { return m_editNum; }
    STText* STTextC() const { return m_stText; }
    UpDownArrows* ArrowUDC() const { return m_arrows; }

    void SetValue(int value);
    void SetValue(double value);
    void SetMaxValue(int bound);
    void SetMaxValue(double bound);
    void SetMinValue(int bound);
    void SetMinValue(double bound);
    void SetStep(double step);
    void SetStep(int step);
    void SetText(const QString& caption);
    double GetValue() const;
    void Resize(int margin, int width, const QColor& outlineColour);
    void Resize(int margin, int width);
    void SetValue(double value, const QString& format);
    void SetTextColor(const QColor& c);
    void SetTextFont(const QString& name);
    void SetTextSize(int size);
    void SetTextBold(bool b);
    void SetTextItalic(bool b);
    void SetTextUnderline(bool b);
    void SetTextBold(bool field, bool caption);
    void SetTextColor(const QColor& field, const QColor& caption);
    void SetTextFont(const QString& field, const QString& caption);
    void SetTextItalic(bool field, bool caption);
    void SetTextSize(int field, int caption);
    void SetTextUnderline(bool field, bool caption);
    void SetTextTransparent(bool b);
    void SetTextFont(const TFont& f);
    void SetTextFont(const TFont& field, const TFont& caption);

    // Run on every activation of the host window: the field takes the current language's messages.
    void Event_Activate();

    bool outline() const { return Outline; }
    QColor outlineColor() const { return OutlineColor; }
    int margin() const { return Margin; }

    // 0 caption above, 1 caption left of the field, 2 caption right of the field, 3 caption below.
    int DispoLeg = 0;
    // With the caption above or below: 0 arrows right of the field, 1 left of it.
    int DispoArrow = 0;

Q_SIGNALS:
    void CValueChanged(double value);

protected:
    bool event(QEvent* event) override;
    // Up and Down in the field step it as the arrows do.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The component version check; nothing calls it.
    void CheckVersion();
    void EditNumC_ValueChanged(double value);
    void ArrowUDC_Up();
    void ArrowUDC_Down();
    void Setlangage();
    void Dispose();

    CEditNum* m_editNum = nullptr;
    STText* m_stText = nullptr;
    UpDownArrows* m_arrows = nullptr;
    bool Outline = false;
    int Margin = 0;
    QColor OutlineColor = QColor(QRgb(0x7F7F7F));
};
