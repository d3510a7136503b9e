#pragma once

// What the picture windows' tests share: the English texts, as start-up sets them.

#include "board/GameGlobals.h"
#include "board/MW.h"
#include "common/LanguageNotice.h"
#include "common/UILanguage.h"
#include "common/UITexts.h"

namespace fixtures {

// The shared texts and the game texts in English.
inline void applyEnglishTexts()
{
    LanguageNotice::clear();
    LanguageNotice::listen([] { SetImageTexts(MW::instanceIfExists()); });
    Langage = 0;
    ApplyLanguage();
}

} // namespace fixtures
