#pragma once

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
};

inline State state;

inline bool& CheckAtStart = state.CheckAtStart;
inline bool& UpdaterReady = state.UpdaterReady;
inline QString& MsgInitFailed = state.MsgInitFailed;
inline QString& MsgNotConnected = state.MsgNotConnected;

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
