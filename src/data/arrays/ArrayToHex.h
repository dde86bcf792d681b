#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>

namespace kelvara {

// Upper-case hexadecimal texts of count elements, at least digits digits each (left-padded
// with "0"), joined by one blank; empty for nil data or count <= 0. Bool16 elements give 1
// when non-zero and 0 when zero; bytes their value.
WideString Bool16ValuesToHex(const void *data, std::int32_t count, std::int32_t digits);
WideString UInt8ValuesToHex(const void *data, std::int32_t count, std::int32_t digits);

} // namespace kelvara
