#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kelvara {

// Four 8-bit characters of a chunk ID, type ID or item kind, compared as one 32-bit value
// whose bytes are the characters in file order.
struct TFourChars
{
    std::array<char, 4> Chars{};

    static constexpr TFourChars FromText(std::string_view text) noexcept
    {
        TFourChars result;
        for (std::size_t i = 0; i < 4 && i < text.size(); ++i) {
            result.Chars[i] = text[i];
        }
        return result;
    }
    // The first character in the lowest byte, as the four bytes read from a file.
    constexpr std::uint32_t Value() const noexcept
    {
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i) {
            value = (value << 8) | static_cast<std::uint8_t>(Chars[static_cast<std::size_t>(i)]);
        }
        return value;
    }
    // One 32-bit comparison (a compared array of characters becomes a call to memcmp).
    friend constexpr bool operator==(const TFourChars &a, const TFourChars &b) noexcept
    {
        return std::bit_cast<std::uint32_t>(a.Chars) == std::bit_cast<std::uint32_t>(b.Chars);
    }
};
static_assert(sizeof(TFourChars) == 4);
using TChunkIDArray = std::vector<TFourChars>;

} // namespace kelvara
