#pragma once

#include "foundation/TEnumSet.h"

#include <bit>
#include <cstdint>

namespace kelvara {

// Index of one of the 64 values of an indexed settings object.
enum class TSettingIndex : std::uint8_t {
    si0,
    si1,
    si2,
    si3,
    si4,
    si5,
    si6,
    si7,
    si8,
    si9,
    si10,
    si11,
    si12,
    si13,
    si14,
    si15,
    si16,
    si17,
    si18,
    si19,
    si20,
    si21,
    si22,
    si23,
    si24,
    si25,
    si26,
    si27,
    si28,
    si29,
    si30,
    si31,
    si32,
    si33,
    si34,
    si35,
    si36,
    si37,
    si38,
    si39,
    si40,
    si41,
    si42,
    si43,
    si44,
    si45,
    si46,
    si47,
    si48,
    si49,
    si50,
    si51,
    si52,
    si53,
    si54,
    si55,
    si56,
    si57,
    si58,
    si59,
    si60,
    si61,
    si62,
    si63
};

// A set of setting indices; bit n is si<n>.
using TSettingMask = TEnumSet<TSettingIndex, 64>;

// Index 0 to 63 of the lowest set bit of `value`; -1 for 0.
constexpr int LowestSetBitIndex(std::uint64_t value) noexcept
{
    return value == 0 ? -1 : std::countr_zero(value);
}

} // namespace kelvara
