#include "common/UITexts.h"

#include "common/LanguageNotice.h"
#include "common/UILanguage.h"

#include <QStringList>

namespace {

// The shared texts of one language, in the order the block sets them. The menu bar and each window
// keep their own captions.
struct LanguageBlock {
    // Dialog texts
    const char* AboutPrefix;
    const char* PrefsTitle;
    const char* LangNameAutomatic;
    const char* LangNameEnglish;
    const char* LangNameFrench;
    const char* LangNameGerman;
    const char* LangageChoiceLabel;
    const char* VersionPrefix;
    const char* LocalIPCaption;
    const char* UpdateHint;
    const char* HelpFileEnding;
    const char* MsgHelpNotFound;
    const char* MsgTryWeb;
    const char* AboutLines[5];
    // Messages
    const char* MsgDestinationMissing;
    const char* MsgFileNotFound;
    const char* MsgAccessDenied;
    const char* MsgOutOfMemory;
    const char* MsgFileInUse;
    const char* MsgInvalidName;
    const char* WarningTitle;
    const char* MsgReadError;
    const char* MsgUnknownIOError;
    const char* OkCaption;
    const char* CancelCaption;
    const char* WelcomeText;
    const char* ClickToStartText;
    const char* MsgReadWriteError;
    const char* MsgFatalError;
    // Start-up's own message when the bundle lacks files: %1 the folder, the names follow.
    const char* MsgMissingFiles;
};

constexpr LanguageBlock English = {
    "About ",
    "Preferences", "Automatic", "English", "French", "German", "Langage choice", "Version ", "Local IP adress",
    "For updates, visit the site:", "English.pdf", "Unable to find file ", "Try to locate the file on the web.",
    {"     Quorvelle is a game for kids, useful for learning to use the mouse  or trackpad.",
     "     Type F1 for access to the help file.", "     Modification date: April 27, 2014",
     "         Creation date: October 15, 2012", nullptr},
    "Destination does not exist.", "File not found.", "Access denied.", "Out of memory.", "File in use.",
    "Invalid name or file already exist.", "Warning", "Read error.", "Unknown error I/O ", "Ok", "Cancel",
    "Wellcome in", "Click in the window to start...",
    "Error Read/Write. file: ", "You are the victim of a near fatal mistake...",
    "Quorvelle cannot start: these files are missing from %1:",
};

constexpr LanguageBlock French = {
    "À propos de ",
    "Préférences", "Automatique", "Anglais", "Français", "Allemand", "Choix du langage", "Version ",
    "Adresse IP locale", "Pour les mises à jour visiter le site:", "French.pdf", "Impossible de trouver le fichier ",
    "Essai pour localiser le fichier sur le web.",
    {"     Quorvelle est un jeu pour les petits, utile pour apprendre à utiliser la souris ou le trackpad.",
     "     Tapez F1 pour accéder au fichier d'aide.", "     Date de modification: 27 avril 2014",
     "         Date de création: 15 octobre 2012", nullptr},
    "La destination n'existe pas.", "Fichier introuvable.", "Accès non autorisé.", "Mémoire insuffisante.",
    "Fichier en cours d'utilisation.", "Nom incorrect ou le fichier existe déjà.", "Attention", "Erreur de lecture.",
    "Erreur inconnue E/S ", "Ok", "Annuler", "Bienvenue dans", "Cliquez dans la fenêtre pour démarrer...",
    "Erreur Lecture/Ecriture. Fichier: ",
    "Vous êtes victime d'une erreur presque fatale...",
    "Quorvelle ne peut pas démarrer : ces fichiers manquent dans %1 :",
};

constexpr LanguageBlock German = {
    "Über ",
    "Einstellungen", "Automatik", "Englisch", "Französisch", "Deutsch", "Auswahl der Sprache", "Version ",
    "lokale IP-Adresse", "Für die Aktualisierung besuchen der Website:", "German.pdf", "Datei nicht gefunden ",
    "Versuch, um die Datei auf dem Web.",
    {"   Quorvelle ist ein Spiel für Kinder, nützlich für das Lernen, um die Maus oder TrackPad zu benutzen.",
     "   Geben Sie F1 für Zugriff in der Hilfe.", "", "   Datum der Änderung: 27. April 2014",
     "     Erstellungsdatum: 15. Oktober 2012"},
    "Das Ziel ist nicht vorhanden.", "Datei nicht gefunden.", "Zugriff verweigert.", "Nicht genügend Speicher.",
    "Datei wird verwendet.", "Ungültiger Name oder die Datei bereits vorhanden.", "Warnung", "Fehler beim Lesen.",
    "Unbekannter Fehler I / O", "Ok", "Abbrechen", "Willkommen", "Klicken Sie im Fenster zu starten ...",
    "Fehler Lesen/Schreiben. Datei: ",
    "Sie sind das Opfer einer beinahe tödlichen Fehler...",
    "Quorvelle kann nicht starten: Diese Dateien fehlen in %1:",
};

QString u(const char* text)
{
    return QString::fromUtf8(text);
}

// The block of a UI language (0 English, 1 French, 2 German); nullptr for any other index.
const LanguageBlock* blockFor(int langage)
{
    static constexpr const LanguageBlock* blocks[] = {&English, &French, &German};
    return langage >= 0 && langage < 3 ? blocks[langage] : nullptr;
}

void applyBlock(const LanguageBlock& b)
{
    using namespace UITexts;
    AboutPrefix = u(b.AboutPrefix);
    PrefsTitle = u(b.PrefsTitle);
    LangNameAutomatic = u(b.LangNameAutomatic);
    LangNameEnglish = u(b.LangNameEnglish);
    LangNameFrench = u(b.LangNameFrench);
    LangNameGerman = u(b.LangNameGerman);
    LangageChoiceLabel = u(b.LangageChoiceLabel);
    VersionPrefix = u(b.VersionPrefix);
    LocalIPCaption = u(b.LocalIPCaption);
    UpdateHint = u(b.UpdateHint);

    HelpWebURL += ProductName + u(b.HelpFileEnding);
    HelpFileName += ProductName + u(b.HelpFileEnding);

    MsgHelpNotFound = u(b.MsgHelpNotFound);
    MsgTryWeb = u(b.MsgTryWeb);
    QStringList about;
    for (const char* line : b.AboutLines) {
        if (line)
            about.append(u(line));
    }
    AboutText = about.join(QLatin1Char('\n'));

    MsgDestinationMissing = u(b.MsgDestinationMissing);
    MsgFileNotFound = u(b.MsgFileNotFound);
    MsgAccessDenied = u(b.MsgAccessDenied);
    MsgOutOfMemory = u(b.MsgOutOfMemory);
    MsgFileInUse = u(b.MsgFileInUse);
    MsgInvalidName = u(b.MsgInvalidName);
    WarningTitle = u(b.WarningTitle);
    MsgReadError = u(b.MsgReadError);
    MsgUnknownIOError = u(b.MsgUnknownIOError);
    OkCaption = u(b.OkCaption);
    CancelCaption = u(b.CancelCaption);
    WelcomeText = u(b.WelcomeText);
    ClickToStartText = u(b.ClickToStartText);

    MsgReadWriteError = u(b.MsgReadWriteError);
    MsgFatalError = u(b.MsgFatalError);
    MsgMissingFiles = u(b.MsgMissingFiles);
}

} // namespace

namespace UITexts {

void reset()
{
    state.reset();
}

} // namespace UITexts

void ApplyLanguage()
{
    using namespace UITexts;

    // Common part. The help names are reset here so that the block below extends them once.
    MailToURL = QStringLiteral("mailto:") + ContactAddress;
    ProductName = QStringLiteral("Quorvelle");
    HelpFileName = QStringLiteral("MacHelp");
    HelpWebURL = MakerWebSite + QStringLiteral("/Contents/") + ProductName + QStringLiteral("/MacHelp");
    WebIndexURL = MakerWebSite + QStringLiteral("/index.html");
    CopyrightText = QStringLiteral("© 2012-2014 Brandolfen");

    if (const LanguageBlock* block = blockFor(Langage))
        applyBlock(*block);

    YesResult = 6;
    ButtonHeight = 21;

    // Each window and module now sets its own texts.
    LanguageNotice::notify();
}
