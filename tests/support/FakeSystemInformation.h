#pragma once

#include "platform/SystemInformation.h"

// Fixed system texts; counts the questions so a test can tell when they were asked.
class FakeSystemInformation : public platform::SystemInformation {
public:
    QString OSVersionString() override
    {
        ++versionAsked;
        return version;
    }
    QString OSName() override
    {
        ++nameAsked;
        return name;
    }

    QString version = QStringLiteral("12 (linux 6.1.0-test)");
    QString name = QStringLiteral("Test GNU/Linux 12");
    int versionAsked = 0;
    int nameAsked = 0;
};
