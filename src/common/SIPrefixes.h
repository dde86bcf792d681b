#pragma once

#include <cstddef>
#include <string_view>

namespace kelvara {

// The SI prefix letters of the powers of 1000 from pico (1000^-4) to exa (1000^6), the one
// table that numbers and units are written with: the letter of 1000^group is
// SIPrefixLetters[group - LowestSIPrefixGroup], a blank for group 0.
inline constexpr std::u16string_view SIPrefixLetters = u"pn\u00B5m kMGTPE";
inline constexpr int LowestSIPrefixGroup = -4;
inline constexpr int HighestSIPrefixGroup = 6;

// The letter of 1000^group; a blank for group 0 and for groups outside the table.
constexpr char16_t SIPrefixLetter(int group) noexcept
{
    return group < LowestSIPrefixGroup || group > HighestSIPrefixGroup
               ? u' '
               : SIPrefixLetters[static_cast<std::size_t>(group - LowestSIPrefixGroup)];
}

// Whether `c` is one of the prefix letters (the blank of group 0 is none).
constexpr bool IsSIPrefixLetter(char16_t c) noexcept
{
    return c != u' ' && SIPrefixLetters.find(c) != std::u16string_view::npos;
}

} // namespace kelvara
