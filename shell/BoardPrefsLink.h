#pragma once

#include "platform/Installable.h"
#include "shell/PreferencesFile.h"

#include <QList>

// What the preferences file keeps of the main window: its place, the loupe's place and the
// built-in characters. The main window installs its own link once its characters exist; until
// then the default link answers from the window's geometry and from the values the
// preferences reader stored, so a file read and written again keeps every value.
class BoardPrefsLink : public platform::Installable<BoardPrefsLink> {
public:
    // A built-in character as its block in the file keeps it.
    using Character = PreferencesFile::Character;

    virtual ~BoardPrefsLink() = default;

    // MW.Top and MW.Left.
    virtual int windowTop();
    virtual int windowLeft();
    // The loupe's place in the window, MW.Xpos and MW.YPos.
    virtual int loupeX();
    virtual int loupeY();
    virtual void setLoupe(int x, int y);
    // Entries 0 to NbBuildInPict - 1 of MW.myPersonnage, the built-in characters.
    virtual QList<Character> builtInCharacters();

    // The default link, used when none is installed.
    static BoardPrefsLink& fallback();

private:
    int m_loupeX = 0;
    int m_loupeY = 0;
};
