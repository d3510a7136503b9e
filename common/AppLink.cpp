#include "common/AppLink.h"

namespace {
AppLink defaultLink;
AppLink* installed = nullptr;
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

AppLink& AppLink::instance()
{
    return installed ? *installed : defaultLink;
}

void AppLink::install(AppLink* link)
{
    installed = link;
}
