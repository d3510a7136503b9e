#pragma once

// The update check of the menu command. There is no updater on this platform yet, so a check
// reports that it cannot be made: without a network the not-connected message, otherwise the
// message that the updater could not be started.
void CheckUpdateFromMenu();
// The check itself; the menu command always asks for an interactive one.
void DoCheckUpdate(bool interactive);
