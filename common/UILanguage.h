#pragma once

// The UI language every text routine reads: 0 English, 1 French, 2 German. Any other value
// leaves the texts as they are.
inline int Langage = 0;
// True when Langage was taken from the system language and follows it.
inline bool AutoLangage = false;
