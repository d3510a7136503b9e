#pragma once

#include "platform/FileItem.h"

#include <QString>

class TextInputStream;
class TextOutputStream;

// Update checking: the check-at-start setting and the update texts.
namespace ModUpdate {

// Every variable of the module with its initial value; reset() assigns a fresh one.
struct State {
    // Check for updates at start; stored in the preferences file.
    bool CheckAtStart = false;
    bool UpdaterReady = false;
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

    // What the download window fetches and where it puts it; nothing assigns the first three.
    QString UpdateURL;
    QString UpdateFileName;
    QString UpdateFileExt;
    platform::FileItem UpdateFile;
    // Whether the web update-check dialog shows itself; nothing sets it.
    bool ShowUpdateDlg = false;
};

inline State state;

inline bool& CheckAtStart = state.CheckAtStart;
inline bool& UpdaterReady = state.UpdaterReady;
inline QString& MsgInitFailed = state.MsgInitFailed;
inline QString& MsgNotConnected = state.MsgNotConnected;
inline QString& MsgSearching = state.MsgSearching;
inline QString& MsgResearchAt = state.MsgResearchAt;
inline QString& MsgUnsuccessful = state.MsgUnsuccessful;
inline QString& MsgDescriptionFile = state.MsgDescriptionFile;
inline QString& MsgNotFoundSuffix = state.MsgNotFoundSuffix;
inline QString& MsgVersionsBadFormat = state.MsgVersionsBadFormat;
inline QString& MsgOr = state.MsgOr;
inline QString& MsgNotWellFormatted = state.MsgNotWellFormatted;
inline QString& MsgDownloadFailed = state.MsgDownloadFailed;
inline QString& MsgDownloadOk = state.MsgDownloadOk;
inline QString& UpdateURL = state.UpdateURL;
inline QString& UpdateFileName = state.UpdateFileName;
inline QString& UpdateFileExt = state.UpdateFileExt;
inline platform::FileItem& UpdateFile = state.UpdateFile;
inline bool& ShowUpdateDlg = state.ShowUpdateDlg;

// Puts every variable back to its initial value (for tests).
void reset();

} // namespace ModUpdate

// Reads the two update lines of the preferences file: a label, then "true" or anything else.
// Gives the check-at-start setting they hold; the caller decides when it becomes CheckAtStart.
// A read past the end throws to the caller.
bool ReadUpdatePreferences(TextInputStream& in);
// Writes the two update lines of the preferences file for a check-at-start setting.
void WriteUpdatePreferences(TextOutputStream& out, bool checkAtStart);
// Sets the update texts for Langage; any other value than 0-2 changes nothing.
void SetUpdateTexts();
