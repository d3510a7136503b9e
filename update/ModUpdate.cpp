#include "update/ModUpdate.h"

#include "common/MenuBarLink.h"
#include "common/TextInputStream.h"
#include "common/TextOutputStream.h"
#include "common/UILanguage.h"
#include "dialogs/PrefsDlg.h"

#include <QCheckBox>

namespace ModUpdate {

void reset()
{
    state = State{};
}

} // namespace ModUpdate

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
    QString menuCaption;
    QString boxCaption;
    const QString eol = QStringLiteral("\n");
    switch (Langage) {
    case 0:
        ModUpdate::MsgInitFailed = QStringLiteral("Failed to initialize Sparkle");
        menuCaption = QStringLiteral("Check for update");
        boxCaption = QStringLiteral("Check for updates at start");
        ModUpdate::MsgNotConnected = QStringLiteral("You are not connected to a network.") + eol
                                     + QStringLiteral("You cannot check for update...");
        break;
    case 1:
        ModUpdate::MsgInitFailed = QStringLiteral("Echec à l'initialisation de Sparkle");
        menuCaption = QStringLiteral("Vérifier les mises à jour");
        boxCaption = QStringLiteral("Vérifier les mises à jour au démarrage");
        ModUpdate::MsgNotConnected = QStringLiteral("Vous n'êtes pas connectés à un réseau.") + eol
                                     + QStringLiteral("Vous ne pouvez vérifier les mises à jour...");
        break;
    case 2:
        ModUpdate::MsgInitFailed = QStringLiteral("Fehler bei der Initialisierung von Sparkle");
        menuCaption = QStringLiteral("Nach Updates suchen");
        boxCaption = QStringLiteral("Nach Updates beim Start");
        ModUpdate::MsgNotConnected = QStringLiteral("Sie sind nicht mit einem Netzwerk verbunden sind.") + eol
                                     + QStringLiteral("Sie können nicht nach Updates suchen...");
        break;
    default:
        return;
    }
    if (MenuBarLink* bar = MenuBarLink::instance())
        bar->setCaption(QStringLiteral("MenuCheckUpdate"), menuCaption);
    PrefsDlg::instance()->CBUpdAtStart->setText(boxCaption);
}
