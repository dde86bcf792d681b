/*
 * Builds small nested data, meaning data whose array holds further data, and checks how it is
 * searched, read by base index and packed into plain data. The searches descend to an innermost
 * element chosen by a set of options, and views lying over the nested data are carried along
 * unless the unscaled element is asked for. The index lookups then turn one base index into an
 * element, a path or a value, mostly on three blocks with gaps between them. The flattening tests
 * go the other way and join elements of one value each into a single array, taking over indices,
 * flags and bases. Each test creates its own data, so they share no state and can run in any
 * order.
 */
#include "DataTestSupport.h"
#include "NestedDataTestSupport.h"
#include "data/arrays/ArrayNewGainOffset.h"
#include "data/arrays/JXArrayRoutines.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataIndexRoutines.h"
#include "data/objects/JXNestedData.h"
#include "data/objects/TJXDataNumeric.h"
#include "data/objects/TJXDataRanged.h"
#include "data/objects/TJXDataScaler.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using data_test::Make;
using data_test::Nested;
using data_test::Numeric;
using data_test::ValuesOf;

TEST(NestedDataTest, DepthAndInnermostElements)
{
    // The tree is [[empty a] [b]]. An empty element comes first so that a search for a non-empty
    // element has to step over it, and b sits in another branch so that a search from the end has
    // to descend elsewhere.
    auto empty = Numeric(Make<double>({}));
    auto a = Numeric(Make<double>({1, 2}));
    auto b = Numeric(Make<double>({3}));
    auto inner = Nested({empty, a});
    auto outer = Nested({inner, Nested({b})});
    EXPECT_TRUE(IsNestedData(outer.Get()));
    EXPECT_FALSE(IsNestedData(a.Get()));
    EXPECT_FALSE(IsNestedData(nullptr));
    // Depth counts the levels that hold data, not the values below them: a nested block without
    // elements still counts as 1 and plain numeric data as 0.
    EXPECT_EQ(NestingDepth(outer.Get()), 2);
    EXPECT_EQ(NestingDepth(Nested({}).Get()), 1);
    EXPECT_EQ(NestingDepth(a.Get()), 0);

    // Without neoNonEmpty the first element wins even if it holds no values, so a caller that
    // wants to read values has to ask for a non-empty one.
    EXPECT_EQ(GetNestedElement(outer.Get(), {neoUnscaled}), TComPtr<IJXData>(empty));
    EXPECT_EQ(GetNestedElement(outer.Get(), {neoUnscaled, neoNonEmpty}), TComPtr<IJXData>(a));
    EXPECT_EQ(GetNestedElement(outer.Get(), {neoLast, neoUnscaled, neoNonEmpty}),
              TComPtr<IJXData>(b));
    // Nested data without elements has nothing to return and gives null, while plain data counts
    // as its own innermost element.
    EXPECT_EQ(GetNestedElement(Nested({}).Get(), {neoUnscaled}), nullptr);
    EXPECT_EQ(GetNestedElement(a.Get(), {neoUnscaled, neoNonEmpty}), TComPtr<IJXData>(a));
}

TEST(NestedDataTest, OuterViewIsAppliedToTheElementFound)
{
    auto a = Numeric(Make<double>({1, 2}), u"V");
    auto view = NewData<TJXDataScaler>(Nested({a}), 2.0, 1.0, WideString(u"mV"));
    auto scaled = Query<IJXDataNumeric>(GetNestedElement(view.Get(), {neoNonEmpty}));
    ASSERT_TRUE(scaled);
    // Item 1 of a is 2, and the view makes it 2 * 2 + 1 = 5. The unit comes from the view too and
    // replaces the V of the element.
    EXPECT_EQ(scaled->GetValue(1), 5);
    EXPECT_EQ(scaled->GetUnit(), u"mV");
    EXPECT_EQ(GetNestedElement(view.Get(), {neoUnscaled, neoNonEmpty}), TComPtr<IJXData>(a));
}

