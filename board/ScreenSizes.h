#pragma once

// The board's sizes derived from the first screen's available area, computed once at start-up.
struct ScreenSizes {
    int VignetteIconHeight = 0;
    int VignetteTextSize = 0;
    int VignetteX = 0;
    int VignetteY = 0;
    int LoupeWidth = 0;
    int LoupeHeight = 0;

    // Pure: the sizes for an available area of width w and height h.
    static ScreenSizes compute(int w, int h);
    // Copies the sizes into the game module.
    void apply() const;
};
