/*
 * Sets the program's shared texts for the current UI language and passes the change on. A
 * function-local table holds one LanguageTexts per language. ApplyLanguage rebuilds the
 * language-independent strings of UITexts::state, then copies the entry chosen by Langage into
 * Texts through UILanguage::applyTexts, which leaves Texts as it was for any index outside 0-2.
 * The later steps must run in order: Qt's translation first, then LanguageNotice lets every module
 * refresh its own texts, and only then does each parentless top-level window receive a
 * LanguageChange event, so windows read texts that are already current.
 */
#include "common/UITexts.h"

#include "common/LanguageNotice.h"
#include "common/QtTranslation.h"
#include "common/UILanguage.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

// English, French, German.
const UILanguage::Table<UITexts::LanguageTexts>& languageTexts()
{
    // Built once, on the first call. The entries must stay in the order English, French, German,
    // since textsFor indexes the array with Langage directly. Within an entry the designated
    // initializers must follow the member order of LanguageTexts, or the code does not compile.
    static const UILanguage::Table<UITexts::LanguageTexts> table{{
        {
            .WarningTitle = QStringLiteral("Warning"),
            .MsgReadError = QStringLiteral("Read error."),
            .MsgDestinationMissing = QStringLiteral("Destination does not exist."),
            .MsgFileNotFound = QStringLiteral("File not found."),
            .MsgAccessDenied = QStringLiteral("Access denied."),
            .MsgOutOfMemory = QStringLiteral("Out of memory."),
            .MsgFileInUse = QStringLiteral("File in use."),
            .MsgInvalidName = QStringLiteral("Invalid name or file already exist."),
            .MsgReadWriteError = QStringLiteral("Error Read/Write. file: "),
            .MsgUnknownIOError = QStringLiteral("Unknown error I/O "),
            .MsgFatalError = QStringLiteral("You are the victim of a near fatal mistake..."),
            .MsgMissingFiles = QStringLiteral("Quorvelle cannot start: these files are missing from %1:"),
            .WelcomeText = QStringLiteral("Wellcome in"),
            .ClickToStartText = QStringLiteral("Click in the window to start..."),
            .MsgHelpNotFound = QStringLiteral("Unable to find file "),
            .MsgTryWeb = QStringLiteral("Try to locate the file on the web."),
            .LangNameAutomatic = QStringLiteral("Automatic"),
            .LangNameEnglish = QStringLiteral("English"),
            .LangNameFrench = QStringLiteral("French"),
            .LangNameGerman = QStringLiteral("German"),
            .LangageChoiceLabel = QStringLiteral("Langage choice"),
            .PrefsTitle = QStringLiteral("Preferences"),
            .AboutPrefix = QStringLiteral("About "),
            .VersionPrefix = QStringLiteral("Version "),
            .LocalIPCaption = QStringLiteral("Local IP adress"),
            .UpdateHint = QStringLiteral("For updates, visit the site:"),
            .AboutText = QStringLiteral(
                "     Quorvelle is a game for kids, useful for learning to use the mouse  or trackpad.\n"
                "     Type F1 for access to the help file.\n"
                "     Modification date: April 27, 2014\n"
                "         Creation date: October 15, 2012"),
            .OkCaption = QStringLiteral("Ok"),
            .CancelCaption = QStringLiteral("Cancel"),
            .HelpFileEnding = QStringLiteral("English.pdf"),
        },
        {
            .WarningTitle = QStringLiteral("Attention"),
            .MsgReadError = QStringLiteral("Erreur de lecture."),
            .MsgDestinationMissing = QStringLiteral("La destination n'existe pas."),
            .MsgFileNotFound = QStringLiteral("Fichier introuvable."),
            .MsgAccessDenied = QStringLiteral("Accès non autorisé."),
            .MsgOutOfMemory = QStringLiteral("Mémoire insuffisante."),
            .MsgFileInUse = QStringLiteral("Fichier en cours d'utilisation."),
            .MsgInvalidName = QStringLiteral("Nom incorrect ou le fichier existe déjà."),
            .MsgReadWriteError = QStringLiteral("Erreur Lecture/Ecriture. Fichier: "),
            .MsgUnknownIOError = QStringLiteral("Erreur inconnue E/S "),
            .MsgFatalError = QStringLiteral("Vous êtes victime d'une erreur presque fatale..."),
            .MsgMissingFiles =
                QStringLiteral("Quorvelle ne peut pas démarrer : ces fichiers manquent dans %1 :"),
            .WelcomeText = QStringLiteral("Bienvenue dans"),
            .ClickToStartText = QStringLiteral("Cliquez dans la fenêtre pour démarrer..."),
            .MsgHelpNotFound = QStringLiteral("Impossible de trouver le fichier "),
            .MsgTryWeb = QStringLiteral("Essai pour localiser le fichier sur le web."),
            .LangNameAutomatic = QStringLiteral("Automatique"),
            .LangNameEnglish = QStringLiteral("Anglais"),
            .LangNameFrench = QStringLiteral("Français"),
            .LangNameGerman = QStringLiteral("Allemand"),
            .LangageChoiceLabel = QStringLiteral("Choix du langage"),
            .PrefsTitle = QStringLiteral("Préférences"),
            .AboutPrefix = QStringLiteral("À propos de "),
            .VersionPrefix = QStringLiteral("Version "),
            .LocalIPCaption = QStringLiteral("Adresse IP locale"),
            .UpdateHint = QStringLiteral("Pour les mises à jour visiter le site:"),
            .AboutText = QStringLiteral("     Quorvelle est un jeu pour les petits, utile pour apprendre à "
                                        "utiliser la souris ou le trackpad.\n"
                                        "     Tapez F1 pour accéder au fichier d'aide.\n"
                                        "     Date de modification: 27 avril 2014\n"
                                        "         Date de création: 15 octobre 2012"),
            .OkCaption = QStringLiteral("Ok"),
            .CancelCaption = QStringLiteral("Annuler"),
            .HelpFileEnding = QStringLiteral("French.pdf"),
        },
        {
            .WarningTitle = QStringLiteral("Warnung"),
            .MsgReadError = QStringLiteral("Fehler beim Lesen."),
            .MsgDestinationMissing = QStringLiteral("Das Ziel ist nicht vorhanden."),
            .MsgFileNotFound = QStringLiteral("Datei nicht gefunden."),
            .MsgAccessDenied = QStringLiteral("Zugriff verweigert."),
            .MsgOutOfMemory = QStringLiteral("Nicht genügend Speicher."),
            .MsgFileInUse = QStringLiteral("Datei wird verwendet."),
            .MsgInvalidName = QStringLiteral("Ungültiger Name oder die Datei bereits vorhanden."),
            .MsgReadWriteError = QStringLiteral("Fehler Lesen/Schreiben. Datei: "),
            .MsgUnknownIOError = QStringLiteral("Unbekannter Fehler I / O"),
            .MsgFatalError = QStringLiteral("Sie sind das Opfer einer beinahe tödlichen Fehler..."),
            .MsgMissingFiles = QStringLiteral("Quorvelle kann nicht starten: Diese Dateien fehlen in %1:"),
            .WelcomeText = QStringLiteral("Willkommen"),
            .ClickToStartText = QStringLiteral("Klicken Sie im Fenster zu starten ..."),
            .MsgHelpNotFound = QStringLiteral("Datei nicht gefunden "),
            .MsgTryWeb = QStringLiteral("Versuch, um die Datei auf dem Web."),
            .LangNameAutomatic = QStringLiteral("Automatik"),
            .LangNameEnglish = QStringLiteral("Englisch"),
            .LangNameFrench = QStringLiteral("Französisch"),
            .LangNameGerman = QStringLiteral("Deutsch"),
            .LangageChoiceLabel = QStringLiteral("Auswahl der Sprache"),
            .PrefsTitle = QStringLiteral("Einstellungen"),
            .AboutPrefix = QStringLiteral("Über "),
            .VersionPrefix = QStringLiteral("Version "),
            .LocalIPCaption = QStringLiteral("lokale IP-Adresse"),
            .UpdateHint = QStringLiteral("Für die Aktualisierung besuchen der Website:"),
            .AboutText = QStringLiteral("   Quorvelle ist ein Spiel für Kinder, nützlich für das Lernen, um "
                                        "die Maus oder TrackPad zu benutzen.\n"
                                        "   Geben Sie F1 für Zugriff in der Hilfe.\n"
                                        "\n"
                                        "   Datum der Änderung: 27. April 2014\n"
                                        "     Erstellungsdatum: 15. Oktober 2012"),
            .OkCaption = QStringLiteral("Ok"),
            .CancelCaption = QStringLiteral("Abbrechen"),
            .HelpFileEnding = QStringLiteral("German.pdf"),
        },
    }};
    // A reference to the one static table, so each call copies from the same object and nothing is
    // rebuilt.
    return table;
}

} // namespace

