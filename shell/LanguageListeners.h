#pragma once

// Makes the modules listen for a change of UI language (LanguageNotice), in the order their texts
// are set: the windows whose texts it sets are made, then the menu bar, the update texts, the
// recent-files texts, the open dialog's column texts and the game texts follow.
// Installing again replaces the list.
void InstallLanguageListeners();
