#pragma once

// The element types that the targets building sample blocks pick from the input.
#include "FuzzInput.h"
#include "data/arrays/JXVarType.h"

#include <array>
#include <cstddef>

namespace kelvara::fuzz {

// The integer and float types, in the order an input byte picks them.
inline constexpr std::array<TJXVarType, 10> NumberTypes{
    vtInt8, vtInt16, vtInt32, vtInt64, vtUInt8, vtUInt16, vtUInt32, vtUInt64, vtFloat32, vtFloat64};

// NumberTypes, then `more`.
template <std::size_t N>
constexpr std::array<TJXVarType, NumberTypes.size() + N> NumberTypesAnd(const TJXVarType (&more)[N])
{
    std::array<TJXVarType, NumberTypes.size() + N> types{};
    for (std::size_t i = 0; i < NumberTypes.size(); ++i) {
        types[i] = NumberTypes[i];
    }
    for (std::size_t i = 0; i < N; ++i) {
        types[NumberTypes.size() + i] = more[i];
    }
    return types;
}

// One of `types`, picked by the next input byte.
template <std::size_t N>
TJXVarType PickType(TInputReader &in, const std::array<TJXVarType, N> &types)
{
    return types[in.Take<std::uint8_t>() % N];
}

} // namespace kelvara::fuzz
