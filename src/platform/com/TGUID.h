#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvara {

// A 16-byte identifier of an interface or class, laid out as three little-endian numbers
// and eight bytes. The text form is braced: {8-4-4-4-12} hexadecimal digits.
struct TGUID
{
    std::uint32_t D1 = 0;
    std::uint16_t D2 = 0;
    std::uint16_t D3 = 0;
    std::array<std::uint8_t, 8> D4{};

    // Parses the braced text form at compile time; a malformed text does not compile.
    static consteval TGUID FromText(std::string_view text)
    {
        auto parsed = TryParse(text);
        if (!parsed) {
            throw "malformed GUID text";
        }
        return *parsed;
    }

    // Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (hex digits in either case);
    // nothing for any other text.
    static constexpr std::optional<TGUID> TryParse(std::string_view text) noexcept
    {
        if (text.size() != 38 || text.front() != '{' || text.back() != '}') {
            return std::nullopt;
        }
        constexpr std::size_t dashes[] = {9, 14, 19, 24};
        for (std::size_t dash : dashes) {
            if (text[dash] != '-') {
                return std::nullopt;
            }
        }
        bool ok = true;
        auto hex = [&](std::size_t pos, std::size_t digits) {
            std::uint32_t value = 0;
            for (std::size_t i = 0; i < digits; ++i) {
                char c = text[pos + i];
                std::uint32_t digit = 0;
                if (c >= '0' && c <= '9') {
                    digit = static_cast<std::uint32_t>(c - '0');
                } else if (c >= 'a' && c <= 'f') {
                    digit = static_cast<std::uint32_t>(c - 'a' + 10);
                } else if (c >= 'A' && c <= 'F') {
                    digit = static_cast<std::uint32_t>(c - 'A' + 10);
                } else {
                    ok = false;
                }
                value = value * 16 + digit;
            }
            return value;
        };
        TGUID g;
        g.D1 = hex(1, 8);
        g.D2 = static_cast<std::uint16_t>(hex(10, 4));
        g.D3 = static_cast<std::uint16_t>(hex(15, 4));
        g.D4[0] = static_cast<std::uint8_t>(hex(20, 2));
        g.D4[1] = static_cast<std::uint8_t>(hex(22, 2));
        for (std::size_t i = 0; i < 6; ++i) {
            g.D4[2 + i] = static_cast<std::uint8_t>(hex(25 + 2 * i, 2));
        }
        if (!ok) {
            return std::nullopt;
        }
        return g;
    }

    // The braced text form with upper-case digits.
    std::string ToText() const;

    // The 16 bytes as stored in files: D1, D2, D3 little-endian, then D4.
    std::array<std::uint8_t, 16> ToBytes() const noexcept;
    static TGUID FromBytes(const std::uint8_t *bytes) noexcept;

    bool IsEmpty() const noexcept { return *this == TGUID{}; }

    // Compares the eight trailing bytes as one word: interface queries compare identifiers
    // all the time.
    friend constexpr bool operator==(const TGUID &a, const TGUID &b) noexcept
    {
        return a.D1 == b.D1 && a.D2 == b.D2 && a.D3 == b.D3
               && std::bit_cast<std::uint64_t>(a.D4) == std::bit_cast<std::uint64_t>(b.D4);
    }
    friend constexpr auto operator<=>(const TGUID &, const TGUID &) = default;
};

static_assert(sizeof(TGUID) == 16);

// The nil identifier {00000000-0000-0000-0000-000000000000}.
inline constexpr TGUID GUID_NULL{};

struct TGUIDHash
{
    std::size_t operator()(const TGUID &g) const noexcept;
};

} // namespace kelvara

template <>
struct std::hash<kelvara::TGUID> : kelvara::TGUIDHash
{};
