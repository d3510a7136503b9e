#include "TestServices.h"

TestServices::TestServices()
{
    platform::MessageService::install(&messages);
    platform::SoundService::install(&sounds);
    platform::CursorService::install(&cursors);
    platform::Environment::install(&environment);
    platform::SystemInformation::install(&systemInformation);
}

TestServices::~TestServices()
{
    platform::MessageService::install(nullptr);
    platform::SoundService::install(nullptr);
    platform::CursorService::install(nullptr);
    platform::Environment::install(nullptr);
    platform::SystemInformation::install(nullptr);
}
