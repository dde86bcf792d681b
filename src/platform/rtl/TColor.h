#pragma once

#include <cstdint>

namespace kelvara {

// An RGB colour as 0x00BBGGRR: red in the low byte, blue in bits 16 to 23.
using TColor = std::uint32_t;

constexpr TColor ColorFromRGB(std::uint8_t red, std::uint8_t green, std::uint8_t blue) noexcept
{
    return TColor{red} | (TColor{green} << 8) | (TColor{blue} << 16);
}
constexpr std::uint8_t ColorRed(TColor color) noexcept
{
    return static_cast<std::uint8_t>(color);
}
constexpr std::uint8_t ColorGreen(TColor color) noexcept
{
    return static_cast<std::uint8_t>(color >> 8);
}
constexpr std::uint8_t ColorBlue(TColor color) noexcept
{
    return static_cast<std::uint8_t>(color >> 16);
}

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;

} // namespace kelvara
