#pragma once

#include <array>
#include <cstdint>

namespace kelvara {

// Point sizes that keep the pixel height a size has on a 96-dots-per-inch screen: entry i
// (1 to 72) of the table for a screen of `dotsPerInch` is round(i × 96 / dotsPerInch),
// halves to even, and never 0 (it becomes 1). Index 0 is unused. `dotsPerInch` above 0.
using TDPIFontSizeTable = std::array<std::uint16_t, 73>;
TDPIFontSizeTable ComputeDPIFontSizes(double dotsPerInch);

// The program's table, filled once at start-up from the primary screen (SetDPIFontSizes);
// until then, and in a program without a screen, the one of 96 dots per inch.
// `index` from 1 to 72.
std::uint16_t DPIFontSizes(int index);
void SetDPIFontSizes(double dotsPerInch);

} // namespace kelvara
