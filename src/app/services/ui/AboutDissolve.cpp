/*
 * Steps the picture change by plain counters and works out the font size, without timers or
 * drawing.
 */
#include "app/services/ui/AboutDissolve.h"

#include <algorithm>
#include <cmath>

namespace kelvara {

std::int32_t TAboutDissolve::BeginNextImage() noexcept
{
    FCurrentPixel = 0;
    // The remainder wraps the number: 2 gives 3, and 6 gives 1.
    FActiveImage = FActiveImage % FrameCount + 1;
    FDissolveComplete = false;
    return FActiveImage;
}

std::vector<std::int32_t> TAboutDissolve::NextPass(std::int32_t width)
{
    std::vector<std::int32_t> columns;
    if (FDissolveComplete) {
        return columns;
    }
    // With a width of 25, pass 3 copies columns 3, 13 and 23.
    for (std::int32_t x = FCurrentPixel; x < width; x += Passes) {
        columns.push_back(x);
    }
    if (++FCurrentPixel >= Passes) {
        FDissolveComplete = true;
    }
    return columns;
}

std::int32_t AboutFontSize(std::int32_t pixelsPerInch) noexcept
{
    if (pixelsPerInch <= 0) {
        return 9;
    }
    // At 144 pixels per inch this is 6.
    const double size = 9.0 * 96.0 / pixelsPerInch;
    return std::max<std::int32_t>(1, static_cast<std::int32_t>(std::nearbyint(size)));
}

} // namespace kelvara
