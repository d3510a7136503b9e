/*
 * Runs the recent-files dialog: each showing centres it over the main window and refills the popup
 * from RecentsModule. Choosing a row reopens that file and hides the window, and the button erases
 * the whole list after a Yes. A right-click on the popup goes through eventFilter, which builds a
 * one-item menu to remove the chosen entry. CanChange is false while Init refills the popup, and
 * PPRecents_Change ignores any row reported in that time.
 */
#include "dialogs/WRecents.h"

#include "board/MW.h"
#include "common/AppLink.h"
#include "dialogs/DialogText.h"
#include "dialogs/RecentsModule.h"
#include "platform/Conversions.h"
#include "platform/MessageService.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>

WRecents::WRecents()
{
    setObjectName(QStringLiteral("WRecents"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The same title in every language.
    setWindowTitle(QStringLiteral("Fichiers récents"));
    setFixedSize(300, 94);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);

    PBErase = new QPushButton(this);
    PBErase->setObjectName(QStringLiteral("PBErase"));
    PBErase->setGeometry(20, 14, 260, 16);
    PPRecents = new QComboBox(this);
    PPRecents->setObjectName(QStringLiteral("PPRecents"));
    PPRecents->setGeometry(20, 39, 260, 20);
    DialogText::setTextSize(PPRecents, 12);
    // The dialog watches the popup's events so that eventFilter can put its own context menu in
    // place of the default one.
    PPRecents->installEventFilter(this);

    connect(PBErase, &QPushButton::clicked, this, &WRecents::PBErase_Action);
    // Only the player's choice counts, also a choice of the row already shown.
    connect(PPRecents, &QComboBox::activated, this, &WRecents::PPRecents_Change);
}

void WRecents::ShowModal()
{
    exec();
}

void WRecents::showEvent(QShowEvent* event)
{
    // Placement and refill come before the base handling of the show event.
    Event_Activate();
    QDialog::showEvent(event);
}

void WRecents::Event_Activate()
{
    const QRect board = MW::instance()->geometry();
    // Horizontal centring: a 1000-wide main window at left 100 with this 300-wide window gives 100
    // + toInt(700 / 2.0) = 450.
    const int left = board.left() + platform::toInt((board.width() - width()) / 2.0);
    setGeometry(left, board.top() + 48, width(), height());
    Init();
}

void WRecents::Init()
{
    using namespace RecentsModule;
    CanChange = false;
    PBErase->setText(StrEraseRecents);
    PBErase->resize(PBErase->width(), 16);
    DialogText::fitToWidth(PBErase, 10);
    PPRecents->resize(PPRecents->width(), 20);
    PPRecents->clear();
    // Row 0 is the heading, so entry i sits at row i + 1; PPRecents_Change and the context menu
    // subtract one.
    PPRecents->addItem(StrRecentList);
    for (int i = 1; i <= NbRecents; ++i)
        PPRecents->addItem(RecentKey(i - 1));
    PPRecents->setCurrentIndex(0);
    CanChange = true;
}

void WRecents::PBErase_Action()
{
    const int answer = platform::MsgBox(RecentsModule::StrEraseQuestion, platform::MessageService::StyleWarningYesNo);
    if (answer != platform::MessageService::AnswerYes)
        return;
    RecentsModule::EraseRecents();
    // Hiding a dialog also ends a running exec(), so ShowModal returns.
    hide();
}

void WRecents::PPRecents_Change(int row)
{
    if (!CanChange)
        return;
    // A path that names no file opens nothing.
    if (row > 0) {
        if (const std::optional<platform::FileItem> file = RecentsModule::RecentFile(row - 1))
            AppLink::instance().readThisFile(*file);
    }
    hide();
}

bool WRecents::PPRecents_ConstructContextualMenu(QMenu* base, int x, int y)
{
    Q_UNUSED(x);
    Q_UNUSED(y);
    const int row = PPRecents->currentIndex();
    // The heading (row 0) or no current row (-1) gets no menu.
    if (row <= 0)
        return false;
    const int entry = row - 1;
    // The entry index is fixed when the menu is built; Init after the removal rebuilds the rows,
    // so the indices match the shortened list again.
    QAction* erase = base->addAction(RecentsModule::StrEraseItem + QStringLiteral(": ") + RecentsModule::RecentKey(entry));
    erase->setData(QStringLiteral("del"));
    // The item does what it says: that entry leaves the list, and the popup shows the rest.
    connect(erase, &QAction::triggered, this, [this, entry] {
        RecentsModule::RemoveRecent(entry);
        Init();
    });
    return true;
}

bool WRecents::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == PPRecents && event->type() == QEvent::ContextMenu) {
        auto* request = static_cast<QContextMenuEvent*>(event);
        QMenu menu;
        if (PPRecents_ConstructContextualMenu(&menu, request->x(), request->y()))
            menu.exec(request->globalPos());
        // The event is consumed even when no menu was built, so the popup's own context menu never
        // appears.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