// Blocks that show raw codes through a gain/offset view, as instruments deliver them, are
// their own element, ranged or not; an empty one counts as empty.
TEST(NestedDataTest, BlocksBehindGainOffsetViewsAreTheirOwnElement)
{
    // The codes stay 16-bit integers in the array and the gain/offset array is laid over them.
    // Data on such an array must not be mistaken for nested data or for a scaled view to be
    // unwrapped.
    const auto viewOf = [](std::vector<std::int16_t> codes) {
        return CreateArrayGainOffset(Make<std::int16_t>(std::move(codes)).Get(), 0.5, -1.0, true);
    };
    auto plain = Numeric(viewOf({1, 2, 3}));
    auto ranged = CreateRangedData(vtUndefined, -2.0, 2.0, u"V", 0);
    ranged->SetArray(viewOf({4}));
    auto empty = Numeric(viewOf({}));
    const TComPtr<IJXData> blocks[] = {TComPtr<IJXData>(plain), TComPtr<IJXData>(ranged)};
    for (const TComPtr<IJXData> &block : blocks) {
        IJXData *data = block.Get();
        EXPECT_EQ(GetNestedElement(data, {}), TComPtr<IJXData>(data));
        EXPECT_EQ(GetNestedElement(data, {neoNonEmpty, neoLast}), TComPtr<IJXData>(data));
    }
    EXPECT_EQ(GetNestedElement(empty.Get(), {}), TComPtr<IJXData>(empty));
    // Emptiness is judged through the view: the same data is returned when no options are given,
    // but gives null when values are required.
    EXPECT_EQ(GetNestedElement(empty.Get(), {neoNonEmpty}), nullptr);
    // Inside a nested block the viewed elements are found as before.
    auto outer = Nested({empty, plain});
    EXPECT_EQ(GetNestedElement(outer.Get(), {neoNonEmpty}), TComPtr<IJXData>(plain));
}

TEST(NestedDataTest, BaseQueriesLookAtTheFirstNonEmptyElement)
{
    auto axis = data_test::Axis(0, 1e-3, u"s");
    auto a = Numeric(Make<double>({1}));
    // Only the second element gets a base. A query that stopped at the empty first element would
    // find neither the axis nor its unit.
    a->SetBase(axis);
    auto nested = Nested({Numeric(Make<double>({})), a});
    EXPECT_EQ(GetNestedRootBase(nested.Get()), axis);
    EXPECT_EQ(GetNestedBaseUnit(nested.Get()), u"s");
    TComPtr<IJXDataLinear> linear;
    EXPECT_TRUE(SupportsInNestedBase<IJXDataLinear>(nested.Get(), linear));
}

// Elements of ten values each at indices [0, 9], [20, 29], [40, 49]; element k holds
// 100 * k + its position.
TComPtr<TJXCustomData> ThreeBlocks()
{
    std::vector<TComPtr<IJXData>> blocks;
    for (int k = 0; k < 3; ++k) {
        std::vector<double> values(10);
        for (int i = 0; i < 10; ++i) {
            values[i] = 100 * k + i;
        }
        // The low index 20 * k leaves the gaps 10..19 and 30..39 that the lookups below depend on.
        // The blocks have no base of their own, so their array indices serve as base indices.
        blocks.push_back(Numeric(Make<double>(values, 20 * k)));
    }
    return Nested({blocks[0], blocks[1], blocks[2]});
}

