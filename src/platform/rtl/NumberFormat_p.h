#pragma once

#include <string_view>

namespace kelvara {

// Text helpers shared by the number and Variant conversions.

// `text` without blanks (spaces and tabs) at both ends.
std::u16string_view TrimBlanks(std::u16string_view text) noexcept;
// Equality with ASCII letters compared case-insensitively.
bool SameTextAscii(std::u16string_view a, std::u16string_view b) noexcept;

} // namespace kelvara
