/*
 * Keeps one table of font sizes for the whole program, built for 96 dots per inch on first use and
 * replaced as a whole when a resolution is set.
 */
#include "common/DPIFontSizes.h"

#include "platform/rtl/CheckedMath.h"

#include <algorithm>
#include <cassert>

namespace kelvara {

namespace {

TDPIFontSizeTable &Table()
{
    static TDPIFontSizeTable table = ComputeDPIFontSizes(96.0);
    return table;
}

} // namespace

TDPIFontSizeTable ComputeDPIFontSizes(double dotsPerInch)
{
    TDPIFontSizeTable table{};
    for (int i = 1; i < static_cast<int>(table.size()); ++i) {
        // Size 12 at 144 dots per inch gives 12 * 96 / 144 = 8.
        const std::int64_t size = Round(i * 96.0 / dotsPerInch);
        table[static_cast<std::size_t>(i)] =
            static_cast<std::uint16_t>(std::clamp<std::int64_t>(size, 1, 0xFFFF));
    }
    return table;
}

std::uint16_t DPIFontSizes(int index)
{
    assert(index >= 1 && index <= 72);
    return Table()[static_cast<std::size_t>(index)];
}

void SetDPIFontSizes(double dotsPerInch)
{
    // Zero, negative and NaN resolutions fail this test and leave the table as it was.
    if (dotsPerInch > 0) {
        Table() = ComputeDPIFontSizes(dotsPerInch);
    }
}

} // namespace kelvara
