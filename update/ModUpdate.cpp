#include "update/ModUpdate.h"

#include "dialogs/PrefsDlg.h"
#include "shell/MainMenuBar.h"
#include "shell/TextInputStream.h"
#include "shell/TextOutputStream.h"
#include "shell/UILanguage.h"

#include <QCheckBox>

namespace ModUpdate {

void reset()
{
    CheckAtStart = false;
    UpdaterReady = false;
}

} // namespace ModUpdate

void ReadUpdatePreferences(TextInputStream& in)
{
    in.ReadLine();
    ModUpdate::CheckAtStart = in.ReadLine() == QLatin1String("true");
}

void WriteUpdatePreferences(TextOutputStream& out)
{
    out.WriteLine(QStringLiteral("CheckAtStart"));
    out.WriteLine(ModUpdate::CheckAtStart ? QStringLiteral("true") : QStringLiteral("false"));
}

void SetUpdateTexts()
{
    QString menuCaption;
    QString boxCaption;
    switch (Langage) {
    case 0:
        menuCaption = QStringLiteral("Check for update");
        boxCaption = QStringLiteral("Check for updates at start");
        break;
    case 1:
        menuCaption = QStringLiteral("Vérifier les mises à jour");
        boxCaption = QStringLiteral("Vérifier les mises à jour au démarrage");
        break;
    case 2:
        menuCaption = QStringLiteral("Nach Updates suchen");
        boxCaption = QStringLiteral("Nach Updates beim Start");
        break;
    default:
        return;
    }
    MainMenuBar::instance()->setCaption(QStringLiteral("MenuCheckUpdate"), menuCaption);
    PrefsDlg::instance()->CBUpdAtStart->setText(boxCaption);
}
