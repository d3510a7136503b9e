#pragma once

#include <QString>

namespace platform {

// The running system's version and name, as the About box shows them. Tests install a fake.
class SystemInformation {
public:
    virtual ~SystemInformation() = default;

    // The version of the system, with its kernel's: "12 (linux 6.1.0-13-amd64)".
    virtual QString OSVersionString() = 0;
    // The system's name for people: "Debian GNU/Linux 12 (bookworm)".
    virtual QString OSName() = 0;

    // The service in use; the real one unless a test installed another.
    static SystemInformation& instance();
    // Installs a service (not owned); nullptr goes back to the real one.
    static void install(SystemInformation* service);
};

} // namespace platform
