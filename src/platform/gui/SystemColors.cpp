#include "platform/gui/SystemColors.h"

#include <array>

namespace kelvara {

namespace {

// A light grey interface with a blue selection, as a plain desktop theme shows it.
constexpr std::array<TColor, 0x19> SystemColorTable = [] {
    std::array<TColor, 0x19> table{};
    table[0x05] = ColorFromRGB(255, 255, 255); // window
    table[0x08] = ColorFromRGB(0, 0, 0);       // window text
    table[0x0D] = ColorFromRGB(0, 120, 215);   // selection
    table[0x0E] = ColorFromRGB(255, 255, 255); // selection text
    table[0x0F] = ColorFromRGB(240, 240, 240); // button face
    table[0x10] = ColorFromRGB(160, 160, 160); // button shadow
    table[0x11] = ColorFromRGB(109, 109, 109); // grey text
    table[0x12] = ColorFromRGB(0, 0, 0);       // button text
    table[0x14] = ColorFromRGB(255, 255, 255); // button highlight
    table[0x15] = ColorFromRGB(105, 105, 105); // 3-D dark shadow
    table[0x16] = ColorFromRGB(227, 227, 227); // 3-D light
    return table;
}();

} // namespace

TColor ColorToRGB(TColor color) noexcept
{
    if ((color & clSystemColor) == clSystemColor) {
        const TColor index = color & 0xFFFFFF;
        return index < SystemColorTable.size() ? SystemColorTable[index] : clBlack;
    }
    return color & 0xFFFFFF;
}

} // namespace kelvara
