/*
 * Turns an identifier into braced text and into 16 bytes, and rebuilds it from such bytes. ToBytes
 * and FromBytes agree on one byte order whatever the machine's own, so a round trip gives back an
 * equal value. The hash runs over ToBytes, so equal identifiers hash alike.
 */
#include "platform/com/TGUID.h"

namespace kelvara {

std::string TGUID::ToText() const
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(38);
    // Writes the low `count` hex digits of `value`, highest first, with leading zeros: 0x1F with a
    // count of 4 gives 001F.
    auto put = [&](std::uint32_t value, int count) {
        for (int shift = (count - 1) * 4; shift >= 0; shift -= 4) {
            text.push_back(digits[(value >> shift) & 0xF]);
        }
    };
    text.push_back('{');
    put(D1, 8);
    text.push_back('-');
    put(D2, 4);
    text.push_back('-');
    put(D3, 4);
    text.push_back('-');
    put(D4[0], 2);
    put(D4[1], 2);
    text.push_back('-');
    for (std::size_t i = 2; i < 8; ++i) {
        put(D4[i], 2);
    }
    text.push_back('}');
    return text;
}

std::array<std::uint8_t, 16> TGUID::ToBytes() const noexcept
{
    std::array<std::uint8_t, 16> bytes{};
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<std::uint8_t>(D1 >> (8 * i));
    }
    for (int i = 0; i < 2; ++i) {
        bytes[4 + i] = static_cast<std::uint8_t>(D2 >> (8 * i));
        bytes[6 + i] = static_cast<std::uint8_t>(D3 >> (8 * i));
    }
    for (int i = 0; i < 8; ++i) {
        bytes[8 + i] = D4[i];
    }
    return bytes;
}

TGUID TGUID::FromBytes(const std::uint8_t *bytes) noexcept
{
    TGUID g;
    // Starts at the highest byte, so each shift makes room for the next lower one: 78 56 34 12
    // becomes 0x12345678.
    for (int i = 3; i >= 0; --i) {
        g.D1 = (g.D1 << 8) | bytes[i];
    }
    g.D2 = static_cast<std::uint16_t>(bytes[4] | (bytes[5] << 8));
    g.D3 = static_cast<std::uint16_t>(bytes[6] | (bytes[7] << 8));
    for (int i = 0; i < 8; ++i) {
        g.D4[i] = bytes[8 + i];
    }
    return g;
}

std::size_t TGUIDHash::operator()(const TGUID &g) const noexcept
{
    // FNV-1a over the stored bytes.
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint8_t b : g.ToBytes()) {
        h = (h ^ b) * 1099511628211ull;
    }
    return static_cast<std::size_t>(h);
}

} // namespace kelvara
