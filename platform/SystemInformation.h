#pragma once

#include "platform/Installable.h"

#include <QString>

namespace platform {

// The running system's version and name, as the About box shows them. Tests install a fake.
class SystemInformation : public Installable<SystemInformation> {
public:
    virtual ~SystemInformation() = default;

    // The version of the system, with its kernel's: "12 (linux 6.1.0-13-amd64)".
    virtual QString OSVersionString() = 0;
    // The system's name for people: "Debian GNU/Linux 12 (bookworm)".
    virtual QString OSName() = 0;

    // The real service, used when none is installed.
    static SystemInformation& fallback();
};

} // namespace platform