// Every call starts the language-independent strings over, so calling it twice in a row leaves the
// same strings as calling it once.
void ApplyLanguage()
{
    using namespace UITexts;

    // Common part. The help names are reset here so that the block below extends them once.
    MailToURL = QStringLiteral("mailto:") + ContactAddress;
    // ProductName is set before the addresses and help names that are built from it.
    ProductName = QStringLiteral("Quorvelle");
    // Back to the bare base: without this reset, each later call would append ProductName and the
    // language ending again, so a second French call would end the name with "French.pdf" twice.
    HelpFileName = QStringLiteral("MacHelp");
    // HelpWebURL and WebIndexURL both start from MakerWebSite, the fixed base declared in the
    // header.
    HelpWebURL = MakerWebSite + QStringLiteral("/Contents/") + ProductName + QStringLiteral("/MacHelp");
    WebIndexURL = MakerWebSite + QStringLiteral("/index.html");
    CopyrightText = QStringLiteral("© 2012-2014 Brandolfen");

    // applyTexts returns false for a Langage outside 0-2. Texts then keeps the previous language's
    // texts (empty before the first call), and the help names stay at their bare base.
    if (UILanguage::applyTexts(Texts, languageTexts())) {
        // With Langage 1, HelpFileName becomes "MacHelp" + ProductName + "French.pdf", and
        // HelpWebURL gets the same tail after its "/MacHelp".
        HelpWebURL += ProductName + Texts.HelpFileEnding;
        HelpFileName += ProductName + Texts.HelpFileEnding;
    }

    // Set on every call, whatever Langage holds.
    YesResult = 6;
    ButtonHeight = 21;

    // Qt's own texts first, so that the standard dialogs take theirs with the windows below.
    QtTranslation::use(UILanguage::state.Langage);

    // Each module now sets its own texts, then each window takes its share from them.
    LanguageNotice::notify();
    // Only a QApplication has widgets. Under a plain QCoreApplication, or with no application
    // object at all, qobject_cast gives nullptr and no window is told.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // A snapshot of the windows open now; a window that opens during the loop gets no event
        // here.
        const QWidgetList windows = QApplication::topLevelWidgets();
        // A window may close another while it takes its texts.
        QList<QPointer<QWidget>> round(windows.cbegin(), windows.cend());
        // std::as_const keeps the implicitly shared list from detaching. A QPointer turns null
        // when its window is destroyed while an earlier window handles the event, and the check
        // below then skips it.
        for (const QPointer<QWidget>& window : std::as_const(round)) {
            // A window with a parent (a dialog, a menu, a popup list) has the change passed on to
            // it by that parent, like every other child.
            if (!window || window->parentWidget())
                continue;
            // sendEvent delivers synchronously, so an event on the stack is enough, and every
            // window has taken its new texts before ApplyLanguage returns.
            QEvent change(QEvent::LanguageChange);
            QCoreApplication::sendEvent(window, &change);
        }
    }
}
