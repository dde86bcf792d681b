#pragma once

#include <cstdint>

namespace kelvara {

// A point in device pixels: x to the right, y down.
struct TPoint
{
    std::int32_t X = 0;
    std::int32_t Y = 0;

    friend constexpr bool operator==(const TPoint &, const TPoint &) noexcept = default;
};

// A rectangle in device pixels. Drawing and Qt treat Right and Bottom as outside; the
// routines whose names end in Incl count them inside.
struct TRect
{
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;

    constexpr std::int32_t Width() const noexcept { return Right - Left; }
    constexpr std::int32_t Height() const noexcept { return Bottom - Top; }
    constexpr TPoint TopLeft() const noexcept { return {Left, Top}; }
    constexpr TPoint BottomRight() const noexcept { return {Right, Bottom}; }

    friend constexpr bool operator==(const TRect &, const TRect &) noexcept = default;
};

} // namespace kelvara
