#pragma once

#include "platform/FileItem.h"

#include <QString>

class QMenu;

// The recent-files list: its texts, its count and its submenu in the File menu. The files
// themselves are the rows of MW.LBRecents (key in column 0, path in column 1).
namespace RecentsModule {

// Every variable of the module with its initial value; reset() assigns a fresh one.
struct State {
    int NbRecents = 0;
    // Where the submenu goes in the File menu.
    int RecentInsertPos = 1;
    // The submenu; it belongs to the File menu, which deletes it with the menu bar.
    QMenu* MenuRecent = nullptr;
    QString StrEraseItem;
    QString StrOpenRecent;
    QString StrRecentList;
    QString StrEraseRecents;
    QString StrEraseQuestion;
};

inline State state;

inline int& NbRecents = state.NbRecents;
inline int& RecentInsertPos = state.RecentInsertPos;
inline QMenu*& MenuRecent = state.MenuRecent;
inline QString& StrEraseItem = state.StrEraseItem;
inline QString& StrOpenRecent = state.StrOpenRecent;
inline QString& StrRecentList = state.StrRecentList;
inline QString& StrEraseRecents = state.StrEraseRecents;
inline QString& StrEraseQuestion = state.StrEraseQuestion;

// Puts every variable back to its initial value (for tests).
void reset();

} // namespace RecentsModule

// Sets the five recent-files texts for Langage; any other value than 0-2 changes nothing.
void ApplyRecentsLanguage();
// Removes the recent file of that item (found by its key) and rebuilds the submenu; a file
// that is not in the list changes nothing.
void RemoveMissingRecent(const platform::FileItem& file);
// Rebuilds the File menu's recent-files submenu from the list; no submenu when it is empty.
// The main window's recent-files button shows exactly when the list is not empty.
void RebuildRecentMenu();
