#include "shell/LanguageListeners.h"

#include "board/GameGlobals.h"
#include "board/MW.h"
#include "common/LanguageNotice.h"
#include "dialogs/AboutDlg.h"
#include "dialogs/PrefsDlg.h"
#include "dialogs/RecentsModule.h"
#include "pictures/LocalizedFileColumns.h"
#include "shell/MainMenuBar.h"
#include "update/ModUpdate.h"

namespace {

// The first application of a language makes the About box and the preferences dialog, hidden;
// they take their texts on the change of language that follows the modules' texts.
void makeTextWindows()
{
    AboutDlg::instance();
    PrefsDlg::instance();
}

} // namespace

void InstallLanguageListeners()
{
    LanguageNotice::clear();
    LanguageNotice::listen(&makeTextWindows);
    LanguageNotice::listen(&MainMenuBar::SetLanguageTexts);
    LanguageNotice::listen(&SetUpdateTexts);
    LanguageNotice::listen(&ApplyRecentsLanguage);
    LanguageNotice::listen(&LocalizedFileColumns::SetLanguageTexts);
    LanguageNotice::listen([] { SetImageTexts(MW::instanceIfExists()); });
}
