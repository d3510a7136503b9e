#pragma once

namespace platform {

// A service reached through one process-wide slot: the installed one (not owned) when there is
// one, else T::fallback() (the real service or a default link). Tests install fakes this way.
template <class T>
class Installable {
public:
    static T& instance() { return installed_ ? *installed_ : T::fallback(); }
    // nullptr goes back to the fallback.
    static void install(T* service) { installed_ = service; }
    static T* installed() { return installed_; }

private:
    static inline T* installed_ = nullptr;
};

} // namespace platform
