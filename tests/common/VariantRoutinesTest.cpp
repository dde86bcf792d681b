/*
 * Checks searching, intersecting and resizing of Variant arrays, with one dimension or with rows
 * and columns. Rows builds such arrays from C++ lists and ElementsOf reads them back for
 * comparison. An intersection keeps the entries or rows of its first operand that also occur in
 * the second; an Unassigned operand sets no limit, while operands of different shape give an empty
 * Variant.
 */
#include "common/VariantRoutines.h"

#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

// A two-dimensional Variant array of the given rows.
Variant Rows(std::initializer_list<std::initializer_list<Variant>> rows, std::int32_t columns)
{
    // The bounds are a low and a high value for each dimension, so two rows of two columns give 0,
    // 1, 0, 1. The column count must cover the longest row.
    Variant array =
        VarArrayCreate({0, static_cast<std::int32_t>(rows.size()) - 1, 0, columns - 1}, VT_VARIANT);
    std::int32_t r = 0;
    for (const auto &row : rows) {
        std::int32_t c = 0;
        for (const Variant &value : row) {
            VarArrayPut(array, value, {r, c++});
        }
        ++r;
    }
    return array;
}

std::vector<Variant> ElementsOf(const Variant &array)
{
    std::vector<Variant> result;
    // Counts from index 0, so the array must have one dimension with that low bound. An empty
    // array has the high bound -1 and yields no elements.
    for (std::int32_t i = 0; i <= VarArrayHighBound(array, 1); ++i) {
        result.push_back(VarArrayGet(array, {i}));
    }
    return result;
}

TEST(VariantRoutines, IndexOfAndIntegerTypes)
{
    const Variant list = VarArrayOf({Variant(1), Variant(u"b"), Variant(2.5)});
    EXPECT_EQ(VarArrayIndexOf(list, Variant(2.5)), 2);
    // The stored int matches an int64 of equal value, so the integer width plays no part in the
    // search.
    EXPECT_EQ(VarArrayIndexOf(list, Variant(std::int64_t{1})), 0);
    EXPECT_EQ(VarArrayIndexOf(list, Variant(u"b")), 1) << "text against a number is no match";
    EXPECT_EQ(VarArrayIndexOf(list, Variant(7)), -1);
    EXPECT_EQ(VarArrayIndexOf(Variant(1), Variant(1)), -1);
    EXPECT_TRUE(VarArrayContains(list, Variant(u"b")));
    EXPECT_FALSE(VarArrayContains(Variant(u"b"), Variant(u"b")));

    for (const Variant &v : {Variant(std::int8_t{1}),
                             Variant(std::uint8_t{1}),
                             Variant(std::int16_t{1}),
                             Variant(std::uint16_t{1}),
                             Variant(1),
                             Variant(1u),
                             Variant(std::int64_t{1})}) {
        EXPECT_TRUE(VarIsIntegerType(v)) << VarType(v);
    }
    for (const Variant &v :
         {Variant(std::uint64_t{1}), Variant(true), Variant(1.0), Variant(u"1")}) {
        EXPECT_FALSE(VarIsIntegerType(v)) << VarType(v);
    }
}

TEST(VariantRoutines, IntersectOneDimension)
{
    // The result follows the order of A and keeps its duplicates: both 1s stay, although B holds
    // one.
    const Variant a = VarArrayOf({Variant(1), Variant(2), Variant(3), Variant(1)});
    EXPECT_EQ(ElementsOf(VarArrayIntersect(a, VarArrayOf({Variant(3), Variant(1)}))),
              (std::vector<Variant>{Variant(1), Variant(3), Variant(1)}));
    EXPECT_EQ(ElementsOf(VarArrayIntersect(VarArrayOf({Variant(1), Variant(2), Variant(3)}),
                                         VarArrayOf({Variant(3), Variant(1)}))),
              (std::vector<Variant>{Variant(1), Variant(3)}));
    const Variant none =
        VarArrayIntersect(VarArrayOf({Variant(1), Variant(2)}), VarArrayOf({Variant(4)}));
    // No common element gives an array of length 0, which is different from the empty Variant for
    // operands that do not fit together.
    EXPECT_TRUE(VarIsArray(none));
    EXPECT_EQ(VarArrayHighBound(none, 1), -1);
    EXPECT_EQ(ElementsOf(VarArrayIntersect(Unassigned, a)), ElementsOf(a));
    EXPECT_EQ(ElementsOf(VarArrayIntersect(a, Unassigned)), ElementsOf(a));
    EXPECT_TRUE(VarIsEmpty(VarArrayIntersect(a, Rows({{Variant(1)}}, 1))));
    EXPECT_TRUE(VarIsEmpty(VarArrayIntersect(Variant(1), Variant(1))));

    // New VT_I4 elements are 0, so the three of them match and the high bound stays 2.
    const Variant typed = VarArrayCreate({0, 2}, VT_I4);
    const Variant kept = VarArrayIntersect(typed, VarArrayOf({Variant(0)}));
    EXPECT_EQ(VarType(kept), VT_ARRAY | VT_I4) << "the element type of A stays";
    EXPECT_EQ(VarArrayHighBound(kept, 1), 2);
}

TEST(VariantRoutines, IntersectRowsAndResize)
{
    const Variant a = Rows(
        {{Variant(1), Variant(u"a")}, {Variant(2), Variant(u"b")}, {Variant(3), Variant(u"c")}}, 2);
    // Rows match as a whole: 1, x does not match 1, a, but the last row does. The result has the
    // rows 1, a and 3, c in the order of A.
    const Variant b = Rows(
        {{Variant(3), Variant(u"c")}, {Variant(1), Variant(u"x")}, {Variant(1), Variant(u"a")}}, 2);
    const Variant both = VarArrayIntersect(a, b);
    ASSERT_EQ(VarArrayDimCount(both), 2);
    EXPECT_EQ(VarArrayHighBound(both, 1), 1);
    EXPECT_EQ(VarArrayGet(both, {0, 1}), Variant(u"a"));
    EXPECT_EQ(VarArrayGet(both, {1, 0}), Variant(3));

    const Variant empty = VarArrayCreate({0, -1, 0, 1}, VT_VARIANT);
    EXPECT_EQ(VarArrayHighBound(VarArrayIntersect(a, empty), 1), -1)
        << "no rows in B removes every row";
    EXPECT_TRUE(VarIsEmpty(VarArrayIntersect(a, Rows({{Variant(1)}}, 1))))
        << "column counts differ";
    const Variant cube = VarArrayCreate({0, 1, 0, 1, 0, 1}, VT_VARIANT);
    EXPECT_EQ(
        VarArrayDimCount(VarArrayIntersect(cube, VarArrayCreate({0, 0, 0, 0, 0, 0}, VT_VARIANT))),
        3);

    // The second argument is the new high bound and not a count, so 0 keeps one row; the columns
    // stay as they are.
    const Variant shrunk = VarArrayResize(a, 0);
    EXPECT_EQ(VarArrayHighBound(shrunk, 1), 0);
    EXPECT_EQ(VarArrayHighBound(shrunk, 2), 1);
    EXPECT_EQ(VarArrayGet(shrunk, {0, 1}), Variant(u"a"));
    const Variant list = VarArrayResize(VarArrayOf({Variant(1), Variant(2), Variant(3)}), 1);
    EXPECT_EQ(ElementsOf(list), (std::vector<Variant>{Variant(1), Variant(2)}));
    EXPECT_THROW(VarArrayResize(Variant(1), 0), EVariantNotAnArrayError);
}

} // namespace
} // namespace kelvara
