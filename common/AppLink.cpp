/*
 * Default answers for the application link: nothing may close, nothing is written or reopened, no
 * data file or address exists, and fallback hands out one shared default object.
 */
#include "common/AppLink.h"

namespace {
AppLink defaultLink;
} // namespace

bool AppLink::closeProgram()
{
    return false;
}

bool AppLink::writePreferences()
{
    return false;
}

void AppLink::reportFileError(const platform::FileItem&) {}

void AppLink::readThisFile(const platform::FileItem&) {}

std::optional<QString> AppLink::notBuildInDataFile()
{
    return {};
}

QString AppLink::ipAddress()
{
    return {};
}

void AppLink::refreshNetworkInterface() {}

AppLink& AppLink::fallback()
{
    return defaultLink;
}
