/*
 * Connects the program to the update checker. It holds the texts in three languages and builds the
 * updater's config from the build settings or from a config set at run time. It creates the
 * updater at start-up, runs checks from the menu or from code, and reads and writes the
 * check-at-start preference. InitUpdater must run first: it sets Updater and UpdaterReady, which
 * DoCheckUpdate relies on, and close clears both and destroys the windows. Each entry point
 * catches UpdaterError and shows its message. SetUpdateTexts picks the texts for the current
 * language and creates the windows hidden so they can take their captions.
 */
#include "update/ModUpdate.h"

#include "UpdateBuildConfig.h"
#include "common/AppLink.h"
#include "common/MenuBarLink.h"
#include "common/ProgramVersion.h"
#include "common/TextInputStream.h"
#include "common/TextOutputStream.h"
#include "common/UILanguage.h"
#include "common/UITexts.h"
#include "platform/Environment.h"
#include "platform/MessageService.h"
#include "update/UpdateDlg.h"
#include "update/UpdateLog.h"
#include "update/WEventLog.h"
#include "update/WLoadUpdate.h"
#include "update/appcast/Ed25519.h"
#include "update/appcast/SafeDownload.h"
#include "update/appcast/UpdateWindow.h"
#include "update/appcast/UpdaterTexts.h"

#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QStandardPaths>
#include <exception>

Q_LOGGING_CATEGORY(lcUpdate, "quorvelle.update", QtWarningMsg)