TEST(NestedDataTest, FindElementsAndPathsByBaseIndex)
{
    auto nested = ThreeBlocks();
    EXPECT_EQ(GetNestedFirstBaseIndex(nested.Get(), nullptr), 0);
    EXPECT_EQ(GetNestedLastBaseIndex(nested.Get(), nullptr), 49);
    struct Case
    {
        std::int64_t Index;
        bool Floor;
        std::int64_t Element;
    };
    // With Floor the result is the last element starting at or before the index, held at 0 for an
    // index before all of them. Without it, it is the first element ending at or after the index.
    // Index 55 lies behind everything and gives 3, one past the last element, although the call
    // returns true, so the result needs a range check before it is used as an index.
    const Case cases[] = {{15, true, 0},
                          {15, false, 1},
                          {55, false, 3},
                          {20, false, 1},
                          {-5, true, 0},
                          {49, true, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Index);
        std::int64_t element = -1;
        EXPECT_TRUE(FindNestedElementAt(nested.Get(), c.Index, element, nullptr, c.Floor));
        EXPECT_EQ(element, c.Element);
    }
    std::int64_t untouched = -7;
    EXPECT_FALSE(FindNestedElementAt(Nested({}).Get(), 3, untouched, nullptr, false));
    EXPECT_EQ(untouched, -7);

    // The last entry of a path is an index of the innermost array, not a position counted from its
    // start: 24 stays 24 in the block that begins at 20. Each nesting level adds one entry in
    // front of it.
    EXPECT_EQ(GetNestedPathAt(nested.Get(), 24, nullptr, false), (TInt64DynArray{1, 24}));
    // In a gap: the element after it from its start, or the one before it up to its end.
    EXPECT_EQ(GetNestedPathAt(nested.Get(), 15, nullptr, false), (TInt64DynArray{1, 20}));
    EXPECT_EQ(GetNestedPathAt(nested.Get(), 15, nullptr, true), (TInt64DynArray{0, 9}));
    auto twoLevels = Nested({Nested({ThreeBlocks()})});
    EXPECT_EQ(GetNestedPathAt(twoLevels.Get(), 42, nullptr, false), (TInt64DynArray{0, 0, 2, 42}));

    TComPtr<IJXData> element;
    // The path starts out filled to show that a failed search clears it. Index 50 is just behind
    // the last block, and -1 below is before the first: without floor, only an index in a gap
    // between blocks moves on to the next start.
    TInt64DynArray path{9};
    EXPECT_FALSE(FindNestedPathAt(nested.Get(), 50, element, path, nullptr, {}));
    EXPECT_TRUE(path.empty());
    EXPECT_FALSE(element);
    EXPECT_TRUE(GetNestedPathAt(nested.Get(), -1, nullptr, false).empty());
}

TEST(NestedDataTest, ValuesAtBaseIndices)
{
    auto nested = ThreeBlocks();
    double value = 0;
    // Index 23 is position 3 of block 1, hence 103. Through the view, index 41 is position 1 of
    // block 2, and 2 * 201 + 1 gives 403.
    EXPECT_TRUE(TryGetValueAtBaseIndex(nested.Get(), 23, value, nullptr));
    EXPECT_EQ(value, 103);
    auto view = NewData<TJXDataScaler>(nested, 2.0, 1.0, WideString(u"mV"));
    EXPECT_EQ(GetValueAtBaseIndex(view.Get(), 41, nullptr, -1), 403);
    EXPECT_EQ(GetValueAtBaseIndex(view.Get(), 60, nullptr, -1), -1);
    EXPECT_EQ(TranslateNestedIndexToBase(nested.Get(), 25, true, nullptr), 25);
    // An index outside all blocks translates to 0, which is itself a valid base index here, so the
    // result alone does not tell whether the index was found.
    EXPECT_EQ(TranslateNestedIndexToBase(nested.Get(), 99, true, nullptr), 0);
}

// The unbounded axis has no stored copy: one item is start + index * step.
TEST(NestedDataTest, ValuesOfTheUnboundedAxis)
{
    auto axis = data_test::Axis(0.25, 0.5, u"s");
    // Start and step are exact binary fractions, so even at index 2^40 the product and sum are
    // exact doubles and can be compared for equality. All three ways of reading an item have to
    // agree.
    for (std::int64_t i : {std::int64_t{-7}, std::int64_t{0}, std::int64_t{1} << 40}) {
        const double expected = 0.25 + static_cast<double>(i) * 0.5;
        EXPECT_EQ(GetValueVariant(axis.Get(), i), Variant(expected));
        EXPECT_EQ(GetValueAtBaseIndex(axis.Get(), i, nullptr, -1), expected);
        EXPECT_EQ(ArrayItemAsVariant(axis->GetArray().Get(), i), Variant(expected));
    }
}

