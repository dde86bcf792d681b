/*
 * Splits a colour into its red, green and blue channels, computes each one independently and
 * rebuilds the colour. The variant with a minimum scales first and then compares channel by
 * channel, so the result can take some channels from each colour.
 */
#include "common/ColorRoutines.h"

#include "platform/rtl/CheckedMath.h"
#include "platform/rtl/Exception.h"

#include <algorithm>

namespace kelvara {

namespace {

std::uint8_t ScaleChannel(std::uint8_t channel, double factor)
{
    const std::int64_t value = Round(channel * factor);
    // Checked before the narrowing cast, which would wrap: 200 * 1.5 = 300 throws here instead of
    // becoming 44.
    if (value < 0 || value > 255) {
        throw ERangeError();
    }
    return static_cast<std::uint8_t>(value);
}

} // namespace

TColor ScaleColor(TColor color, double factor)
{
    return ColorFromRGB(ScaleChannel(ColorRed(color), factor),
                        ScaleChannel(ColorGreen(color), factor),
                        ScaleChannel(ColorBlue(color), factor));
}

TColor ScaleColorAtLeast(TColor color, double factor, TColor minColor)
{
    const TColor scaled = ScaleColor(color, factor);
    return ColorFromRGB(std::max(ColorRed(scaled), ColorRed(minColor)),
                        std::max(ColorGreen(scaled), ColorGreen(minColor)),
                        std::max(ColorBlue(scaled), ColorBlue(minColor)));
}

} // namespace kelvara