namespace {

const QString kMenuCheckUpdate = QStringLiteral("MenuCheckUpdate");

// English, French, German.
const UILanguage::Table<ModUpdate::UpdateTexts>& updateTexts()
{
    // The designated initializers must follow the fields' declaration order, and each entry sets
    // every caption.
    static const UILanguage::Table<ModUpdate::UpdateTexts> table{{
        {
            .MsgInitFailed = QStringLiteral("Failed to initialize Sparkle"),
            .MsgNotConnected =
                QStringLiteral("You are not connected to a network.\nYou cannot check for update..."),
            .MsgSearching = QStringLiteral("Please wait, searching for updates on the web..."),
            .MsgResearchAt = QStringLiteral("Research at:"),
            .MsgUnsuccessful = QStringLiteral("is unsuccessful. Do you want to continue ?"),
            .MsgDescriptionFile = QStringLiteral("The description file:"),
            .MsgNotFoundSuffix = QStringLiteral(" was not found."),
            .MsgVersionsBadFormat = QStringLiteral("Warging ! The version numbers"),
            .MsgOr = QStringLiteral(" or "),
            .MsgNotWellFormatted = QStringLiteral(" are not well formatted"),
            .MsgDownloadFailed = QStringLiteral("Warning ! Download is not successfull"),
            .MsgDownloadOk = QStringLiteral("Download is successfull"),
            .MenuCheckUpdateCaption = QStringLiteral("Check for update"),
            .CBUpdAtStartCaption = QStringLiteral("Check for updates at start"),
            .WLoadUpdateTitle = QStringLiteral("Downloading"),
            .PBGoCaption = QStringLiteral("Download the update"),
            .PBUpdateCaption = QStringLiteral("Do update"),
            .UpdateDlgTitle = QStringLiteral("Checking update"),
            .PBOkCaption = QStringLiteral("Ok"),
            .PBYesCaption = QStringLiteral("Yes"),
            .PBNoCaption = QStringLiteral("No"),
            .PBAbortCaption = QStringLiteral("Abort"),
            .WEventLogTitle = QStringLiteral("Events Log"),
        },
        {
            .MsgInitFailed = QStringLiteral("Echec à l'initialisation de Sparkle"),
            .MsgNotConnected = QStringLiteral(
                "Vous n'êtes pas connectés à un réseau.\nVous ne pouvez vérifier les mises à jour..."),
            .MsgSearching = QStringLiteral("Patientez SVP, recherche des mises à jour sur le web..."),
            .MsgResearchAt = QStringLiteral("La recherche à l'adresse:"),
            .MsgUnsuccessful = QStringLiteral("est infructueuse. Voulez-vous continuer ?"),
            .MsgDescriptionFile = QStringLiteral("Le fichier de description:"),
            .MsgNotFoundSuffix = QStringLiteral(" n'a pas été trouvé."),
            .MsgVersionsBadFormat = QStringLiteral("Attention ! Les numéros de version"),
            .MsgOr = QStringLiteral(" ou "),
            .MsgNotWellFormatted = QStringLiteral(" ne sont pas correctement formatés"),
            .MsgDownloadFailed = QStringLiteral("Attention ! Le téléchargement n'est pas réussi"),
            .MsgDownloadOk = QStringLiteral("Le téléchargement est réussi"),
            .MenuCheckUpdateCaption = QStringLiteral("Vérifier les mises à jour"),
            .CBUpdAtStartCaption = QStringLiteral("Vérifier les mises à jour au démarrage"),
            .WLoadUpdateTitle = QStringLiteral("Téléchargement"),
            .PBGoCaption = QStringLiteral("Télécharger la mise à jour"),
            .PBUpdateCaption = QStringLiteral("Faire la mise à jour"),
            .UpdateDlgTitle = QStringLiteral("Vérification des mises à jour"),
            .PBOkCaption = QStringLiteral("Ok"),
            .PBYesCaption = QStringLiteral("Oui"),
            .PBNoCaption = QStringLiteral("Non"),
            .PBAbortCaption = QStringLiteral("Abandonner"),
            .WEventLogTitle = QStringLiteral("Registre des événements"),
        },
        {
            .MsgInitFailed = QStringLiteral("Fehler bei der Initialisierung von Sparkle"),
            .MsgNotConnected = QStringLiteral(
                "Sie sind nicht mit einem Netzwerk verbunden sind.\nSie können nicht nach Updates suchen..."),
            .MsgSearching = QStringLiteral("Bitte warten, Suche nach Updates im Internet..."),
            .MsgResearchAt = QStringLiteral("Die Forschung an:"),
            .MsgUnsuccessful = QStringLiteral("fehlgeschlagen ist. Wollen Sie fortfahren ?"),
            .MsgDescriptionFile = QStringLiteral("Die Beschreibungsdatei:"),
            .MsgNotFoundSuffix = QStringLiteral(" wurde nicht gefunden."),
            .MsgVersionsBadFormat = QStringLiteral("Achtung! Die Versionsnummern"),
            .MsgOr = QStringLiteral(" oder "),
            .MsgNotWellFormatted = QStringLiteral(" nicht korrekt formatiert"),
            .MsgDownloadFailed = QStringLiteral("Achtung! Der Download ist nicht erfolgreich"),
            .MsgDownloadOk = QStringLiteral("Der Download ist erfolgreich"),
            .MenuCheckUpdateCaption = QStringLiteral("Nach Updates suchen"),
            .CBUpdAtStartCaption = QStringLiteral("Nach Updates beim Start"),
            .WLoadUpdateTitle = QStringLiteral("Herunterladen"),
            .PBGoCaption = QStringLiteral("Laden Sie das Update"),
            .PBUpdateCaption = QStringLiteral("Zur Aktualisierung"),
            .UpdateDlgTitle = QStringLiteral("Update-Prüfung aus"),
            .PBOkCaption = QStringLiteral("Ok"),
            .PBYesCaption = QStringLiteral("Ja"),
            .PBNoCaption = QStringLiteral("Nein"),
            .PBAbortCaption = QStringLiteral("Aufgeben"),
            .WEventLogTitle = QStringLiteral("Bericht der Ereignisse"),
        },
    }};
    return table;
}

void setMenuCheckUpdateVisible(bool visible)
{
    // With no menu bar, nothing happens.
    if (MenuBarLink* bar = MenuBarLink::instance())
        bar->setVisible(kMenuCheckUpdate, visible);
}

bool networkConnected()
{
    try {
        return platform::Environment::instance().network().connected;
    } catch (const std::exception&) {
        // A network that cannot be read counts as none.
        return false;
    }
}

// The kit's error: its message, and the operation ends.
void showUpdaterError(const UpdaterError& e)
{
    // The error is logged as a warning as well as shown in a message box.
    qCWarning(lcUpdate) << "updater error:" << e.Message();
    platform::MsgBox(e.Message());
}

// Loads the update framework and makes the updater; true when it exists. A failure to load shows
// its message; an error of the framework's constructor reaches the caller.
bool makeUpdater()
{
    using namespace ModUpdate;
    // The framework's place beside the executable; the stand-in needs no file there.
    const platform::FileItem folder = platform::FileItem(QCoreApplication::applicationFilePath()).parent();
    // An executable path with no parent folder shows a message and leaves the updater unmade.
    if (folder.isNull()) {
        platform::MsgBox(QStringLiteral("Nil folder item"));
        return false;
    }
    const platform::FileItem framework = folder.child(QStringLiteral("Sparkle.framework"));
    // This test runs before the framework is loaded, so no load is tried and no failure message
    // appears.
    if (ModUpdate::UpdateFeedIsPlaceholder()) {
        // Nothing to check against: as if the framework had not loaded, without a word at start-up.
        qCInfo(lcUpdate) << "the update feed or key is a placeholder: no update check";
        return false;
    }
    const UpdaterConfig config = CurrentUpdaterConfig();
    if (!AppcastUpdater::LoadFramework(framework.path(), config)) {
        platform::MsgBox(MsgInitFailed);
        return false;
    }
    // NewUpdaterHook, when set, makes the updater instead of TSUUpdater. A hook that returns null
    // gives false.
    Updater = state.NewUpdaterHook ? state.NewUpdaterHook(config) : std::make_unique<TSUUpdater>(config);
    return Updater != nullptr;
}

} // namespace

