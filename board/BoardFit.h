#pragma once

#include "board/BoardMapping.h"

// The crop of the board picture that covers a window of w x h without distortion, centred on
// the axis where the picture overflows, and the board-picture pixels per window pixel.
struct BoardFit {
    bool valid = false; // false for an empty window or picture: the caller keeps its last mapping
    int cx = 0;
    int cy = 0;
    int cw = 0;
    int ch = 0;
    double scale = 0.0;

    // Pure. The crop sizes come from integer products, so exact fits stay exact.
    static BoardFit compute(int w, int h, int pw, int ph);
    // The window's mapping onto the board picture under this fit.
    BoardMapping mapping() const { return {double(cx), double(cy), scale}; }
};
