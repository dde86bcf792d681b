#pragma once

#include <cstdint>

namespace kelvara::sample_detail {

// Index of a flag code in the table of sample types: int8..int64, uint8..uint64, float32,
// float64, float80; -1 for any other code.
int FlagTypeIndex(std::uint32_t dataType) noexcept;

// True for the three float types, by older or flag code.
bool IsFloatType(std::uint32_t dataType) noexcept;

// numerator / denominator rounded to nearest, halves to even, in exact integer arithmetic
// (denominator > 0, numerator >= 0).
constexpr std::int64_t RoundDiv(std::int64_t numerator, std::int64_t denominator) noexcept
{
    const std::int64_t quotient = numerator / denominator;
    const std::int64_t twice = 2 * (numerator % denominator);
    if (twice > denominator || (twice == denominator && (quotient & 1) != 0)) {
        return quotient + 1;
    }
    return quotient;
}

} // namespace kelvara::sample_detail
