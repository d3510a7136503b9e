#pragma once

#include "platform/ModuleState.h"

#include <array>

namespace UILanguage {

// Every variable of the module with its initial value; platform::ResetModuleStates() assigns a
// fresh one.
struct State {
    // The UI language every text routine reads: 0 English, 1 French, 2 German. Any other value
    // leaves the texts as they are.
    int Langage = 0;
    // True when Langage was taken from the system language and follows it.
    bool AutoLangage = false;
};

inline platform::ModuleState<State> state;

// A module's texts in English, French and German, in that order.
template <typename Texts>
using Table = std::array<Texts, 3>;

// The entry of the table for Langage; nullptr for any other index, so that the caller leaves its
// texts as they are.
template <typename Texts>
const Texts* textsFor(const Table<Texts>& table)
{
    const int langage = state.Langage;
    return langage >= 0 && langage < int(table.size()) ? &table[std::size_t(langage)] : nullptr;
}

// Sets texts to the entry for Langage; any other index changes nothing. Says whether it set them.
template <typename Texts>
bool applyTexts(Texts& texts, const Table<Texts>& table)
{
    const Texts* chosen = textsFor(table);
    if (!chosen)
        return false;
    texts = *chosen;
    return true;
}

} // namespace UILanguage

inline int& Langage = UILanguage::state.Langage;
inline bool& AutoLangage = UILanguage::state.AutoLangage;
