#pragma once

#include "generator/model/IFGSettings.h"
#include "instruments/settings/FixedPoint.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace kelvara::valid_fg_detail {

// Helpers shared by the files of TValidFG.

inline constexpr std::int64_t One52 = std::int64_t{1} << 52;
inline constexpr std::int64_t One32 = std::int64_t{1} << 32;
// Where the trigger settings begin in a part's values.
inline constexpr std::size_t TriggerHalf = 64;

constexpr std::uint64_t B(TSettingIndex index) noexcept
{
    return std::uint64_t{1} << static_cast<unsigned>(index);
}

constexpr std::uint64_t Bits(std::initializer_list<TSettingIndex> indices) noexcept
{
    std::uint64_t bits = 0;
    for (TSettingIndex index : indices) {
        bits |= B(index);
    }
    return bits;
}

// Round(x), saturated at the Int64 ends; 0 for NaN.
inline std::int64_t RoundSaturated(double x) noexcept
{
    return FixedFromDouble(x, 0).value_or(0);
}

// Clamps into [low, high]; the lower bound wins when they cross. Answers 1 when it changed
// the value.
inline int ClampInto(std::int64_t &value, std::int64_t low, std::int64_t high) noexcept
{
    const std::int64_t old = value;
    value = std::max(low, std::min(value, high));
    return value != old ? 1 : 0;
}

inline bool HasOneBit(std::uint64_t value) noexcept
{
    return std::popcount(value) == 1;
}

} // namespace kelvara::valid_fg_detail
