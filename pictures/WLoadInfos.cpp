#include "pictures/WLoadInfos.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

namespace {
QLabel* infoLabel(QWidget* parent, const char* name, int top)
{
    auto* l = new QLabel(parent);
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
    LabelInfos = infoLabel(this, "LabelInfos", 14);
    PGWheel = new QProgressBar(this);
    PGWheel->setObjectName(QStringLiteral("PGWheel"));
    PGWheel->setRange(0, 0); // turning without an end
    PGWheel->setTextVisible(false);
    PGWheel->setGeometry(182, 46, 100, 16);
    LabelLookForMask = infoLabel(this, "LabelLookForMask", 73);
}

void WLoadInfos::Show()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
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
