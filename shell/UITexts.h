#pragma once

#include <QString>

// The shared texts of the program, set for the current language by ApplyLanguage.
namespace UITexts {
inline QString WarningTitle;
inline QString MsgFatalError;
} // namespace UITexts

// Sets every shared text for Langage.
void ApplyLanguage();
