#pragma once

// Starts the update checker once the preferences are read: it checks at once when CheckAtStart
// asks for it. Failures never interrupt start-up.
void InitUpdater();
