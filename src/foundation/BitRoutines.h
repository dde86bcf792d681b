#pragma once

#include <bit>
#include <cstdint>

namespace kelvara {

// Index 0 to 63 of the lowest set bit of `value`; -1 for 0.
constexpr int LowestSetBitIndex(std::uint64_t value) noexcept
{
    return value == 0 ? -1 : std::countr_zero(value);
}

} // namespace kelvara
