#pragma once

#include "platform/FileItem.h"
#include "platform/ModuleState.h"

#include <QString>
#include <optional>

class QMenu;

// The recent-files list: its texts, its count and its submenu in the File menu. The files
// themselves are the rows of MW.LBRecents (key in column 0, path in column 1); row r is entry
// r + 1. Nothing in the program adds a row yet.
namespace RecentsModule {

// The five texts of one language, in the module's order.
struct RecentsTexts {
    QString StrEraseItem;
    QString StrOpenRecent;
    QString StrRecentList;
    QString StrEraseRecents;
    QString StrEraseQuestion;
};

// Every variable of the module with its initial value; platform::ResetModuleStates() assigns a
// fresh one.
struct State {
    int NbRecents = 0;
    // Where the submenu goes in the File menu.
    int RecentInsertPos = 1;
    // The submenu last made; it belongs to the File menu, which deletes it with the menu bar.
    QMenu* MenuRecent = nullptr;
    // The texts of the language last applied.
    RecentsTexts Texts;
};

inline platform::ModuleState<State> state;

inline int& NbRecents = state.NbRecents;
inline int& RecentInsertPos = state.RecentInsertPos;
inline QMenu*& MenuRecent = state.MenuRecent;
inline QString& StrEraseItem = state.Texts.StrEraseItem;
inline QString& StrOpenRecent = state.Texts.StrOpenRecent;
inline QString& StrRecentList = state.Texts.StrRecentList;
inline QString& StrEraseRecents = state.Texts.StrEraseRecents;
inline QString& StrEraseQuestion = state.Texts.StrEraseQuestion;
inline RecentsTexts& Texts = state.Texts;

// The key of entry row (parent folder, ":", file name); empty for a row that is not there.
QString RecentKey(int row);
// The file of entry row by its stored path; none when the row is not there or its path is not
// an absolute path (the lookup fails).
std::optional<platform::FileItem> RecentFile(int row);
// Drops entry row: the count follows the list, the list is sorted and the submenu rebuilt.
void RemoveRecent(int row);
// Empties the list and rebuilds the submenu.
void EraseRecents();

} // namespace RecentsModule

// Sets the five recent-files texts for Langage; any other value than 0-2 changes nothing.
void ApplyRecentsLanguage();
// Makes the submenu and puts it into the File menu at position; nothing when the list is empty
// or there is no File menu.
void CreateRecentMenu(int position);
// Rebuilds the File menu's recent-files submenu from the list; no submenu when it is empty.
// The main window's recent-files button shows exactly when the list is not empty.
void RebuildRecentMenu();
// Looks key up in the list: true when it is NOT there (index -1), false when it is (index its row).
bool FindRecent(const QString& key, int& index);
// Removes the recent file of that item (found by its key) and rebuilds the submenu; a file
// that is not in the list changes nothing.
void RemoveMissingRecent(const platform::FileItem& file);