namespace ModUpdate {

UpdaterConfig BuildUpdaterConfig()
{
    UpdaterConfig c;
    // The trailing slash makes a relative FeedUrl resolve below the site's last path segment
    // instead of replacing it.
    const QUrl site(UITexts::MakerWebSite + QLatin1Char('/'));
    c.feedUrl = site.resolved(QUrl(QString::fromUtf8(UpdateBuildConfig::FeedUrl)));
    c.edPublicKey = Ed25519::decodePublicKey(QString::fromLatin1(UpdateBuildConfig::PublicKey));
    c.currentVersion = ProgramShortVersion();
    c.downloadDir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // With no standard download location, the config falls back to a Downloads folder in the home
    // directory.
    if (c.downloadDir.isEmpty())
        c.downloadDir = QDir::home().filePath(QStringLiteral("Downloads"));
    c.timeoutMs = UpdateBuildConfig::TimeoutMs;
    c.feedDeadlineMs = UpdateBuildConfig::FeedDeadlineMs;
    c.fileDeadlineMs = UpdateBuildConfig::FileDeadlineMs;
    c.maxFeedBytes = UpdateBuildConfig::MaxFeedBytes;
    c.maxFileBytes = UpdateBuildConfig::MaxFileBytes;
    return c;
}

UpdaterConfig CurrentUpdaterConfig()
{
    // A config given to SetUpdaterConfig wins over the build settings. The texts are always
    // replaced by the current window texts, so those of a config that was set are dropped.
    UpdaterConfig c = state.UpdaterConfigSet ? *state.UpdaterConfigSet : BuildUpdaterConfig();
    c.texts = state.WindowTexts;
    return c;
}

void SetUpdaterConfig(const UpdaterConfig& config)
{
    state.UpdaterConfigSet = config;
}

bool UpdateFeedIsPlaceholder()
{
    // Once a config has been set, the feed no longer counts as a placeholder, whatever the build
    // flag says.
    return !state.UpdaterConfigSet && UpdateBuildConfig::Placeholder;
}

void close()
{
    // Clearing UpdaterReady along with Updater makes a later DoCheckUpdate report the init failure
    // instead of using the reset updater.
    Updater.reset();
    UpdaterReady = false;
    UpdateWindow::destroyInstance();
    WEventLog::destroyInstance();
    UpdateDlg::destroyInstance();
    WLoadUpdate::destroyInstance();
}

} // namespace ModUpdate

