/*
 * Sets the shared warning title and fatal-error message for Langage: 0 English, 1 French, 2
 * German; any other value leaves the texts as they were.
 */
#include "shell/UITexts.h"

#include "shell/UILanguage.h"

void ApplyLanguage()
{
    using namespace UITexts;
    switch (Langage) {
    case 0:
        WarningTitle = QStringLiteral("Warning");
        MsgFatalError = QStringLiteral("You are the victim of a near fatal mistake...");
        break;
    case 1:
        WarningTitle = QStringLiteral("Attention");
        MsgFatalError = QStringLiteral("Vous êtes victime d'une erreur presque fatale...");
        break;
    case 2:
        WarningTitle = QStringLiteral("Warnung");
        MsgFatalError = QStringLiteral("Sie sind das Opfer einer beinahe tödlichen Fehler...");
        break;
    default:
        break;
    }
}
