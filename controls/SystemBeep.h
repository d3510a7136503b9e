#pragma once

#include <functional>

// The system beep the numeric controls give on a refused entry. Tests install a counter in place
// of the real beep.
class SystemBeep {
public:
    static void beep();
    // Replaces the beep; an empty function goes back to the system's.
    static void install(std::function<void()> replacement);
};
