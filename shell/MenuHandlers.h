#pragma once

// Binds the menu items to the application object's commands: the ten handlers by item name
// (an item the menu bar lacks is skipped), the Quit item to the close request, and a last save
// when the application quits some other way. Installing again replaces the earlier bindings.
void InstallMenuHandlers();

// Writes the preferences and the added-pictures data file when a hiding place was moved or the
// image list changed something since the last save; clears both marks once both files are
// written. True when it tried.
bool SaveGameIfChanged();
