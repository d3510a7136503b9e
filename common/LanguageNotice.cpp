#include "common/LanguageNotice.h"

#include "platform/ModuleState.h"

#include <utility>
#include <vector>

namespace LanguageNotice {

namespace {

struct State {
    std::vector<Listener> listeners;
};

platform::ModuleState<State> state;

} // namespace

void listen(Listener listener)
{
    state.listeners.push_back(std::move(listener));
}

void clear()
{
    state.reset();
}

void notify()
{
    // A copy, so that a listener that changes the list cannot disturb this round.
    const std::vector<Listener> round = state.listeners;
    for (const Listener& listener : round)
        listener();
}

} // namespace LanguageNotice