void InitUpdater()
{
    using namespace ModUpdate;
    try {
        // Ready only once the updater exists: a failed construction leaves it off.
        UpdaterReady = makeUpdater();
        if (UpdaterReady) {
            // What a download cut short by a crash or a kill left behind goes now.
            const int stale = SafeDownload::clearStale(Updater->config().downloadDir);
            if (stale > 0)
                qCInfo(lcUpdate) << "removed" << stale << "unfinished downloads";
            Updater->CheckVersion();
            setMenuCheckUpdateVisible(true);
            // The interactive check, with no network test first. It starts and returns; the rest
            // of it runs from the event loop, in its own window (never modal), so start-up goes on
            // at once.
            if (CheckAtStart)
                Updater->checkForUpdates();
        }
    } catch (const UpdaterError& e) {
        showUpdaterError(e);
    }
    // A failed start leaves the item as the menu bar made it: choosing it says why again.
    qCInfo(lcUpdate) << "updater ready:" << UpdaterReady << "check at start:" << CheckAtStart;
}

void CheckUpdateFromMenu()
{
    try {
        // A check from the menu is always interactive.
        DoCheckUpdate(true);
    } catch (const UpdaterError& e) {
        showUpdaterError(e);
    }
}

void DoCheckUpdate(bool interactive)
{
    using namespace ModUpdate;
    try {
        // The network is tested before the updater's state, so an offline check shows the network
        // message even when the updater was never made.
        if (!networkConnected()) {
            platform::MsgBox(MsgNotConnected);
            return;
        }
        if (UpdaterReady && Updater) {
            // In the language of now, which may have changed since the updater was made.
            Updater->setConfig(CurrentUpdaterConfig());
            if (interactive)
                Updater->checkForUpdates();
            else
                Updater->checkForUpdateInformation();
            return;
        }
        // With no updater, the network interface is refreshed and the init failure is shown again.
        AppLink::instance().refreshNetworkInterface();
        platform::MsgBox(MsgInitFailed);
    } catch (const UpdaterError& e) {
        showUpdaterError(e);
    }
}

bool ReadUpdatePreferences(TextInputStream& in)
{
    // The first line holds the key and is skipped. Only an exact "true" on the second line gives
    // true; anything else, including a missing line, gives false.
    in.ReadLine();
    return in.ReadLine() == QLatin1String("true");
}

void WriteUpdatePreferences(TextOutputStream& out, bool checkAtStart)
{
    // Writes the two lines that ReadUpdatePreferences expects: the key, then the value.
    out.WriteLine(QStringLiteral("CheckAtStart"));
    out.WriteLine(checkAtStart ? QStringLiteral("true") : QStringLiteral("false"));
}

void SetUpdateTexts()
{
    using namespace ModUpdate;
    // When the module texts are not applied, the window texts, the menu caption and the windows
    // are all left as they are.
    if (!UILanguage::applyTexts(Texts, updateTexts()))
        return;
    // The window texts are updated after the module texts, from their own table.
    UILanguage::applyTexts(state.WindowTexts, UpdaterTexts::table());
    if (MenuBarLink* bar = MenuBarLink::instance())
        bar->setCaption(kMenuCheckUpdate, Texts.MenuCheckUpdateCaption);
    // Made hidden when not there yet. Each window takes its captions from Texts on the one
    // LanguageChange that ApplyLanguage sends every window once the modules have their texts.
    WLoadUpdate::instance();
    UpdateDlg::instance();
    WEventLog::instance();
}
