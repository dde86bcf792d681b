/*
 * Drives the sort routines through caller-supplied callbacks and through containers, and compares
 * the outcome with std::sort or a known order. The callback form gets an opaque pointer and hands
 * it back with two indices, so comparison and exchange must work on the same object. The last test
 * checks the collating comparison itself on each pair of texts before sorting with it, since a
 * sort is only as good as the consistency of its order.
 */
#include "common/QuickSortRoutines.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace kelvara {
namespace {

struct TCountingData
{
    std::vector<int> Values;
    int Calls = 0;
};

// Gets positions, not values, and looks them up in the object behind the pointer. The call is
// counted so that a test can show that an empty range triggers no callback.
std::int32_t CompareInts(void *data, std::int32_t i, std::int32_t j)
{
    auto *d = static_cast<TCountingData *>(data);
    ++d->Calls;
    const int a = d->Values[static_cast<std::size_t>(i)];
    const int b = d->Values[static_cast<std::size_t>(j)];
    return a < b ? -1 : (a > b ? 1 : 0);
}

void ExchangeInts(void *data, std::int32_t i, std::int32_t j)
{
    auto *d = static_cast<TCountingData *>(data);
    ++d->Calls;
    std::swap(d->Values[static_cast<std::size_t>(i)], d->Values[static_cast<std::size_t>(j)]);
}

TEST(QuickSortTest, RangeSortsThroughCallbacksAndLeavesTheRestAlone)
{
    std::mt19937 random(5);
    for (std::size_t size : {1u, 2u, 3u, 17u, 500u}) {
        SCOPED_TRACE(size);
        TCountingData data;
        // One extra value on each side of the sorted part reveals a write outside the range. With
        // only 20 distinct values, the larger sizes are full of duplicates.
        for (std::size_t i = 0; i < size + 2; ++i) {
            data.Values.push_back(static_cast<int>(random() % 20));
        }
        auto expected = data.Values;
        std::sort(expected.begin() + 1, expected.end() - 1);
        // Both bounds are inclusive: size 3 makes five values, of which positions 1 to 3 are
        // sorted.
        QuickSortRange(&data, 1, static_cast<std::int32_t>(size), CompareInts, ExchangeInts);
        EXPECT_EQ(data.Values, expected);
    }
    TCountingData empty{{3, 1}};
    QuickSortRange(&empty, 0, -1, CompareInts, ExchangeInts);
    EXPECT_EQ(empty.Calls, 0);
}

TEST(QuickSortTest, DoublesAndWideStrings)
{
    std::vector<double> values{3.5, -1.0, 3.5, 0.0, 2.0, -7.25};
    QuickSortDoubles(values, 0, static_cast<std::int32_t>(values.size()) - 1);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));

    std::vector<WideString> strings{u"pear", u"Apple", u"fig", u"apple"};
    // The comparison goes by code unit, so the capital A sorts before the small one.
    QuickSortWideStrings(strings, [](std::span<WideString> s, std::int32_t i, std::int32_t j) {
        return s[static_cast<std::size_t>(i)].compare(s[static_cast<std::size_t>(j)]);
    });
    EXPECT_EQ(strings, (std::vector<WideString>{u"Apple", u"apple", u"fig", u"pear"}));
}

TEST(QuickSortTest, WideStringsInTheUserCollation)
{
    // Holds in every locale: case matters, only equal texts compare equal, and the order
    // is consistent enough to sort by.
    std::vector<WideString> strings{
        u"b", u"a", u"A", u"a", std::u16string(u"a\0x", 3), u"\U0001F600", u"\xE9", u"ab", u""};
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(strings.size()); ++i) {
        for (std::int32_t j = 0; j < static_cast<std::int32_t>(strings.size()); ++j) {
            SCOPED_TRACE(::testing::Message() << i << " " << j);
            const std::int32_t order = CompareWideStringsIx(strings, i, j);
            EXPECT_EQ(order == 0,
                      strings[static_cast<std::size_t>(i)] == strings[static_cast<std::size_t>(j)]);
            // Swapping the arguments must negate the result exactly, so both directions need the
            // same magnitude, not just opposite signs.
            EXPECT_EQ(order, -CompareWideStringsIx(strings, j, i));
        }
    }
    EXPECT_LT(CompareWideStringsIx(strings, 1, 0), 0); // a < b
    EXPECT_LT(CompareWideStringsIx(strings, 8, 1), 0); // empty first

    QuickSortWideStrings(strings, CompareWideStringsIx);
    for (std::int32_t i = 0; i + 1 < static_cast<std::int32_t>(strings.size()); ++i) {
        EXPECT_LE(CompareWideStringsIx(strings, i, i + 1), 0);
    }
}

} // namespace
} // namespace kelvara
