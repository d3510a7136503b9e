#pragma once

#include <QString>

// The version rule of the program's components: three dotted fields weighed 100, 10 and 1.
// It only tells whether a component is older than the one its user expects; the update check
// orders the versions of a feed by its own rule.

// A component's own version, the version its user expects, and the class named in the warning.
struct ComponentVersion {
    const char* className;
    const char* own;
    const char* expected;
};

// a x 100 + b x 10 + c for the text "a.b.c", each field read as a number from its start. Fields
// longer than one digit overlap the next (1.10.0 gives 200, as 2.0.0 does). The sum is made in
// a wide type and saturates at the 32-bit range. Any other count of fields shows the format
// message (information icon, no title) and gives 0.
int VersionToNumber(const QString& version);

// The component version check: warns (information icon, no title) when the component's own
// version gives a lower number than the expected one; otherwise shows nothing.
void CheckComponentVersion(const ComponentVersion& version);
