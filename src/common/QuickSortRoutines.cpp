/*
 * Sorts in place with quicksort, either through index-based callbacks or directly on doubles, and
 * supplies the locale-aware comparison for strings. QuickSortWideStrings packs the span and the
 * caller's comparison into one record and passes it as the opaque data pointer of QuickSortRange,
 * whose callbacks unpack it again. CompareWideStringsIx has the signature that function expects
 * and leads to CompareTextUserLocale, which uses a collation shared by the whole process.
 */
#include "common/QuickSortRoutines.h"

#include <cwchar>
#include <locale.h>
#include <string>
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
    // Sorting 3, 1, 2 starts with the pivot at index 1. Exchanging indices 0 and 1 gives 1, 3, 2
    // and moves the pivot to index 0; the next round covers indices 1..2 and exchanges them to 1,
    // 2, 3.
    do {
        i = aLow;
        std::int32_t j = aHigh;
        std::int32_t p = aLow + (aHigh - aLow) / 2;
        do {
            // The scans have no bounds check. They rely on a consistent comparison that gives 0
            // for an element against itself, which stops them at the pivot or at an element
            // already exchanged.
            while (compare(data, i, p) < 0) {
                ++i;
            }
            while (compare(data, j, p) > 0) {
                --j;
            }
            if (i <= j) {
                // When the scans meet, i equals j, so the callback must accept exchanging an
                // element with itself.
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
        // The pivot is copied by value, so unlike in QuickSortRange it needs no tracking when
        // elements move. Halving the difference keeps the midpoint free of integer overflow.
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

// Lives on the stack of QuickSortWideStrings for the duration of one sort; the strings themselves
// stay in the caller's array.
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
    // An empty array gives the upper bound -1, and QuickSortRange returns without calling back.
    QuickSortRange(&data,
                   0,
                   static_cast<std::int32_t>(strings.size()) - 1,
                   CompareWideStringData,
                   ExchangeWideStringData);
}

namespace {

// The collation of the user's locale, made once; the C locale's when the environment
// names a locale the system lacks.
class TUserCollation
{
public:
    TUserCollation() noexcept
        : FLocale(::newlocale(LC_COLLATE_MASK, "", nullptr))
    {
        if (FLocale == nullptr) {
            FLocale = ::newlocale(LC_COLLATE_MASK, "C", nullptr);
        }
    }
    // The object owns the handle; a copy would free it twice.
    TUserCollation(const TUserCollation &) = delete;
    TUserCollation &operator=(const TUserCollation &) = delete;
    ~TUserCollation()
    {
        if (FLocale != nullptr) {
            ::freelocale(FLocale);
        }
    }

    int Compare(const std::wstring &a, const std::wstring &b) const noexcept
    {
        // A null handle means that even the "C" locale could not be made, and plain wide character
        // order is used.
        return FLocale != nullptr ? ::wcscoll_l(a.c_str(), b.c_str(), FLocale)
                                  : std::wcscmp(a.c_str(), b.c_str());
    }

private:
    locale_t FLocale;
};

// UTF-16 to the C library's wide characters (UTF-32); an unpaired surrogate becomes
// U+FFFD.
std::wstring ToWchar(std::u16string_view text)
{
    std::wstring result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00
            && text[i + 1] <= 0xDFFF) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            result.push_back(
                static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00)));
            // The low half has been used up with the high one.
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            result.push_back(L'\uFFFD');
        } else {
            result.push_back(static_cast<wchar_t>(c));
        }
    }
    return result;
}

} // namespace

std::int32_t CompareTextUserLocale(std::u16string_view a, std::u16string_view b)
{
    // Created on the first comparison, so later changes of the environment have no effect on the
    // order.
    static const TUserCollation collation;
    const int order = collation.Compare(ToWchar(a), ToWchar(b));
    if (order != 0) {
        return order < 0 ? -1 : 1;
    }
    // Also for texts that differ only after an embedded NUL, where the C collation stops.
    const int ordinal = a.compare(b);
    return ordinal < 0 ? -1 : (ordinal > 0 ? 1 : 0);
}

std::int32_t CompareWideStringsIx(std::span<WideString> strings, std::int32_t i, std::int32_t j)
{
    return CompareTextUserLocale(strings[static_cast<std::size_t>(i)],
                                 strings[static_cast<std::size_t>(j)]);
}

void ExchangeWideStringsIx(std::span<WideString> strings, std::int32_t i, std::int32_t j) noexcept
{
    std::swap(strings[static_cast<std::size_t>(i)], strings[static_cast<std::size_t>(j)]);
}

} // namespace kelvara
