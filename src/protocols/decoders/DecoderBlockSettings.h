#pragma once

#include "foundation/PublishedTypes.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace kelvara {

// The interface-item category of the decoder blocks' settings and actions.
inline constexpr TUICategory DecoderSettingsCategory = 5500;

// A field of 4 or 8 bytes in a block's settings chunk, stored little-endian.
template <class T>
T ReadSettingsField(const std::uint8_t *bytes) noexcept
{
    using TBits = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;
    static_assert(sizeof(T) == sizeof(TBits));
    TBits bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        bits |= static_cast<TBits>(bytes[i]) << (8 * i);
    }
    return std::bit_cast<T>(bits);
}

template <class T>
void WriteSettingsField(std::uint8_t *bytes, T value) noexcept
{
    using TBits = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;
    static_assert(sizeof(T) == sizeof(TBits));
    const auto bits = std::bit_cast<TBits>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
}

} // namespace kelvara
