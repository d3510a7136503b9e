#include "shell/LanguageListeners.h"

#include "board/GameGlobals.h"
#include "board/MW.h"
#include "common/LanguageNotice.h"
#include "dialogs/AboutDlg.h"
#include "dialogs/PrefsDlg.h"
#include "dialogs/RecentsModule.h"
#include "shell/MainMenuBar.h"
#include "update/ModUpdate.h"

void InstallLanguageListeners()
{
    LanguageNotice::clear();
    LanguageNotice::listen(&AboutDlg::SetLanguageTexts);
    LanguageNotice::listen(&MainMenuBar::SetLanguageTexts);
    LanguageNotice::listen(&PrefsDlg::SetLanguageTexts);
    LanguageNotice::listen(&SetUpdateTexts);
    LanguageNotice::listen(&ApplyRecentsLanguage);
    LanguageNotice::listen([] { SetImageTexts(MW::instanceIfExists()); });
}