TEST(NestedDataTest, OverlapOnOneRoot)
{
    auto axis = data_test::Axis(0, 1, u"s");
    // Only the index range and the shared axis matter to the overlap, so the values are never set.
    auto over = [&](std::int64_t first, std::int64_t last) {
        auto data = Numeric(TArrayNew<double>::Create(std::int32_t(last - first + 1), first));
        data->SetBase(axis);
        return data;
    };
    struct Case
    {
        std::int64_t B1, B2;
        bool Meets;
        std::int64_t Left, Right;
    };
    constexpr std::int64_t none = INT64_MIN;
    // The first data covers 0..99. Left is the index just before the second data starts, right the
    // one just after the first data ends, so 50..149 gives 49 and 100 around the common part
    // 50..99. A side where nothing sticks out gives none. The second data must not start earlier
    // than the first: -10..99 is refused although it covers the whole first range.
    const Case cases[] = {{50, 149, true, 49, 100},
                          {200, 299, false, 199, 100},
                          {0, 99, true, none, none},
                          {-10, 99, false, none, none}};
    auto a = over(0, 99);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.B1);
        std::int64_t left = 0;
        std::int64_t right = 0;
        EXPECT_EQ(GetOverlap(a.Get(), over(c.B1, c.B2).Get(), left, right), c.Meets);
        EXPECT_EQ(left, c.Left);
        EXPECT_EQ(right, c.Right);
    }
    std::int64_t left = 0;
    std::int64_t right = 0;
    // This axis has the same start, step and unit but is a separate object. Indices are comparable
    // only on one and the same root, so there is no overlap even though the numbers would match.
    auto elsewhere = Numeric(Make<double>({1}));
    elsewhere->SetBase(data_test::Axis(0, 1, u"s"));
    EXPECT_FALSE(GetOverlap(a.Get(), elsewhere.Get(), left, right));
}

template <class T>
TComPtr<IJXData> One(T value)
{
    return Numeric(Make<T>({value}));
}

TEST(FlattenNestedDataTest, PacksOneValuePerElementIntoACommonType)
{
    struct Case
    {
        const char *Name;
        TComPtr<IJXData> Data;
        TJXVarType Type; // vtUndefined: data unchanged
        std::vector<double> Values;
    };
    // Packing needs exactly one value per element and a type that suits them all: 70000 does not
    // fit Int16, so that pair becomes Int32. Where either condition fails, the nested data itself
    // comes back instead of null.
    const Case cases[] = {
        {"UInt16 then Float32",
         Nested({One<std::uint16_t>(1), One<std::uint16_t>(2), One<float>(2.5f)}),
         vtFloat32,
         {1, 2, 2.5}},
        {"Int16 then Int32",
         Nested({One<std::int16_t>(-1), One<std::int32_t>(70000)}),
         vtInt32,
         {-1, 70000}},
        {"Int16 then Float32", Nested({One<std::int16_t>(-1), One<float>(1)}), vtUndefined, {}},
        {"two values", Nested({One<double>(1), Numeric(Make<double>({1, 2}))}), vtUndefined, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TComPtr<IJXData> flat =
            FlattenNestedData(c.Data.Get(), false, vtUndefined, nullptr, vtUndefined);
        ASSERT_TRUE(flat);
        if (c.Type == vtUndefined) {
            EXPECT_EQ(flat, c.Data);
            continue;
        }
        EXPECT_EQ(flat->GetArray()->GetElementType(), c.Type);
        EXPECT_EQ(ValuesOf(flat.Get()), c.Values);
    }
}

TEST(FlattenNestedDataTest, KeepsTheOuterIndicesFlagsAndFirstElementsKind)
{
    // The time stamp and unit are set on the first element only, the low index and flags on the
    // outer data only, so each check shows which of the two a property is taken from.
    auto first = Numeric(Make<double>({4}), u"A");
    first->SetTimeStamp(77);
    auto nested = Nested({first, One<double>(5)}, /*low=*/10);
    nested->SetFlags(2);
    auto flat = FlattenNestedData(nested.Get(), false, vtUndefined, nullptr, vtUndefined);
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->GetArray()->GetLow(), 10);
    EXPECT_EQ(flat->GetFlags(), 2u);
    EXPECT_EQ(flat->GetTimeStamp(), 77);
    EXPECT_EQ(Query<IJXDataNumeric>(flat)->GetUnit(), u"A");
    EXPECT_EQ(ValuesOf(flat.Get()), (std::vector<double>{4, 5}));

    // The type asked for is where packing starts; wider elements widen it.
    auto asFloat = FlattenNestedData(nested.Get(), false, vtFloat32, nullptr, vtUndefined);
    EXPECT_EQ(asFloat->GetArray()->GetElementType(), vtFloat64);
    auto bytes = Nested({One<std::uint8_t>(4), One<std::uint8_t>(5)});
    auto asInt = FlattenNestedData(bytes.Get(), false, vtInt32, nullptr, vtUndefined);
    EXPECT_EQ(asInt->GetArray()->GetElementType(), vtInt32);
}

