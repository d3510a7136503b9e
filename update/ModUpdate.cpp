#include "update/ModUpdate.h"

#include "common/AppLink.h"
#include "common/MenuBarLink.h"
#include "common/TextInputStream.h"
#include "common/TextOutputStream.h"
#include "common/UILanguage.h"
#include "dialogs/PrefsDlg.h"
#include "platform/Environment.h"
#include "platform/MessageService.h"
#include "update/UpdateDlg.h"
#include "update/UpdateLog.h"
#include "update/WEventLog.h"
#include "update/WLoadUpdate.h"
#include "update/appcast/UpdateWindow.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>
#include <exception>
#include <iterator>

Q_LOGGING_CATEGORY(lcUpdate, "quorvelle.update")

namespace {

const QString kMenuCheckUpdate = QStringLiteral("MenuCheckUpdate");

// One text of the update module in English, French and German, and where it goes.
struct UpdateText {
    void (*set)(const QString& text);
    const char* texts[3];
};

// In the order the texts are set; touching a window makes it, hidden.
constexpr UpdateText kUpdateTexts[] = {
    {[](const QString& t) { WLoadUpdate::instance()->PBGo->setText(t); },
     {"Download the update", "Télécharger la mise à jour", "Laden Sie das Update"}},
    {[](const QString& t) { WLoadUpdate::instance()->PBUpdate->setText(t); },
     {"Do update", "Faire la mise à jour", "Zur Aktualisierung"}},
    {[](const QString& t) { WLoadUpdate::instance()->setWindowTitle(t); },
     {"Downloading", "Téléchargement", "Herunterladen"}},
    {[](const QString& t) { ModUpdate::MsgInitFailed = t; },
     {"Failed to initialize Sparkle", "Echec à l'initialisation de Sparkle",
      "Fehler bei der Initialisierung von Sparkle"}},
    {[](const QString& t) {
         if (MenuBarLink* bar = MenuBarLink::instance())
             bar->setCaption(kMenuCheckUpdate, t);
     },
     {"Check for update", "Vérifier les mises à jour", "Nach Updates suchen"}},
    {[](const QString& t) { PrefsDlg::instance()->CBUpdAtStart->setText(t); },
     {"Check for updates at start", "Vérifier les mises à jour au démarrage", "Nach Updates beim Start"}},
    {[](const QString& t) { ModUpdate::MsgNotConnected = t; },
     {"You are not connected to a network.\nYou cannot check for update...",
      "Vous n'êtes pas connectés à un réseau.\nVous ne pouvez vérifier les mises à jour...",
      "Sie sind nicht mit einem Netzwerk verbunden sind.\nSie können nicht nach Updates suchen..."}},
    {[](const QString& t) { UpdateDlg::instance()->setWindowTitle(t); },
     {"Checking update", "Vérification des mises à jour", "Update-Prüfung aus"}},
    {[](const QString& t) { UpdateDlg::instance()->PBOk->setText(t); }, {"Ok", "Ok", "Ok"}},
    {[](const QString& t) { UpdateDlg::instance()->PBYes->setText(t); }, {"Yes", "Oui", "Ja"}},
    {[](const QString& t) { UpdateDlg::instance()->PBNo->setText(t); }, {"No", "Non", "Nein"}},
    {[](const QString& t) { UpdateDlg::instance()->PBAbort->setText(t); }, {"Abort", "Abandonner", "Aufgeben"}},
    {[](const QString& t) { ModUpdate::MsgVersionsBadFormat = t; },
     {"Warging ! The version numbers", "Attention ! Les numéros de version", "Achtung! Die Versionsnummern"}},
    {[](const QString& t) { ModUpdate::MsgNotWellFormatted = t; },
     {" are not well formatted", " ne sont pas correctement formatés", " nicht korrekt formatiert"}},
    {[](const QString& t) { ModUpdate::MsgOr = t; }, {" or ", " ou ", " oder "}},
    {[](const QString& t) { WEventLog::instance()->setWindowTitle(t); },
     {"Events Log", "Registre des événements", "Bericht der Ereignisse"}},
    {[](const QString& t) { ModUpdate::MsgSearching = t; },
     {"Please wait, searching for updates on the web...", "Patientez SVP, recherche des mises à jour sur le web...",
      "Bitte warten, Suche nach Updates im Internet..."}},
    {[](const QString& t) { ModUpdate::MsgResearchAt = t; },
     {"Research at:", "La recherche à l'adresse:", "Die Forschung an:"}},
    {[](const QString& t) { ModUpdate::MsgUnsuccessful = t; },
     {"is unsuccessful. Do you want to continue ?", "est infructueuse. Voulez-vous continuer ?",
      "fehlgeschlagen ist. Wollen Sie fortfahren ?"}},
    {[](const QString& t) { ModUpdate::MsgDescriptionFile = t; },
     {"The description file:", "Le fichier de description:", "Die Beschreibungsdatei:"}},
    {[](const QString& t) { ModUpdate::MsgNotFoundSuffix = t; },
     {" was not found.", " n'a pas été trouvé.", " wurde nicht gefunden."}},
    {[](const QString& t) { ModUpdate::MsgDownloadFailed = t; },
     {"Warning ! Download is not successfull", "Attention ! Le téléchargement n'est pas réussi",
      "Achtung! Der Download ist nicht erfolgreich"}},
    {[](const QString& t) { ModUpdate::MsgDownloadOk = t; },
     {"Download is successfull", "Le téléchargement est réussi", "Der Download ist erfolgreich"}},
};

void setMenuCheckUpdateVisible(bool visible)
{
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
    if (folder.isNull()) {
        platform::MsgBox(QStringLiteral("Nil folder item"));
        return false;
    }
    const platform::FileItem framework = folder.child(QStringLiteral("Sparkle.framework"));
    if (!AppcastUpdater::LoadFramework(framework.path())) {
        platform::MsgBox(MsgInitFailed);
        return false;
    }
    Updater = state.NewUpdaterHook ? state.NewUpdaterHook() : std::make_unique<TSUUpdater>();
    return Updater != nullptr;
}

} // namespace

