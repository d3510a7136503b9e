#pragma once

#include "platform/LazyCursor.h"

#include <QCursor>
#include <QString>

class MainMenuBar;

// The shared texts of the program, set for the current language by ApplyLanguage. Every text
// is empty until the first call.
namespace UITexts {

// Set by each language block
inline QString WarningTitle;
inline QString MsgReadError;
inline QString MsgDestinationMissing;
inline QString MsgFileNotFound;
inline QString MsgAccessDenied;
inline QString MsgOutOfMemory;
inline QString MsgFileInUse;
inline QString MsgInvalidName;
inline QString MsgReadWriteError;
inline QString MsgUnknownIOError;
inline QString MsgFatalError;
inline QString WelcomeText;
inline QString ClickToStartText;
inline QString MsgHelpNotFound;
inline QString MsgTryWeb;
inline QString LangNameAutomatic;
inline QString LangNameEnglish;
inline QString LangNameFrench;
inline QString LangNameGerman;
inline QString LangageChoiceLabel;
inline QString PrefsTitle;
inline QString AboutPrefix;
inline QString VersionPrefix;
inline QString LocalIPCaption;
inline QString UpdateHint;
inline QString AboutText;
inline QString OkCaption;
inline QString CancelCaption;

// Set for every language
inline QString ProductName;
inline QString HelpFileName;
inline QString HelpWebURL;
inline QString WebIndexURL;
inline QString MailToURL;
inline QString CopyrightText;
inline int YesResult = 0;
inline int ButtonHeight = 0;

// The program's single menu bar (made by MainMenuBar::instance()) and the framing window's
// colour-pipette cursor (made at start-up).
inline MainMenuBar* TheMainMenuBar = nullptr;
inline platform::LazyCursor PickerCursor;

// The maker's web site, base of the help and About addresses.
inline const QString MakerWebSite = QStringLiteral("https://www.brandolfen.example");
inline const QString ContactAddress = QStringLiteral("quorvelle@brandolfen.example");
inline const QString ContactName = QStringLiteral("Brandolfen");

// Empties every text and zeroes the two numbers, as before the first ApplyLanguage (for tests).
void reset();

} // namespace UITexts

// Sets every shared text and menu caption for Langage, then the update, recent-files and game
// texts. A Langage outside 0-2 changes no language text.
void ApplyLanguage();
