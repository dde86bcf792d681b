#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace kelvara {

// The little-endian bytes of a value typed by a user, for a type name (any case): "raw"
// (pairs of hexadecimal digits), "bool16", "bool32" (a number, non-zero being true, or
// True/False; true is stored with all bits set), "int8" ... "int64", "uint8" ... "uint64"
// (integers within the type's range), "float32", "float64" (the program's number format;
// a float32 beyond the single range is out of range). Raises EConvertError with "Invalid data
// length, must be multiple of 2", "Invalid character in data: " + the character, "Invalid data",
// "Invalid data, not within data type range" or "Unknown type: " + the lower-cased name.
std::vector<std::uint8_t> TextToTypedBytes(std::string_view typeName, std::string_view text);

} // namespace kelvara
