/*
 * Sends each of the four update-framework callbacks through an overridable Event_ handler. The
 * handlers write rows to both the update logging category and the WEventLog list. CheckVersion
 * hands the class's version texts to CheckComponentVersion.
 */
#include "update/TSUUpdater.h"

#include "update/UpdateLog.h"
#include "update/WEventLog.h"

#include <QListWidget>

TSUUpdater::TSUUpdater(const UpdaterConfig& config)
    : AppcastUpdater(config)
{
}

void TSUUpdater::Event_didFindValidUpdate(const AppcastItem& item)
{
    log(QStringLiteral("didFindValidUpdate"));
    log(QStringLiteral("Title: ") + item.Title);
    log(QStringLiteral("Version: ") + item.DisplayVersionString);
    log(QStringLiteral("DSA Signature: ") + item.DSASignature);
}

void TSUUpdater::Event_didFinishLoadingAppcast(const Appcast& appcast)
{
    Q_UNUSED(appcast);
    log(QStringLiteral("didFinishLoadingAppcast"));
}

void TSUUpdater::Event_updaterDidNotFindUpdate()
{
    log(QStringLiteral("updaterDidNotFindUpdate"));
}

void TSUUpdater::Event_willInstallUpdate(const AppcastItem& item)
{
    Q_UNUSED(item);
    log(QStringLiteral("willInstallUpdate"));
}

void TSUUpdater::CheckVersion()
{
    CheckComponentVersion(VersionTexts);
}

void TSUUpdater::didFinishLoadingAppcast(const Appcast& appcast)
{
    // The protected overrides only forward, so a subclass changes what an event does by overriding
    // the public Event_ handler alone.
    Event_didFinishLoadingAppcast(appcast);
}

void TSUUpdater::didFindValidUpdate(const AppcastItem& item)
{
    Event_didFindValidUpdate(item);
}

void TSUUpdater::updaterDidNotFindUpdate()
{
    Event_updaterDidNotFindUpdate();
}

void TSUUpdater::willInstallUpdate(const AppcastItem& item)
{
    Event_willInstallUpdate(item);
}

void TSUUpdater::log(const QString& text)
{
    // Each row goes to the debug category first, then to the event log list. noquote keeps the
    // debug line free of added quotation marks.
    qCDebug(lcUpdate).noquote() << text;
    WEventLog::instance()->List()->addItem(text);
}
