#pragma once

#include "common/StringConversionRoutines.h"
#include "platform/rtl/WideString.h"
#include "protocols/elements/TCustomElementTranslator.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kelvara::detail {

// A field of the element's bytes at offset, read unaligned.
template <class T>
T ElementField(PElementInfo info, std::size_t offset = 0) noexcept
{
    T value;
    std::memcpy(&value, static_cast<const std::uint8_t *>(info->pElement) + offset, sizeof value);
    return value;
}

template <class T>
std::int32_t CompareOrder(T a, T b) noexcept
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// value in upper-case hexadecimal digits, left-padded with "0" to at least digits.
inline WideString HexDigits(std::uint32_t value, int digits)
{
    WideString text;
    do {
        text.insert(text.begin(), u"0123456789ABCDEF"[value & 15]);
        value >>= 4;
    } while (value != 0);
    if (static_cast<int>(text.size()) < digits) {
        text.insert(0, static_cast<std::size_t>(digits) - text.size(), u'0');
    }
    return text;
}

inline WideString BitText(bool set)
{
    return set ? u"1" : u"0";
}

// The text without the blank that the SI formatters leave where prefix and unit are empty.
inline WideString WithoutTrailingBlank(WideString text)
{
    if (!text.empty() && text.back() == u' ') {
        text.pop_back();
    }
    return text;
}

// A number as FloatToStrSI(value, 6, 3, false) writes it, without a trailing blank: "50"
// rather than "50 ", "50 m" as it is. Finite values only.
inline WideString SINumberText(double value)
{
    return WithoutTrailingBlank(FloatToStrSI(value, 6, 3, false));
}

} // namespace kelvara::detail
