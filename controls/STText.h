#pragma once

#include "common/VersionRule.h"

#include <QColor>
#include <QWidget>

class QLabel;
class TFont;

// A one-line caption that sizes itself to its text when the text is set.
class STText : public QWidget {
    Q_OBJECT

public:
    static constexpr ComponentVersion VersionTexts{"STText", "2.0.5", "2.0.5"};

    explicit STText(QWidget* parent = nullptr);

    QLabel* ST() const { return m_st; }

    void SetText(const QString& s);
    void SetTextFont(const QString& name);
    void SetTextSize(int size);
    void SetTextColor(const QColor& c);
    void SetTextMargin(int m);
    void SetTextBold(bool b);
    void SetTextItalic(bool b);
    void SetTextUnderline(bool b);
    void ReSetText(const QString& s);
    void SetTextAlign(int code);
    void SetTextTransparent(bool b);
    void SetText(const QString& s, const TFont& f);
    void SetTextFont(const TFont& f);

    int margin() const { return Margin; }

private:
    // The component version check; nothing calls it.
    void CheckVersion();
    void Resize();
    void SetSTWhidth();

    QLabel* m_st = nullptr;
    int Margin = 1;
};
