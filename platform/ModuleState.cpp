#include "platform/ModuleState.h"

#include <algorithm>
#include <vector>

namespace platform {

namespace {

// Made on first use, so the states made during static initialisation find it there.
std::vector<ModuleStateBase*>& registered()
{
    static std::vector<ModuleStateBase*> states;
    return states;
}

} // namespace

ModuleStateBase::ModuleStateBase()
{
    registered().push_back(this);
}

ModuleStateBase::~ModuleStateBase()
{
    auto& states = registered();
    states.erase(std::remove(states.begin(), states.end(), this), states.end());
}

void ResetModuleStates()
{
    // A copy: a reset that makes or ends a state must not disturb this round.
    const std::vector<ModuleStateBase*> states = registered();
    for (ModuleStateBase* state : states)
        state->reset();
}

} // namespace platform
