#pragma once

#include "platform/FileItem.h"

#include <QString>

class QMenu;

// The recent-files list: its texts, its count and its submenu in the File menu. The files
// themselves are the rows of MW.LBRecents (key in column 0, path in column 1).
namespace RecentsModule {

inline int NbRecents = 0;
// Where the submenu goes in the File menu.
inline int RecentInsertPos = 1;
inline QMenu* MenuRecent = nullptr;
inline QString StrEraseItem;
inline QString StrOpenRecent;
inline QString StrRecentList;
inline QString StrEraseRecents;
inline QString StrEraseQuestion;

// Empties the texts and the count (for tests).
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
