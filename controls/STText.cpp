#include "controls/STText.h"

#include "controls/TFont.h"
#include "controls/TextStyle.h"
#include "platform/Conversions.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLabel>
#include <cmath>

STText::STText(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    resize(147, 20);

    m_st = new QLabel(this);
    m_st->setObjectName(QStringLiteral("ST"));
    m_st->setGeometry(0, 0, 135, 20);
    m_st->setTextFormat(Qt::PlainText);
    m_st->setWordWrap(false);
    m_st->setMargin(0);
    m_st->setIndent(0);
    m_st->setTextInteractionFlags(Qt::NoTextInteraction);
    Margin = 0;

    SetTextMargin(0);
    SetTextAlign(0);
    SetTextColor(QColor(QRgb(0x000000)));
    SetTextFont(QStringLiteral("System"));
    SetTextSize(12);
    SetTextBold(false);
    SetTextItalic(false);
    SetTextUnderline(false);
    SetTextTransparent(true);
}

void STText::SetText(const QString& s)
{
    m_st->setText(s);
    Resize();
}

void STText::SetTextFont(const QString& name)
{
    QFont f = m_st->font();
    TextStyle::setFontName(f, name);
    m_st->setFont(f);
}

void STText::SetTextSize(int size)
{
    QFont f = m_st->font();
    TextStyle::setFontSize(f, size);
    m_st->setFont(f);
}

void STText::SetTextColor(const QColor& c)
{
    QPalette p = m_st->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    m_st->setPalette(p);
}

void STText::SetTextMargin(int m)
{
    Margin = m;
}

void STText::SetTextBold(bool b)
{
    QFont f = m_st->font();
    f.setBold(b);
    m_st->setFont(f);
}

void STText::SetTextItalic(bool b)
{
    QFont f = m_st->font();
    f.setItalic(b);
    m_st->setFont(f);
}

void STText::SetTextUnderline(bool b)
{
    QFont f = m_st->font();
    f.setUnderline(b);
    m_st->setFont(f);
}

void STText::ReSetText(const QString& s)
{
    m_st->setText(s);
}

void STText::SetTextAlign(int code)
{
    m_st->setAlignment(TextStyle::alignment(code));
}

void STText::SetTextTransparent(bool)
{
    // The caption sits in a control that already shows its parent through; nothing to change.
}

void STText::SetText(const QString& s, const TFont& f)
{
    SetTextFont(f);
    m_st->setText(s);
    Resize();
}

void STText::SetTextFont(const TFont& f)
{
    m_st->setFont(TextStyle::withStyle(m_st->font(), f));
    SetTextColor(f.Colour);
}

void STText::Resize()
{
    if (!m_st->text().isEmpty())
        SetSTWhidth();
    else
        m_st->resize(0, m_st->height());
    resize(m_st->width() + 2 * Margin, m_st->height() + 2 * Margin);
    m_st->move(Margin, Margin);
}

void STText::SetSTWhidth()
{
    const QFont font = m_st->font();
    const int h = QFontMetrics(font).height();
    double w = QFontMetricsF(font).horizontalAdvance(m_st->text());
    if (font.bold())
        w += 0.3 * h;
    // Rounded up so the last glyph is never clipped.
    m_st->resize(platform::toInt(std::ceil(w)), h);
    resize(m_st->width() + 2 * Margin, m_st->height() + 2 * Margin);
}

void STText::CheckVersion()
{
    CheckComponentVersion(VersionTexts);
}