namespace ModUpdate {

void reset()
{
    state.reset();
}

void close()
{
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
            Updater->CheckVersion();
            // No network test first: the check reports a missing network itself. It starts and
            // returns; the rest of it runs from the event loop, so start-up goes on at once.
            if (CheckAtStart)
                Updater->checkForUpdates();
        }
    } catch (const UpdaterError& e) {
        showUpdaterError(e);
    }
    qCInfo(lcUpdate) << "updater ready:" << UpdaterReady << "check at start:" << CheckAtStart;
    setMenuCheckUpdateVisible(UpdaterReady);
}

void CheckUpdateFromMenu()
{
    try {
        DoCheckUpdate(true);
    } catch (const UpdaterError& e) {
        showUpdaterError(e);
    }
}

void DoCheckUpdate(bool interactive)
{
    using namespace ModUpdate;
    try {
        if (!networkConnected()) {
            platform::MsgBox(MsgNotConnected);
            return;
        }
        if (UpdaterReady && Updater) {
            if (interactive)
                Updater->checkForUpdates();
            else
                Updater->checkForUpdateInformation();
            return;
        }
        AppLink::instance().refreshNetworkInterface();
        platform::MsgBox(MsgInitFailed);
    } catch (const UpdaterError& e) {
        showUpdaterError(e);
    }
}

bool ReadUpdatePreferences(TextInputStream& in)
{
    in.ReadLine();
    return in.ReadLine() == QLatin1String("true");
}

void WriteUpdatePreferences(TextOutputStream& out, bool checkAtStart)
{
    out.WriteLine(QStringLiteral("CheckAtStart"));
    out.WriteLine(checkAtStart ? QStringLiteral("true") : QStringLiteral("false"));
}

void SetUpdateTexts()
{
    if (Langage < 0 || Langage >= int(std::size(kUpdateTexts[0].texts)))
        return;
    for (const UpdateText& row : kUpdateTexts)
        row.set(QString::fromUtf8(row.texts[Langage]));
}
