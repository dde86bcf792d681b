#pragma once

// What the layouts of the value tables and the cursor view share: pixel rounding and fitting
// a table into a rectangle.

#include "platform/rtl/TRect.h"

#include <cmath>
#include <cstdint>

namespace kelvara {

// Halves to even, as all rounding of the program.
inline std::int32_t PixelRound(double value)
{
    return static_cast<std::int32_t>(std::nearbyint(value));
}

inline std::int32_t PixelFloor(double value)
{
    return static_cast<std::int32_t>(std::floor(value));
}

// `rect` with the proportions of `size` (both sides positive): the limiting direction keeps
// its length, the other is cut at its bottom or right edge.
inline TRect FitProportions(const TRect &rect, TPoint size)
{
    TRect r = rect;
    const double sx = static_cast<double>(r.Width()) / size.X;
    const double sy = static_cast<double>(r.Height()) / size.Y;
    if (sy > sx) {
        r.Bottom = r.Top + PixelFloor(sx * size.Y);
    } else {
        r.Right = r.Left + PixelFloor(sy * size.X);
    }
    return r;
}

} // namespace kelvara
