#include "shell/AppShellLink.h"

#include "shell/App.h"

AppShellLink::AppShellLink(App& app)
    : m_app(app)
{
}

bool AppShellLink::closeProgram()
{
    return m_app.DoClose();
}

bool AppShellLink::writePreferences()
{
    return m_app.WritePreferences();
}

void AppShellLink::reportFileError(const platform::FileItem& item)
{
    m_app.AfficheFileError(item);
}

void AppShellLink::readThisFile(const platform::FileItem& file)
{
    m_app.ReadThisFile(file);
}

std::optional<QString> AppShellLink::notBuildInDataFile()
{
    return m_app.NotBuildInDataFile;
}

QString AppShellLink::ipAddress()
{
    return m_app.IPAdress;
}

void AppShellLink::refreshNetworkInterface()
{
    m_app.GetNetworkInterface();
}
