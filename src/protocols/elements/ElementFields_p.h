#pragma once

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

} // namespace kelvara::detail
