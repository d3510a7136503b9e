#include "shell/App.h"

#include "platform/MessageService.h"
#include "shell/UITexts.h"

#include <QLoggingCategory>
#include <Version.h>

Q_LOGGING_CATEGORY(lcShell, "quorvelle.shell")

namespace {
App* registered = nullptr;
} // namespace

App::App()
{
    registered = this;
}

App::~App()
{
    if (registered == this)
        registered = nullptr;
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
    return QStringLiteral("%1.%2.%3").arg(MajorVersion()).arg(MinorVersion()).arg(BugVersion());
}

QString App::LongVersion()
{
    return QStringLiteral("Quorvelle %1").arg(ShortVersion());
}

bool App::Event_CancelClose()
{
    return DoClose();
}

bool App::Event_UnhandledException(const std::exception* error)
{
    ++m_unhandled;
    if (error)
        qCWarning(lcShell) << "unhandled exception:" << error->what();
    else
        qCWarning(lcShell) << "unhandled exception of an unknown type";
    platform::MsgBox(UITexts::MsgFatalError);
    return true;
}

void App::Constructor() {}
