#pragma once

#include "common/AppLink.h"

class App;

// The application's answers to the subsystems' link, installed while the application object lives.
class AppShellLink : public AppLink {
public:
    explicit AppShellLink(App& app);

    bool closeProgram() override;
    bool writePreferences() override;
    void reportFileError(const platform::FileItem& item) override;
    void readThisFile(const platform::FileItem& file) override;
    std::optional<QString> notBuildInDataFile() override;
    QString ipAddress() override;
    void refreshNetworkInterface() override;

private:
    App& m_app;
};
