#pragma once

#include "platform/ModuleState.h"

namespace UILanguage {

// Every variable of the module with its initial value; reset() assigns a fresh one.
struct State {
    // The UI language every text routine reads: 0 English, 1 French, 2 German. Any other value
    // leaves the texts as they are.
    int Langage = 0;
    // True when Langage was taken from the system language and follows it.
    bool AutoLangage = false;
};

inline platform::ModuleState<State> state;

// Puts both variables back to their initial values (for tests).
inline void reset()
{
    state.reset();
}

} // namespace UILanguage

inline int& Langage = UILanguage::state.Langage;
inline bool& AutoLangage = UILanguage::state.AutoLangage;
