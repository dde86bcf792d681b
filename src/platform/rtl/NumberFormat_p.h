#pragma once

#include "platform/rtl/WideString.h"

#include <string_view>

namespace kelvara {

// Text helpers shared by the number and Variant conversions.

// `text` without blanks (spaces and tabs) at both ends.
std::u16string_view TrimBlanks(std::u16string_view text) noexcept;

} // namespace kelvara
