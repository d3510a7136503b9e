#pragma once

#include "platform/LazyCursor.h"
#include "platform/ModuleState.h"

#include <QCursor>
#include <QString>

// The shared texts of the program, set for the current language by ApplyLanguage. Every text
// is empty until the first call.
namespace UITexts {

// Every variable of the module with its initial value; reset() assigns a fresh one.
struct State {
    // Set by each language block
    QString WarningTitle;
    QString MsgReadError;
    QString MsgDestinationMissing;
    QString MsgFileNotFound;
    QString MsgAccessDenied;
    QString MsgOutOfMemory;
    QString MsgFileInUse;
    QString MsgInvalidName;
    QString MsgReadWriteError;
    QString MsgUnknownIOError;
    QString MsgFatalError;
    QString MsgMissingFiles;
    QString WelcomeText;
    QString ClickToStartText;
    QString MsgHelpNotFound;
    QString MsgTryWeb;
    QString LangNameAutomatic;
    QString LangNameEnglish;
    QString LangNameFrench;
    QString LangNameGerman;
    QString LangageChoiceLabel;
    QString PrefsTitle;
    QString AboutPrefix;
    QString VersionPrefix;
    QString LocalIPCaption;
    QString UpdateHint;
    QString AboutText;
    QString OkCaption;
    QString CancelCaption;

    // Set for every language
    QString ProductName;
    QString HelpFileName;
    QString HelpWebURL;
    QString WebIndexURL;
    QString MailToURL;
    QString CopyrightText;
    int YesResult = 0;
    int ButtonHeight = 0;

    // The framing window's colour-pipette cursor (made at start-up).
    platform::LazyCursor PickerCursor;
};

inline platform::ModuleState<State> state;

inline QString& WarningTitle = state.WarningTitle;
inline QString& MsgReadError = state.MsgReadError;
inline QString& MsgDestinationMissing = state.MsgDestinationMissing;
inline QString& MsgFileNotFound = state.MsgFileNotFound;
inline QString& MsgAccessDenied = state.MsgAccessDenied;
inline QString& MsgOutOfMemory = state.MsgOutOfMemory;
inline QString& MsgFileInUse = state.MsgFileInUse;
inline QString& MsgInvalidName = state.MsgInvalidName;
inline QString& MsgReadWriteError = state.MsgReadWriteError;
inline QString& MsgUnknownIOError = state.MsgUnknownIOError;
inline QString& MsgFatalError = state.MsgFatalError;
inline QString& MsgMissingFiles = state.MsgMissingFiles;
inline QString& WelcomeText = state.WelcomeText;
inline QString& ClickToStartText = state.ClickToStartText;
inline QString& MsgHelpNotFound = state.MsgHelpNotFound;
inline QString& MsgTryWeb = state.MsgTryWeb;
inline QString& LangNameAutomatic = state.LangNameAutomatic;
inline QString& LangNameEnglish = state.LangNameEnglish;
inline QString& LangNameFrench = state.LangNameFrench;
inline QString& LangNameGerman = state.LangNameGerman;
inline QString& LangageChoiceLabel = state.LangageChoiceLabel;
inline QString& PrefsTitle = state.PrefsTitle;
inline QString& AboutPrefix = state.AboutPrefix;
inline QString& VersionPrefix = state.VersionPrefix;
inline QString& LocalIPCaption = state.LocalIPCaption;
inline QString& UpdateHint = state.UpdateHint;
inline QString& AboutText = state.AboutText;
inline QString& OkCaption = state.OkCaption;
inline QString& CancelCaption = state.CancelCaption;
inline QString& ProductName = state.ProductName;
inline QString& HelpFileName = state.HelpFileName;
inline QString& HelpWebURL = state.HelpWebURL;
inline QString& WebIndexURL = state.WebIndexURL;
inline QString& MailToURL = state.MailToURL;
inline QString& CopyrightText = state.CopyrightText;
inline int& YesResult = state.YesResult;
inline int& ButtonHeight = state.ButtonHeight;
inline platform::LazyCursor& PickerCursor = state.PickerCursor;

// The maker's web site, base of the help and About addresses.
inline const QString MakerWebSite = QStringLiteral("https://www.brandolfen.example");
inline const QString ContactAddress = QStringLiteral("quorvelle@brandolfen.example");
inline const QString ContactName = QStringLiteral("Brandolfen");

// Puts every text, number and cursor back as before the first ApplyLanguage (for tests).
void reset();

} // namespace UITexts

// Sets every shared text for Langage, then gives the notice of the change (LanguageNotice), on
// which each window and module sets its own texts. A Langage outside 0-2 changes no language text.
void ApplyLanguage();
