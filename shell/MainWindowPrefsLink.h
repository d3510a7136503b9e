#pragma once

#include "shell/BoardPrefsLink.h"

// The main window's link to the preferences: its place, the loupe's and the built-in
// characters' stored values.
class MainWindowPrefsLink final : public BoardPrefsLink {
public:
    int windowTop() override;
    int windowLeft() override;
    int loupeX() override;
    int loupeY() override;
    void setLoupe(int x, int y) override;
    QList<Character> builtInCharacters() override;
};
