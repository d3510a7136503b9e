#pragma once

// Makes the windows and modules listen for a change of UI language (LanguageNotice), in the order
// their texts are set: the About box, the menu bar, the preferences dialog, the update texts (and
// the preferences dialog's update caption), the recent-files texts, then the game texts.
// Installing again replaces the list.
void InstallLanguageListeners();