TEST(FlattenNestedDataTest, SingleElementEmptyAndInvalidInput)
{
    // A lone element already at the outer index is returned as it is, without a copy, and asking
    // for the type it already has does not change that.
    auto only = One<double>(3);
    EXPECT_EQ(FlattenNestedData(Nested({only}).Get(), false, vtUndefined, nullptr, vtUndefined),
              only);
    EXPECT_EQ(FlattenNestedData(Nested({only}).Get(), false, vtFloat64, nullptr, vtUndefined),
              only);
    // A single element at another index is packed onto the outer index.
    auto moved =
        FlattenNestedData(Nested({only}, 5).Get(), false, vtUndefined, nullptr, vtUndefined);
    EXPECT_NE(moved, only);
    EXPECT_EQ(moved->GetArray()->GetLow(), 5);

    // Without elements there is no type to derive. The data is returned unchanged unless the
    // caller names a type, which then gives an empty array of that type at the same low index.
    auto empty = Nested({}, 3);
    EXPECT_EQ(FlattenNestedData(empty.Get(), false, vtUndefined, nullptr, vtUndefined),
              TComPtr<IJXData>(empty));
    auto typedEmpty = FlattenNestedData(empty.Get(), false, vtInt16, nullptr, vtUndefined);
    ASSERT_TRUE(typedEmpty);
    EXPECT_EQ(typedEmpty->GetArray()->GetElementType(), vtInt16);
    EXPECT_EQ(typedEmpty->GetArray()->GetLow(), 3);

    // One null element makes the whole result null rather than leaving a hole in the packed
    // values.
    EXPECT_EQ(
        FlattenNestedData(
            Nested({One<double>(1), nullptr}).Get(), false, vtUndefined, nullptr, vtUndefined),
        nullptr);
    EXPECT_EQ(FlattenNestedData(nullptr, false, vtUndefined, nullptr, vtUndefined), nullptr);
    auto plain = One<double>(1);
    EXPECT_EQ(FlattenNestedData(plain.Get(), false, vtUndefined, nullptr, vtUndefined), plain);
}

TEST(FlattenNestedDataTest, ElementBasesArePackedOverTheirCommonBase)
{
    auto axis = data_test::Axis(0, 1, u"s");
    // Each value stands on a one-item index array holding its position on the axis, so the base is
    // two levels deep: value, position, axis.
    auto element = [&](double value, std::int64_t position) {
        auto index = NewData<TJXCustomData>();
        index->SetArray(Make<TIndex64>({{position}}));
        index->SetBase(axis);
        auto data = Numeric(Make<double>({value}));
        data->SetBase(index);
        return TComPtr<IJXData>(data);
    };
    auto nested = Nested({element(1, 100), element(2, 250)});
    auto flat = FlattenNestedData(nested.Get(), true, vtUndefined, nullptr, vtUndefined);
    ASSERT_TRUE(flat && flat->GetBase());
    // The positions are packed just like the values, giving 100 and 250 in one index array that
    // stands directly on the shared axis.
    auto positions = Query<IArrayNewOf<TIndex64>>(flat->GetBase()->GetArray());
    ASSERT_TRUE(positions);
    EXPECT_EQ(positions->GetItem(0).nIndex, 100);
    EXPECT_EQ(positions->GetItem(1).nIndex, 250);
    EXPECT_EQ(flat->GetBase()->GetBase(), axis);
    // Without bWithBase the packed values stand on nothing.
    EXPECT_FALSE(
        FlattenNestedData(nested.Get(), false, vtUndefined, nullptr, vtUndefined)->GetBase());
}

} // namespace
} // namespace kelvara
