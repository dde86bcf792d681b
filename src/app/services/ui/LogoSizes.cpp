/*
 * Picks the logo's height from a fixed list and the matching width.
 */
#include "app/services/ui/LogoSizes.h"

#include "platform/rtl/CheckedMath.h"

namespace kelvara {

std::int32_t LogoHeightFor(std::int32_t requested) noexcept
{
    std::int32_t height = 0;
    // The last match wins, so LogoHeights must stay in ascending order; 39 gives 32.
    for (const std::int32_t candidate : LogoHeights) {
        if (candidate <= requested) {
            height = candidate;
        }
    }
    return height;
}

std::int32_t
LogoWidthFor(std::int32_t height, std::int32_t pictureWidth, std::int32_t pictureHeight) noexcept
{
    if (pictureWidth <= 0 || pictureHeight <= 0 || height <= 0) {
        return 0;
    }
    // A 200 × 50 picture drawn 16 high becomes 64 wide.
    const double width = static_cast<double>(height) / pictureHeight * pictureWidth;
    return static_cast<std::int32_t>(Round(width));
}

} // namespace kelvara
