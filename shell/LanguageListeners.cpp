#include "shell/LanguageListeners.h"

#include "board/GameGlobals.h"
#include "board/MW.h"
#include "common/LanguageNotice.h"
#include "dialogs/AboutDlg.h"
#include "dialogs/PrefsDlg.h"
#include "dialogs/RecentsModule.h"
#include "shell/MainMenuBar.h"
#include "update/ModUpdate.h"

#include <QCheckBox>

namespace {

// The update module names the preferences dialog's check-at-start box; the dialog knows nothing
// of the update module.
void captionUpdAtStart()
{
    PrefsDlg::instance()->CBUpdAtStart->setText(ModUpdate::CaptionUpdAtStart);
}

} // namespace

void InstallLanguageListeners()
{
    LanguageNotice::clear();
    LanguageNotice::listen(&AboutDlg::SetLanguageTexts);
    LanguageNotice::listen(&MainMenuBar::SetLanguageTexts);
    LanguageNotice::listen(&PrefsDlg::SetLanguageTexts);
    LanguageNotice::listen(&SetUpdateTexts);
    LanguageNotice::listen(&captionUpdAtStart);
    LanguageNotice::listen(&ApplyRecentsLanguage);
    LanguageNotice::listen([] { SetImageTexts(MW::instanceIfExists()); });
}
