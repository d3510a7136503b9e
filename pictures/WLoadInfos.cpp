#include "pictures/WLoadInfos.h"

#include "pictures/PGWheel.h"
#include "platform/Environment.h"

#include <QCoreApplication>
#include <QLabel>
#include <QShowEvent>
#include <QTimer>

namespace {
QLabel* infoLabel(QWidget* parent, const char* name, int top, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignCenter);
    l->setGeometry(20, top, 424, 20);
    return l;
}
} // namespace

WLoadInfos::WLoadInfos()
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("WLoadInfos"));
    // The same title in every language.
    setWindowTitle(QStringLiteral("Chargement"));
    setFixedSize(464, 120);
    // The picture is read beside the event loop: meanwhile the board paints, but takes no input.
    setWindowModality(Qt::ApplicationModal);
    LabelInfos = infoLabel(this, "LabelInfos", 14, QStringLiteral("Ouverture du fichier: tirevanule.jpg"));
    PGWheel = new ::PGWheel(this);
    PGWheel->setObjectName(QStringLiteral("PGWheel"));
    // Centred under the file line.
    PGWheel->setGeometry(224, 46, 16, 16);
    PGWheel->hide();
    TimerInfos = new QTimer(this);
    TimerInfos->setObjectName(QStringLiteral("TimerInfos"));
    TimerInfos->setInterval(200);
    connect(TimerInfos, &QTimer::timeout, this, &WLoadInfos::TimerInfos_Action);
    LabelLookForMask =
        infoLabel(this, "LabelLookForMask", 73, QStringLiteral("Überprüfung des Vorhandenseins einer Maske..."));
}

void WLoadInfos::Show()
{
    const QRect area = platform::Environment::instance().availableGeometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    show();
    raise();
    RefreshNow();
}

void WLoadInfos::Hide()
{
    hide();
}

void WLoadInfos::RefreshNow()
{
    if (!isVisible())
        return;
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void WLoadInfos::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Once per showing: a window system that hands the window back and forth must not clear the
    // mask line in the middle of a search.
    if (!event->spontaneous())
        Event_Activate();
    else
        TimerInfos->start();
}

void WLoadInfos::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Nothing to turn while nobody sees it.
    TimerInfos->stop();
}

void WLoadInfos::Event_Activate()
{
    PGWheel->show();
    update();
    LabelLookForMask->clear();
    TimerInfos->setSingleShot(false);
    TimerInfos->start(200);
}

void WLoadInfos::TimerInfos_Action()
{
    PGWheel->show();
    PGWheel->Step();
}
