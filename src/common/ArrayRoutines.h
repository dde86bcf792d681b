#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kelvara {

// Copies of open arrays into owned arrays, and lookups in arrays of texts.

std::vector<std::uint32_t> ToCardinalDynArray(std::span<const std::uint32_t> values);
std::vector<WideString> ToStringDynArray(std::span<const WideString> values);

// First index whose text equals S exactly (case-sensitive), -1 when none.
int StringArrayIndexOf(std::u16string_view s, std::span<const WideString> values);
bool StringInArray(std::u16string_view s, std::span<const WideString> values);

} // namespace kelvara
