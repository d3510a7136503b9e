/*
 * Computes the centred crop of the board picture that fills a window; an empty window or picture
 * returns valid false. For example, window 800x600 and picture 1000x1000: 600000 < 800000, so cw
 * 1000, ch 750, cy 125, scale 1.25.
 */
#include "board/BoardFit.h"

#include "platform/Conversions.h"

#include <cstdint>

BoardFit BoardFit::compute(int w, int h, int pw, int ph)
{
    BoardFit f;
    if (w < 1 || h < 1 || pw < 1 || ph < 1)
        return f;
    const std::int64_t W = w, H = h, PW = pw, PH = ph;
    // Cross-multiplied in 64 bits, so the aspect ratios are compared without division or overflow.
    if (PW * H < W * PH) {
        // The picture is relatively taller than the window: full width, cropped height.
        f.cw = pw;
        f.ch = static_cast<int>(PW * H / W);
        f.cx = 0;
        f.cy = platform::toInt(static_cast<double>(ph - f.ch) / 2.0);
        f.scale = static_cast<double>(pw) / w;
    } else {
        f.ch = ph;
        f.cw = static_cast<int>(PH * W / H);
        f.cx = platform::toInt(static_cast<double>(pw - f.cw) / 2.0);
        f.cy = 0;
        f.scale = static_cast<double>(ph) / h;
    }
    f.valid = true;
    return f;
}
