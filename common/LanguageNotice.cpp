#include "common/LanguageNotice.h"

#include <utility>
#include <vector>

namespace LanguageNotice {

namespace {
std::vector<Listener> listeners;
} // namespace

void listen(Listener listener)
{
    listeners.push_back(std::move(listener));
}

void clear()
{
    listeners.clear();
}

void notify()
{
    // A copy, so that a listener that changes the list cannot disturb this round.
    const std::vector<Listener> round = listeners;
    for (const Listener& listener : round)
        listener();
}

} // namespace LanguageNotice
