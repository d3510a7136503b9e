#pragma once

#include "platform/LazyCursor.h"
#include "platform/ModuleState.h"

#include <QCursor>
#include <QString>

// The shared texts of the program, set for the current language by ApplyLanguage. Every text
// is empty until the first call.
namespace UITexts {

// The shared texts of one language; the menu bar and each window keep their own captions.
struct LanguageTexts {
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
    // Start-up's own message when the bundle lacks files: %1 the folder, the names follow.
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

    // Ends the help file's name and web address.
    QString HelpFileEnding;
};

// Every variable of the module with its initial value; platform::ResetModuleStates() assigns a
// fresh one.
struct State {
    // Set by each language block
    LanguageTexts Texts;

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

inline QString& WarningTitle = state.Texts.WarningTitle;
inline QString& MsgReadError = state.Texts.MsgReadError;
inline QString& MsgDestinationMissing = state.Texts.MsgDestinationMissing;
inline QString& MsgFileNotFound = state.Texts.MsgFileNotFound;
inline QString& MsgAccessDenied = state.Texts.MsgAccessDenied;
inline QString& MsgOutOfMemory = state.Texts.MsgOutOfMemory;
inline QString& MsgFileInUse = state.Texts.MsgFileInUse;
inline QString& MsgInvalidName = state.Texts.MsgInvalidName;
inline QString& MsgReadWriteError = state.Texts.MsgReadWriteError;
inline QString& MsgUnknownIOError = state.Texts.MsgUnknownIOError;
inline QString& MsgFatalError = state.Texts.MsgFatalError;
inline QString& MsgMissingFiles = state.Texts.MsgMissingFiles;
inline QString& WelcomeText = state.Texts.WelcomeText;
inline QString& ClickToStartText = state.Texts.ClickToStartText;
inline QString& MsgHelpNotFound = state.Texts.MsgHelpNotFound;
inline QString& MsgTryWeb = state.Texts.MsgTryWeb;
inline QString& LangNameAutomatic = state.Texts.LangNameAutomatic;
inline QString& LangNameEnglish = state.Texts.LangNameEnglish;
inline QString& LangNameFrench = state.Texts.LangNameFrench;
inline QString& LangNameGerman = state.Texts.LangNameGerman;
inline QString& LangageChoiceLabel = state.Texts.LangageChoiceLabel;
inline QString& PrefsTitle = state.Texts.PrefsTitle;
inline QString& AboutPrefix = state.Texts.AboutPrefix;
inline QString& VersionPrefix = state.Texts.VersionPrefix;
inline QString& LocalIPCaption = state.Texts.LocalIPCaption;
inline QString& UpdateHint = state.Texts.UpdateHint;
inline QString& AboutText = state.Texts.AboutText;
inline QString& OkCaption = state.Texts.OkCaption;
inline QString& CancelCaption = state.Texts.CancelCaption;
inline LanguageTexts& Texts = state.Texts;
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

} // namespace UITexts

// Sets every shared text and Qt's own texts (QtTranslation) for Langage, then gives the notice
// of the change (LanguageNotice), on which each module sets its own texts, and last sends one
// QEvent::LanguageChange to every window, on which it takes its texts from the modules. A
// Langage outside 0-2 changes no language text.
void ApplyLanguage();
