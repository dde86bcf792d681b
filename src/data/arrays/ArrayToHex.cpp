/*
 * Turns raw element memory into blank-separated hexadecimal text. The public functions differ only
 * in element type and in the lambda that maps an element to an unsigned value; one shared template
 * walks the memory and appends each number.
 */
#include "data/arrays/ArrayToHex.h"

#include <algorithm>
#include <cstring>

namespace kelvara {
namespace {

void AppendHex(WideString &text, unsigned value, std::int32_t digits)
{
    // Eight digits hold any 32-bit value; padding goes straight to text, so digits may exceed
    // eight.
    char16_t buffer[8];
    int used = 0;
    // Digits come out lowest first and are appended backwards: 26 with digits 4 stores A, 1 and
    // gives 001A. Testing last lets zero yield one digit.
    do {
        buffer[used++] = u"0123456789ABCDEF"[value & 15];
        value >>= 4;
    } while (value != 0);
    for (std::int32_t pad = used; pad < digits; ++pad) {
        text += u'0';
    }
    while (used > 0) {
        text += buffer[--used];
    }
}

template <class T, class ValueOf>
WideString ValuesToHex(const void *data, std::int32_t count, std::int32_t digits, ValueOf valueOf)
{
    WideString text;
    if (!data || count <= 0) {
        return text;
    }
    text.reserve(static_cast<std::size_t>(count)
                 * (static_cast<std::size_t>(std::max(digits, 2)) + 1));
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    for (std::int32_t i = 0; i < count; ++i) {
        T element;
        // Copied because data need not be aligned for T.
        std::memcpy(&element, bytes + i * sizeof(T), sizeof(T));
        if (i > 0) {
            text += u' ';
        }
        AppendHex(text, valueOf(element), digits);
    }
    return text;
}

} // namespace

WideString Bool16ValuesToHex(const void *data, std::int32_t count, std::int32_t digits)
{
    return ValuesToHex<std::uint16_t>(
        data, count, digits, [](std::uint16_t element) { return element != 0 ? 1u : 0u; });
}

WideString UInt8ValuesToHex(const void *data, std::int32_t count, std::int32_t digits)
{
    return ValuesToHex<std::uint8_t>(
        data, count, digits, [](std::uint8_t element) { return unsigned(element); });
}

} // namespace kelvara
