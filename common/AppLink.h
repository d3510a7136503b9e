#pragma once

#include "platform/FileItem.h"
#include "platform/Installable.h"

#include <QString>
#include <optional>

// What the subsystems ask of the application top: closing, the preferences and data files, file
// errors, reopening a recent file and the network strings. The application installs its link at
// start-up; until then the default answers as if there were no application (nothing to close,
// nothing to write or open, no menus), which is also what a test without the application sees.
class AppLink : public platform::Installable<AppLink> {
public:
    virtual ~AppLink() = default;

    // App.DoClose: true when the program may close.
    virtual bool closeProgram();
    // App.WritePreferences: true when the file was written.
    virtual bool writePreferences();
    // App.AfficheFileError.
    virtual void reportFileError(const platform::FileItem& item);
    // App.ReadThisFile: reopens a recent file, or drops it from the list when it is gone.
    virtual void readThisFile(const platform::FileItem& file);
    // App.NotBuildInDataFile, the added pictures' data file; nothing without an application.
    virtual std::optional<QString> notBuildInDataFile();
    // App.IPAdress after App.GetNetworkInterface has refreshed it.
    virtual QString ipAddress();
    virtual void refreshNetworkInterface();

    // The default link, used when none is installed.
    static AppLink& fallback();
};
