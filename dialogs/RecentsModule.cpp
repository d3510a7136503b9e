#include "dialogs/RecentsModule.h"

#include "board/MW.h"
#include "common/MenuBarLink.h"
#include "common/UILanguage.h"
#include "common/Utils.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

namespace RecentsModule {

void reset()
{
    state = State{};
}

} // namespace RecentsModule

void ApplyRecentsLanguage()
{
    using namespace RecentsModule;
    switch (Langage) {
    case 0:
        StrEraseItem = QStringLiteral("Erase this item");
        StrOpenRecent = QStringLiteral("Open a recent file");
        StrRecentList = QStringLiteral("Recent files list");
        StrEraseRecents = QStringLiteral("Erase the recent files list");
        StrEraseQuestion = QStringLiteral("You really want to delete the list of recent files ?");
        break;
    case 1:
        StrEraseItem = QStringLiteral("Effacer cet élément");
        StrOpenRecent = QStringLiteral("Ouvrir un fichier récent");
        StrRecentList = QStringLiteral("Liste des fichiers récents");
        StrEraseRecents = QStringLiteral("Efface la liste des fichiers récents");
        StrEraseQuestion = QStringLiteral("Vous voulez vraiment effacer la liste des fichiers récents ?");
        break;
    case 2:
        StrEraseItem = QStringLiteral("Erase this item");
        StrOpenRecent = QStringLiteral("Letzte Datei öffnen");
        StrRecentList = QStringLiteral("Neueste Dateien Liste");
        StrEraseRecents = QStringLiteral("Erase den letzten Dateilisten");
        StrEraseQuestion = QStringLiteral("Sie wollen wirklich die Liste der zuletzt geöffneten Dateien löschen?");
        break;
    default:
        break;
    }
}

void RemoveMissingRecent(const platform::FileItem& file)
{
    using namespace RecentsModule;
    QStandardItemModel& list = MW::instance()->LBRecents;
    const QString key = file.parent().name() + Utils::PathSeparator() + file.name();
    const int rows = qMin(NbRecents, list.rowCount());
    for (int r = 0; r < rows; ++r) {
        const QStandardItem* cell = list.item(r, 0);
        if (cell && cell->text() == key) {
            list.removeRow(r);
            NbRecents = list.rowCount();
            list.sort(0);
            RebuildRecentMenu();
            return;
        }
    }
}

void RebuildRecentMenu()
{
    using namespace RecentsModule;
    MenuBarLink* bar = MenuBarLink::instance();
    QMenu* fileMenu = bar ? bar->menu(QStringLiteral("FichierMenu")) : nullptr;
    if (!fileMenu)
        return;
    if (MenuRecent) {
        fileMenu->removeAction(MenuRecent->menuAction());
        delete MenuRecent;
        MenuRecent = nullptr;
    }
    // The main window's recent-files button goes with the submenu.
    MW::instance()->PBOpenRecents->setVisible(NbRecents > 0);
    if (NbRecents <= 0)
        return;

    const QStandardItemModel& list = MW::instance()->LBRecents;
    MenuRecent = new QMenu(StrOpenRecent, fileMenu);
    MenuRecent->setObjectName(QStringLiteral("MenuRecent"));
    MenuRecent->menuAction()->setObjectName(QStringLiteral("MenuRecent"));
    const int rows = qMin(NbRecents, list.rowCount());
    for (int r = 0; r < rows; ++r) {
        const QStandardItem* cell = list.item(r, 0);
        QAction* entry = MenuRecent->addAction(cell ? cell->text() : QString());
        entry->setData(r + 1);
    }
    MenuRecent->addSeparator()->setData(rows + 1);
    MenuRecent->addAction(StrEraseRecents)->setData(rows + 2);

    const QList<QAction*> actions = fileMenu->actions();
    QAction* before = RecentInsertPos < actions.size() ? actions.at(RecentInsertPos) : nullptr;
    fileMenu->insertMenu(before, MenuRecent);
}
