#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>
#include <span>

namespace kelvara {

// Compares the elements at indices i and j of the caller's data: negative, 0 or positive.
using TQuickSortCompare = std::int32_t (*)(void *data, std::int32_t i, std::int32_t j);
// Exchanges the elements at indices i and j of the caller's data.
using TQuickSortExchange = void (*)(void *data, std::int32_t i, std::int32_t j);

// Sorts the index range aLow..aHigh of the caller's data in place through the two callbacks;
// nothing (no callback runs) when aHigh < aLow. Not stable.
void QuickSortRange(void *data,
                    std::int32_t aLow,
                    std::int32_t aHigh,
                    TQuickSortCompare compare,
                    TQuickSortExchange exchange);

// Sorts values[aLow..aHigh] ascending in place; equal values end in any order. Nothing when
// aLow >= aHigh.
void QuickSortDoubles(std::span<double> values, std::int32_t aLow, std::int32_t aHigh);

using TWideStringCompare = std::int32_t (*)(std::span<WideString> strings,
                                            std::int32_t i,
                                            std::int32_t j);

// Sorts the whole array in place with the caller's comparison.
void QuickSortWideStrings(std::span<WideString> strings, TWideStringCompare compare);

// The user's locale collation (LC_COLLATE of the environment; code point order when it
// names none) of strings[i] and strings[j], case-sensitive: negative, 0 or positive.
// Texts the collation weighs alike fall back to code point order, so only equal texts
// give 0.
std::int32_t CompareWideStringsIx(std::span<WideString> strings, std::int32_t i, std::int32_t j);
// The same comparison of two texts: -1, 0 or 1.
std::int32_t CompareTextUserLocale(std::u16string_view a, std::u16string_view b);

// Exchanges strings[i] and strings[j].
void ExchangeWideStringsIx(std::span<WideString> strings, std::int32_t i, std::int32_t j) noexcept;

} // namespace kelvara
