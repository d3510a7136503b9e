#include "controls/CombiEditNumStd.h"

#include "controls/CEditNum.h"
#include "controls/CombiLayout.h"
#include "controls/STText.h"
#include "controls/TFont.h"
#include "controls/UpDownArrows.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>

CombiEditNumStd::CombiEditNumStd(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    resize(100, 50);

    m_editNum = new CEditNum(this);
    m_editNum->setObjectName(QStringLiteral("EditNumC"));
    m_editNum->setGeometry(11, 25, 50, 22);
    m_editNum->hide();

    m_stText = new STText(this);
    m_stText->setObjectName(QStringLiteral("STTextC"));
    m_stText->setGeometry(11, 0, 80, 22);
    m_stText->hide();

    m_arrows = new UpDownArrows(this);
    m_arrows->setObjectName(QStringLiteral("ArrowUDC"));
    m_arrows->setGeometry(64, 25, 11, 23);
    m_arrows->hide();

    connect(m_editNum, &CEditNum::ValueChanged, this, &CombiEditNumStd::EditNumC_ValueChanged);
    connect(m_arrows, &UpDownArrows::Up, this, &CombiEditNumStd::ArrowUDC_Up);
    connect(m_arrows, &UpDownArrows::Down, this, &CombiEditNumStd::ArrowUDC_Down);
    m_editNum->installEventFilter(this);

    // Open
    m_arrows->resize(11, 23);
    Setlangage();
}

bool CombiEditNumStd::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        Event_Activate();
    return QWidget::event(event);
}

bool CombiEditNumStd::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editNum && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up) {
            ArrowUDC_Up();
            return true;
        }
        if (key == Qt::Key_Down) {
            ArrowUDC_Down();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CombiEditNumStd::Event_Activate()
{
    m_editNum->SetLangage();
}

void CombiEditNumStd::Setlangage()
{
    m_editNum->SetLangage();
}

void CombiEditNumStd::EditNumC_ValueChanged(double value)
{
    Q_EMIT CValueChanged(value);
}

void CombiEditNumStd::ArrowUDC_Up()
{
    m_editNum->Increase();
    update();
}

void CombiEditNumStd::ArrowUDC_Down()
{
    m_editNum->Decrease();
    update();
}

void CombiEditNumStd::paintEvent(QPaintEvent*)
{
    if (!Outline)
        return;
    QPainter p(this);
    p.setPen(QPen(OutlineColor, 1));
    p.setBrush(Qt::NoBrush);
    // Corner arcs of 2 x Margin across, i.e. a radius of Margin.
    p.drawRoundedRect(QRect(0, 0, width() - 1, height() - 1), Margin, Margin);
}

void CombiEditNumStd::Resize(int margin, int width, const QColor& outlineColour)
{
    m_arrows->hide();
    Margin = margin;
    Outline = true;
    OutlineColor = outlineColour;
    m_editNum->Resize(0, width);
    Dispose();
    m_arrows->show();
    m_editNum->show();
    m_stText->show();
}

void CombiEditNumStd::Resize(int margin, int width)
{
    m_arrows->hide();
    Margin = margin;
    Outline = false;
    OutlineColor = QColor(QRgb(0x7F7F7F));
    m_editNum->Resize(0, width);
    Dispose();
    m_arrows->show();
    m_editNum->show();
    m_stText->show();
}

void CombiEditNumStd::Dispose()
{
    CombiLayout l;
    l.S = m_stText->geometry();
    l.E = m_editNum->geometry();
    l.A = m_arrows->geometry();
    l.Width = width();
    l.Height = height();
    l.Dispose(DispoLeg, DispoArrow, Margin);
    m_stText->move(l.S.topLeft());
    m_editNum->move(l.E.topLeft());
    m_arrows->move(l.A.topLeft());
    resize(l.Width, l.Height);
}

void CombiEditNumStd::SetValue(int value)
{
    m_editNum->SetValue(value);
}

void CombiEditNumStd::SetValue(double value)
{
    m_editNum->SetValue(value);
}

void CombiEditNumStd::SetMaxValue(int bound)
{
    m_editNum->SetMaxValue(bound);
}

void CombiEditNumStd::SetMaxValue(double bound)
{
    m_editNum->SetMaxValue(bound);
}

void CombiEditNumStd::SetMinValue(int bound)
{
    m_editNum->SetMinValue(bound);
}

void CombiEditNumStd::SetMinValue(double bound)
{
    m_editNum->SetMinValue(bound);
}

void CombiEditNumStd::SetStep(double step)
{
    m_editNum->SetStep(step);
}

void CombiEditNumStd::SetStep(int step)
{
    m_editNum->SetStep(step);
}

void CombiEditNumStd::SetText(const QString& caption)
{
    m_stText->SetText(caption);
}

double CombiEditNumStd::GetValue() const
{
    return m_editNum->GetValue();
}

void CombiEditNumStd::SetValue(double value, const QString& format)
{
    // The value shows in the format already in force; the new one governs the next display.
    m_editNum->SetValue(value);
    m_editNum->AFormat = format;
}

void CombiEditNumStd::SetTextColor(const QColor& c)
{
    m_editNum->SetTextColor(c);
}

void CombiEditNumStd::SetTextFont(const QString& name)
{
    m_editNum->SetTextFont(name);
}

void CombiEditNumStd::SetTextSize(int size)
{
    m_editNum->SetTextSize(size);
}

void CombiEditNumStd::SetTextBold(bool b)
{
    m_editNum->SetTextBold(b);
}

void CombiEditNumStd::SetTextItalic(bool b)
{
    m_editNum->SetTextItalic(b);
}

void CombiEditNumStd::SetTextUnderline(bool b)
{
    m_editNum->SetTextUnderline(b);
}

void CombiEditNumStd::SetTextBold(bool field, bool caption)
{
    m_editNum->SetTextBold(field);
    m_stText->SetTextBold(caption);
}

void CombiEditNumStd::SetTextColor(const QColor& field, const QColor& caption)
{
    m_editNum->SetTextColor(field);
    m_stText->SetTextColor(caption);
}

void CombiEditNumStd::SetTextFont(const QString& field, const QString& caption)
{
    m_editNum->SetTextFont(field);
    m_stText->SetTextFont(caption);
}

void CombiEditNumStd::SetTextItalic(bool field, bool caption)
{
    m_editNum->SetTextItalic(field);
    m_stText->SetTextItalic(caption);
}

void CombiEditNumStd::SetTextSize(int field, int caption)
{
    m_editNum->SetTextSize(field);
    m_stText->SetTextSize(caption);
}

void CombiEditNumStd::SetTextUnderline(bool field, bool caption)
{
    m_editNum->SetTextUnderline(field);
    m_stText->SetTextUnderline(caption);
}

void CombiEditNumStd::SetTextTransparent(bool b)
{
    m_stText->SetTextTransparent(b);
}

void CombiEditNumStd::SetTextFont(const TFont& f)
{
    m_editNum->SetTextFont(f);
}

void CombiEditNumStd::SetTextFont(const TFont& field, const TFont& caption)
{
    m_editNum->SetTextFont(field);
    m_stText->SetTextFont(caption);
}

void CombiEditNumStd::CheckVersion()
{
    CheckComponentVersion(VersionTexts);
}
