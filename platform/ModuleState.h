#pragma once

namespace platform {

// Every module keeps its variables in one State object with default member initialisers. Made
// as ModuleState<State>, it registers itself when it is made, so ResetModuleStates() puts back
// every module that is in the program, and a new module cannot be left out of it.
class ModuleStateBase {
public:
    ModuleStateBase(const ModuleStateBase&) = delete;
    ModuleStateBase& operator=(const ModuleStateBase&) = delete;

    // Puts every variable of the module back to its initial value.
    virtual void reset() = 0;

protected:
    ModuleStateBase();
    virtual ~ModuleStateBase();
};

template <class State>
class ModuleState final : public State, public ModuleStateBase {
public:
    ModuleState() = default;
    void reset() override { static_cast<State&>(*this) = State{}; }
};

// Puts every registered module's variables back as at a first start (tests and benchmarks, so
// that start-up can run again in one process).
void ResetModuleStates();

} // namespace platform
