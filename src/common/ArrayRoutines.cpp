/*
 * Copies spans into vectors that own their elements and searches text arrays by a linear scan.
 */
#include "common/ArrayRoutines.h"

namespace kelvara {

std::vector<std::uint32_t> ToCardinalDynArray(std::span<const std::uint32_t> values)
{
    return {values.begin(), values.end()};
}

std::vector<WideString> ToStringDynArray(std::span<const WideString> values)
{
    return {values.begin(), values.end()};
}

int StringArrayIndexOf(std::u16string_view s, std::span<const WideString> values)
{
    // Scanning from the front makes the first duplicate win: "b" in {"a", "b", "b"} gives 1. An
    // empty array gives -1.
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] == s) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool StringInArray(std::u16string_view s, std::span<const WideString> values)
{
    return StringArrayIndexOf(s, values) != -1;
}

} // namespace kelvara
