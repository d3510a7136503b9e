/*
 * Derives the board's vignette and loupe sizes from an available screen area. compute is pure and
 * only returns the values; apply copies them into the shared GameGlobals module.
 */
#include "board/ScreenSizes.h"

#include "board/GameGlobals.h"
#include "platform/Conversions.h"

#include <algorithm>
#include <cstdint>

namespace {

// The product in integers, the division in reals, never below the floor.
int scaled(int value, int factor, double base, double floor)
{
    // The product is taken in 64 bits so a large value times the factor cannot overflow. For
    // example, w 1280 gives 1280 × 128 / 1920 = 85.3, which is above the 64 floor.
    const double quotient = static_cast<double>(static_cast<std::int64_t>(value) * factor) / base;
    return platform::toInt(std::max(floor, quotient));
}

} // namespace

ScreenSizes ScreenSizes::compute(int w, int h)
{
    ScreenSizes s;
    s.VignetteIconHeight = scaled(w, 128, 1920.0, 64.0);
    s.VignetteTextSize = scaled(h, 18, 1200.0, 10.0);
    s.VignetteX = 20;
    // The vignette row sits 40 pixels above a band of icon height plus 54. With h 1200 and an icon
    // of 128, that gives 1200 − 182 − 40 = 978.
    s.VignetteY = h - (s.VignetteIconHeight + 54) - 40;
    s.LoupeWidth = scaled(w, 350, 1920.0, 150.0);
    s.LoupeHeight = s.LoupeWidth;
    return s;
}

void ScreenSizes::apply() const
{
    GameGlobals::VignetteIconHeight = VignetteIconHeight;
    GameGlobals::VignetteTextSize = VignetteTextSize;
    GameGlobals::VignetteX = VignetteX;
    GameGlobals::VignetteY = VignetteY;
    GameGlobals::LoupeWidth = LoupeWidth;
    GameGlobals::LoupeHeight = LoupeHeight;
}
