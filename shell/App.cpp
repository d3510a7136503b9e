/*
 * Builds the application object, which registers itself as the instance that app() returns and
 * installs its AppShellLink as the AppLink; destruction undoes each only while it is still the
 * current one. The version getters read the generated Version constants. The last-chance handler
 * counts, logs and reports exceptions that escape.
 */
#include "shell/App.h"

#include "common/ProgramVersion.h"
#include "common/UITexts.h"
#include "platform/MessageService.h"
#include "shell/AppShellLink.h"

#include <QLoggingCategory>
#include <Version.h>

Q_LOGGING_CATEGORY(lcShell, "quorvelle.shell", QtWarningMsg)

namespace {
App* registered = nullptr;
} // namespace

App::App()
    : m_link(std::make_unique<AppShellLink>(*this))
{
    registered = this;
    AppLink::install(m_link.get());
}

App::~App()
{
    // A later App may have taken the registration or the link; clearing them then would leave the
    // newer object unreachable.
    if (registered == this)
        registered = nullptr;
    if (&AppLink::instance() == m_link.get())
        AppLink::install(nullptr);
}

App* App::instance()
{
    return registered;
}

App& app()
{
    // Every caller runs after CreateApp; reaching here without it is a programming error.
    Q_ASSERT(registered);
    return *registered;
}

int App::MajorVersion()
{
    return Version::Major;
}

int App::MinorVersion()
{
    return Version::Minor;
}

int App::BugVersion()
{
    return Version::Bug;
}

int App::NonReleaseVersion()
{
    return Version::NonRelease;
}

QString App::ShortVersion()
{
    return ProgramShortVersion();
}

QString App::LongVersion()
{
    return ProgramLongVersion();
}

bool App::Event_CancelClose()
{
    return DoClose();
}

bool App::Event_UnhandledException(const std::exception* error)
{
    ++m_unhandled;
    // A null error stands for an exception that is not a std::exception, so there is no text to
    // log.
    if (error)
        qCWarning(lcShell) << "unhandled exception:" << error->what();
    else
        qCWarning(lcShell) << "unhandled exception of an unknown type";
    platform::MsgBox(UITexts::MsgFatalError);
    return true;
}

void App::Constructor() {}
