#include "common/QuickSortRoutines.h"

#include <utility>

namespace kelvara {

void QuickSortRange(void *data,
                    std::int32_t aLow,
                    std::int32_t aHigh,
                    TQuickSortCompare compare,
                    TQuickSortExchange exchange)
{
    if (aHigh < aLow) {
        return;
    }
    // The pivot is an index, so it follows its element through every exchange. The left
    // part recurses, the right part loops.
    std::int32_t i = aLow;
    do {
        i = aLow;
        std::int32_t j = aHigh;
        std::int32_t p = aLow + (aHigh - aLow) / 2;
        do {
            while (compare(data, i, p) < 0) {
                ++i;
            }
            while (compare(data, j, p) > 0) {
                --j;
            }
            if (i <= j) {
                exchange(data, i, j);
                if (p == i) {
                    p = j;
                } else if (p == j) {
                    p = i;
                }
                ++i;
                --j;
            }
        } while (i <= j);
        if (aLow < j) {
            QuickSortRange(data, aLow, j, compare, exchange);
        }
        aLow = i;
    } while (i < aHigh);
}

void QuickSortDoubles(std::span<double> values, std::int32_t aLow, std::int32_t aHigh)
{
    while (aLow < aHigh) {
        const double pivot = values[static_cast<std::size_t>(aLow + (aHigh - aLow) / 2)];
        std::int32_t i = aLow;
        std::int32_t j = aHigh;
        while (i <= j) {
            while (values[static_cast<std::size_t>(i)] < pivot) {
                ++i;
            }
            while (values[static_cast<std::size_t>(j)] > pivot) {
                --j;
            }
            if (i <= j) {
                std::swap(values[static_cast<std::size_t>(i)], values[static_cast<std::size_t>(j)]);
                ++i;
                --j;
            }
        }
        // Recurse into the smaller part and loop over the larger, so the depth stays
        // logarithmic.
        if (j - aLow < aHigh - i) {
            QuickSortDoubles(values, aLow, j);
            aLow = i;
        } else {
            QuickSortDoubles(values, i, aHigh);
            aHigh = j;
        }
    }
}

namespace {

struct TWideStringSortData
{
    std::span<WideString> Strings;
    TWideStringCompare Compare;
};

std::int32_t CompareWideStringData(void *data, std::int32_t i, std::int32_t j)
{
    auto *sortData = static_cast<TWideStringSortData *>(data);
    return sortData->Compare(sortData->Strings, i, j);
}

void ExchangeWideStringData(void *data, std::int32_t i, std::int32_t j)
{
    ExchangeWideStringsIx(static_cast<TWideStringSortData *>(data)->Strings, i, j);
}

} // namespace

void QuickSortWideStrings(std::span<WideString> strings, TWideStringCompare compare)
{
    TWideStringSortData data{strings, compare};
    QuickSortRange(&data,
                   0,
                   static_cast<std::int32_t>(strings.size()) - 1,
                   CompareWideStringData,
                   ExchangeWideStringData);
}

void ExchangeWideStringsIx(std::span<WideString> strings, std::int32_t i, std::int32_t j) noexcept
{
    std::swap(strings[static_cast<std::size_t>(i)], strings[static_cast<std::size_t>(j)]);
}

} // namespace kelvara
