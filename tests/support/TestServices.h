#pragma once

#include "FakeCursorService.h"
#include "FakeEnvironment.h"
#include "FakeMessageService.h"
#include "FakeSoundService.h"
#include "FakeSystemInformation.h"

// Installs recording fakes for every platform service for the lifetime of the object, so a test
// never blocks on a dialog, plays a sound or reads the real machine's settings.
class TestServices {
public:
    TestServices();
    ~TestServices();
    TestServices(const TestServices&) = delete;
    TestServices& operator=(const TestServices&) = delete;

    FakeMessageService messages;
    FakeSoundService sounds;
    FakeCursorService cursors;
    FakeEnvironment environment;
    FakeSystemInformation systemInformation;
};
