#pragma once

#include "platform/rtl/TColor.h"

#include <cstdint>

namespace kelvara {

// System colours: 0xFF000000 plus an index into the program's fixed table of interface
// colours. Wherever a TColor is drawn, a system colour stands for its table entry.
constexpr TColor clSystemColor = 0xFF000000;
constexpr TColor clWindow = clSystemColor | 0x05;
constexpr TColor clWindowText = clSystemColor | 0x08;
constexpr TColor clHighlight = clSystemColor | 0x0D;
constexpr TColor clHighlightText = clSystemColor | 0x0E;
constexpr TColor clBtnFace = clSystemColor | 0x0F;
constexpr TColor clBtnShadow = clSystemColor | 0x10;
constexpr TColor clGrayText = clSystemColor | 0x11;
constexpr TColor clBtnText = clSystemColor | 0x12;
constexpr TColor clBtnHighlight = clSystemColor | 0x14;
constexpr TColor cl3DDkShadow = clSystemColor | 0x15;
constexpr TColor cl3DLight = clSystemColor | 0x16;

// The RGB colour (0x00BBGGRR) a colour draws in: system colours through the table (an
// index the table lacks gives black), others as they are without their top byte.
TColor ColorToRGB(TColor color) noexcept;

// A pixel of a 32-bit surface, 0xAARRGGBB with alpha 0xFF, for a colour, and back.
constexpr std::uint32_t RgbToPixel(TColor rgb) noexcept
{
    return 0xFF000000u | ((rgb & 0xFFu) << 16) | (rgb & 0xFF00u) | ((rgb >> 16) & 0xFFu);
}
inline std::uint32_t ColorToPixel(TColor color) noexcept
{
    return RgbToPixel(ColorToRGB(color));
}
constexpr TColor PixelToColor(std::uint32_t pixel) noexcept
{
    return ((pixel >> 16) & 0xFFu) | (pixel & 0xFF00u) | ((pixel & 0xFFu) << 16);
}

} // namespace kelvara
