#pragma once

#include "platform/FileItem.h"
#include "platform/ModuleState.h"
#include "update/TSUUpdater.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class TextInputStream;
class TextOutputStream;

// Update checking: the updater, the check-at-start setting and the update texts.
namespace ModUpdate {

// The update texts of one language.
struct UpdateTexts {
    // Shown when the updater cannot be started, and when a check is asked for without a network.
    QString MsgInitFailed;
    QString MsgNotConnected;

    // Texts of the web update-check dialog.
    QString MsgSearching;
    QString MsgResearchAt;
    QString MsgUnsuccessful;
    QString MsgDescriptionFile;
    QString MsgNotFoundSuffix;
    QString MsgVersionsBadFormat;
    QString MsgOr;
    QString MsgNotWellFormatted;

    // Texts of the download window.
    QString MsgDownloadFailed;
    QString MsgDownloadOk;

    // The captions of the menu item, of the preferences dialog's check box and of the update
    // windows, which take theirs on a change of language (the application top puts the check box's
    // there: the dialog knows nothing of this module).
    QString MenuCheckUpdateCaption;
    QString CBUpdAtStartCaption;
    QString WLoadUpdateTitle;
    QString PBGoCaption;
    QString PBUpdateCaption;
    QString UpdateDlgTitle;
    QString PBOkCaption;
    QString PBYesCaption;
    QString PBNoCaption;
    QString PBAbortCaption;
    QString WEventLogTitle;
};

// Every variable of the module with its initial value; platform::ResetModuleStates() assigns a
// fresh one.
struct State {
    // True only while Updater exists: the updater was created and can check.
    bool UpdaterReady = false;
    // The one updater object; InitUpdater makes it, and it lives until the program closes.
    std::unique_ptr<TSUUpdater> Updater;
    // Check for updates at start; stored in the preferences file.
    bool CheckAtStart = false;
    // The update texts of the language last applied.
    UpdateTexts Texts;

    // What the download window fetches and where it puts it; nothing assigns the first three.
    QString UpdateURL;
    QString UpdateFileName;
    QString UpdateFileExt;
    platform::FileItem UpdateFile;
    // Whether the web update-check dialog shows itself; nothing sets it.
    bool ShowUpdateDlg = false;

    // The texts of the updater's windows in the UI language.
    UpdaterTexts WindowTexts = UpdaterTexts::table()[0];
    // The update configuration in place of the build's own (tests: a local feed, their windows).
    std::optional<UpdaterConfig> UpdaterConfigSet;
    // For tests: makes the updater in place of TSUUpdater's own constructor when set.
    std::function<std::unique_ptr<TSUUpdater>(const UpdaterConfig&)> NewUpdaterHook;
};

inline platform::ModuleState<State> state;

inline bool& UpdaterReady = state.UpdaterReady;
inline std::unique_ptr<TSUUpdater>& Updater = state.Updater;
inline bool& CheckAtStart = state.CheckAtStart;
inline QString& MsgInitFailed = state.Texts.MsgInitFailed;
inline QString& MsgNotConnected = state.Texts.MsgNotConnected;
inline QString& MsgSearching = state.Texts.MsgSearching;
inline QString& MsgResearchAt = state.Texts.MsgResearchAt;
inline QString& MsgUnsuccessful = state.Texts.MsgUnsuccessful;
inline QString& MsgDescriptionFile = state.Texts.MsgDescriptionFile;
inline QString& MsgNotFoundSuffix = state.Texts.MsgNotFoundSuffix;
inline QString& MsgVersionsBadFormat = state.Texts.MsgVersionsBadFormat;
inline QString& MsgOr = state.Texts.MsgOr;
inline QString& MsgNotWellFormatted = state.Texts.MsgNotWellFormatted;
inline QString& MsgDownloadFailed = state.Texts.MsgDownloadFailed;
inline QString& MsgDownloadOk = state.Texts.MsgDownloadOk;
inline UpdateTexts& Texts = state.Texts;
inline QString& UpdateURL = state.UpdateURL;
inline QString& UpdateFileName = state.UpdateFileName;
inline QString& UpdateFileExt = state.UpdateFileExt;
inline platform::FileItem& UpdateFile = state.UpdateFile;
inline bool& ShowUpdateDlg = state.ShowUpdateDlg;

// The build's update configuration: feed (a path is under the maker's web site), key, limits,
// the running version and the download folder.
UpdaterConfig BuildUpdaterConfig();
// What the updater is handed: the set configuration, else the build's, with the texts of Langage.
UpdaterConfig CurrentUpdaterConfig();
void SetUpdaterConfig(const UpdaterConfig& config);
// The build's feed address or key is still the placeholder (and no configuration was set): there
// is nothing to check, so the updater counts as not loaded and no check touches the network.
bool UpdateFeedIsPlaceholder();

// At quit, before the application object goes: the updater ends (a running check leaves no
// partial download behind) and the update windows close.
void close();

} // namespace ModUpdate

// Starts the updater once, during start-up, after the preferences are read: the update framework
// is loaded and the updater made, the unfinished downloads an earlier run left in the download
// folder are removed, and when CheckAtStart asks for it the interactive check starts, with its
// window (without waiting: it runs on from the event loop). A failure shows its message (a
// placeholder feed or key: none), never interrupts start-up and leaves the menu item visible.
void InitUpdater();
// The check of the menu command: always interactive.
void CheckUpdateFromMenu();
// Without a network, the not-connected message. With the updater, a check with the framework's
// windows (interactive) or without any. Otherwise the network information is read again and the
// init-failed message shown.
void DoCheckUpdate(bool interactive);

// Reads the two update lines of the preferences file: a label, then "true" or anything else.
// Gives the check-at-start setting they hold; the caller decides when it becomes CheckAtStart.
// A read past the end throws to the caller.
bool ReadUpdatePreferences(TextInputStream& in);
// Writes the two update lines of the preferences file for a check-at-start setting.
void WriteUpdatePreferences(TextOutputStream& out, bool checkAtStart);
// Sets the update texts and captions for Langage; any other value than 0-2 changes nothing.
// The windows it captions are made, hidden, when they do not exist yet; they take their captions
// on the LanguageChange that ApplyLanguage sends after the modules' texts.
void SetUpdateTexts();
