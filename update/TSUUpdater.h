#pragma once

#include "common/VersionRule.h"
#include "update/appcast/AppcastUpdater.h"

// The program's one updater object. The update framework runs each check and shows its windows;
// this object only logs the four events the framework reports, to the update logging category
// and as rows of the event log WEventLog.
class TSUUpdater : public AppcastUpdater {
    Q_OBJECT

public:
    static constexpr ComponentVersion VersionTexts{"TSUUpdater", "2.0.0", "2.0.0"};

    // Throws UpdaterError when the framework cannot make an updater.
    explicit TSUUpdater(const UpdaterConfig& config);

    // Four rows: the event, then the item's title, version and DSA signature.
    virtual void Event_didFindValidUpdate(const AppcastItem& item);
    virtual void Event_didFinishLoadingAppcast(const Appcast& appcast);
    virtual void Event_updaterDidNotFindUpdate();
    virtual void Event_willInstallUpdate(const AppcastItem& item);
    virtual void CheckVersion();

protected:
    // The framework's events; each goes to its handler above.
    void didFinishLoadingAppcast(const Appcast& appcast) override;
    void didFindValidUpdate(const AppcastItem& item) override;
    void updaterDidNotFindUpdate() override;
    void willInstallUpdate(const AppcastItem& item) override;

private:
    void log(const QString& text);
};
