/*
 * Keeps the File menu's recent-files submenu in step with the main window's LBRecents model and
 * the NbRecents count. The entry functions read cells by row. RemoveRecent and EraseRecents change
 * the model and the count, then call RebuildRecentMenu, which drops the previous submenu, shows or
 * hides the main window's button and makes a new submenu through CreateRecentMenu. FindRecent and
 * RemoveMissingRecent look an entry up by its folder-and-name key and drop it.
 * ApplyRecentsLanguage copies one language's five texts into the shared state.
 */
#include "dialogs/RecentsModule.h"

#include "board/MW.h"
#include "common/MenuBarLink.h"
#include "common/UILanguage.h"
#include "common/Utils.h"
#include "dialogs/SubMenu.h"
#include "dialogs/WRecents.h"
#include "platform/MessageService.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QPushButton>

namespace {

// English, French, German. German keeps the English erase item.
const UILanguage::Table<RecentsModule::RecentsTexts>& recentsTexts()
{
    // Each row gives its texts in RecentsTexts' field order: erase item, open recent, list title,
    // erase list, confirmation question.
    static const UILanguage::Table<RecentsModule::RecentsTexts> table{{
        {QStringLiteral("Erase this item"), QStringLiteral("Open a recent file"), QStringLiteral("Recent files list"),
         QStringLiteral("Erase the recent files list"),
         QStringLiteral("You really want to delete the list of recent files ?")},
        {QStringLiteral("Effacer cet élément"), QStringLiteral("Ouvrir un fichier récent"),
         QStringLiteral("Liste des fichiers récents"), QStringLiteral("Efface la liste des fichiers récents"),
         QStringLiteral("Vous voulez vraiment effacer la liste des fichiers récents ?")},
        {QStringLiteral("Erase this item"), QStringLiteral("Letzte Datei öffnen"),
         QStringLiteral("Neueste Dateien Liste"), QStringLiteral("Erase den letzten Dateilisten"),
         QStringLiteral("Sie wollen wirklich die Liste der zuletzt geöffneten Dateien löschen?")},
    }};
    return table;
}

// The rows the list really holds of the NbRecents it should.
int entryRows()
{
    // The count and the model can disagree; taking the smaller keeps loops inside both, so
    // NbRecents 5 with 3 rows gives 3.
    return qMin(RecentsModule::NbRecents, MW::instance()->LBRecents.rowCount());
}

QString cell(int row, int column)
{
    const QStandardItemModel& list = MW::instance()->LBRecents;
    // Rows out of range and missing cells read as an empty string.
    if (row < 0 || row >= list.rowCount())
        return {};
    const QStandardItem* item = list.item(row, column);
    return item ? item->text() : QString();
}

} // namespace

namespace RecentsModule {

QString RecentKey(int row)
{
    return cell(row, 0);
}

std::optional<platform::FileItem> RecentFile(int row)
{
    const QString path = cell(row, 1);
    // The stored form is an absolute path; anything else names no file.
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || path.contains(QChar(0)))
        return std::nullopt;
    return platform::FileItem(path);
}

void RemoveRecent(int row)
{
    QStandardItemModel& list = MW::instance()->LBRecents;
    if (row < 0 || row >= list.rowCount())
        return;
    list.removeRow(row);
    // The count is taken from the model after the removal: with 4 rows, removing one sets
    // NbRecents to 3 whatever it held before.
    NbRecents = list.rowCount();
    // Sorted by the key in column 0, so the submenu lists the entries in key order.
    list.sort(0);
    RebuildRecentMenu();
}

void EraseRecents()
{
    NbRecents = 0;
    QStandardItemModel& list = MW::instance()->LBRecents;
    list.removeRows(0, list.rowCount());
    RebuildRecentMenu();
}

} // namespace RecentsModule

void ApplyRecentsLanguage()
{
    UILanguage::applyTexts(RecentsModule::Texts, recentsTexts());
}

void CreateRecentMenu(int position)
{
    using namespace RecentsModule;
    // With no entries there is no submenu at all, not an empty one.
    if (NbRecents <= 0)
        return;
    MenuBarLink* bar = MenuBarLink::instance();
    QMenu* fileMenu = bar ? bar->menu(QStringLiteral("FichierMenu")) : nullptr;
    if (!fileMenu)
        return;
    MenuRecent = new QMenu(StrOpenRecent, fileMenu);
    MenuRecent->setObjectName(QStringLiteral("MenuRecent"));
    MenuRecent->menuAction()->setObjectName(QStringLiteral("MenuRecent"));
    const QList<QAction*> items = fileMenu->actions();
    // A position out of range, −1 say, passes nullptr, which appends the submenu at the end of the
    // File menu.
    fileMenu->insertMenu(position >= 0 && position < items.size() ? items.at(position) : nullptr, MenuRecent);
}

void RebuildRecentMenu()
{
    using namespace RecentsModule;
    // The submenu made last goes, wherever it is now. It is deleted later: this may run from one
    // of its own items.
    if (MenuRecent) {
        if (auto* fileMenu = qobject_cast<QMenu*>(MenuRecent->parent()))
            fileMenu->removeAction(MenuRecent->menuAction());
        // Until then no lookup by name finds it.
        MenuRecent->setObjectName(QString());
        MenuRecent->menuAction()->setObjectName(QString());
        MenuRecent->deleteLater();
        MenuRecent = nullptr;
    }

    MW* window = MW::instance();
    // The button follows the count even when no submenu gets made.
    window->PBOpenRecents->setVisible(NbRecents > 0);
    // The hook is set on every rebuild and opens the recent-files window modally.
    window->showRecentsHook = [] { WRecents::instance()->ShowModal(); };
    if (NbRecents <= 0)
        return;

    CreateRecentMenu(RecentInsertPos);
    if (!MenuRecent) {
        platform::MsgBox(QStringLiteral("parent is nil!"));
        return;
    }
    const int rows = entryRows();
    // Items are numbered from 1, so item i shows the key of model row i − 1.
    for (int i = 1; i <= rows; ++i)
        MenuRecent->addAction(new SubMenu(RecentKey(i - 1), i, MenuRecent));
    // The separator and the erase item take the numbers after NbRecents: with 3 entries they are 4
    // and 5.
    MenuRecent->addAction(new SubMenu(QStringLiteral("-"), NbRecents + 1, MenuRecent));
    MenuRecent->addAction(new SubMenu(StrEraseRecents, NbRecents + 2, MenuRecent));
}

bool FindRecent(const QString& key, int& index)
{
    index = -1;
    const int rows = entryRows();
    for (int i = 1; i <= rows; ++i) {
        if (key == RecentsModule::RecentKey(i - 1)) {
            index = i - 1;
            // Stops at the first match, so a duplicated key yields its lowest row.
            return false;
        }
    }
    return true;
}

void RemoveMissingRecent(const platform::FileItem& file)
{
    // Built like a stored key: the parent folder's name, Utils::PathSeparator(), the file name.
    const QString key = file.parent().name() + Utils::PathSeparator() + file.name();
    int index = -1;
    // FindRecent's false means found, so only a listed file is removed.
    if (!FindRecent(key, index))
        RecentsModule::RemoveRecent(index);
}
