#include "DataTestSupport.h"
#include "NestedDataTestSupport.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXNestedData.h"
#include "data/objects/JXSubData.h"
#include "data/objects/TJXDataNumeric.h"
#include "data/objects/TJXDataScaler.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace kelvara {
namespace {

using data_test::Make;
using data_test::Nested;
using data_test::Numeric;

// Ten values at indices low .. low + 9: value 100 * tag + position.
TComPtr<TJXDataNumeric> TaggedBlock(int tag, std::int64_t low = 0, std::uint32_t flags = 0)
{
    std::vector<double> values(10);
    for (int i = 0; i < 10; ++i) {
        values[i] = 100 * tag + i;
    }
    auto data = Numeric(Make<double>(values, low));
    data->SetFlags(flags);
    return data;
}

// One innermost part as "tag:first-last" (positions of its first and last value), "-" for
// an empty part; nested data lists its parts in order.
std::string Describe(IJXData *data)
{
    if (!data) {
        return "nil";
    }
    if (IsNestedData(data)) {
        std::string text = "[";
        auto array = data->GetArray();
        for (std::int64_t i = 0; i < array->GetLength(); ++i) {
            text += (i ? " " : "") + Describe(NestedElementAt(array.Get(), i).Get());
        }
        return text + "]";
    }
    auto numeric = Query<IJXDataNumeric>(data);
    auto array = data->GetArray();
    if (array->GetLength() == 0) {
        return "-";
    }
    const auto first = static_cast<int>(numeric->GetValue(array->GetLow()));
    const auto last = static_cast<int>(numeric->GetValue(array->GetHigh()));
    return std::to_string(first / 100) + ":" + std::to_string(first % 100) + "-"
           + std::to_string(last % 100);
}

TEST(CutNestedDataAtPathTest, KeepsFromOrUpToThePath)
{
    auto abc = Nested({TaggedBlock(0), TaggedBlock(1), TaggedBlock(2)});
    struct Case
    {
        TInt64DynArray Path;
        bool UpTo;
        const char *Parts;
    };
    const Case cases[] = {
        {{1, 4}, false, "[1:4-9 2:0-9]"},
        {{1, 4}, true, "[0:0-9 1:0-4]"},
        {{1, 9}, false, "[1:9-9 2:0-9]"},
        {{2, 0}, true, "[0:0-9 1:0-9 2:0-0]"},
        {{0, 0}, false, "[0:0-9 1:0-9 2:0-9]"},
        // One plain part left: the part itself.
        {{2, 3}, false, "2:3-9"},
        {{0, 9}, true, "0:0-9"},
        // A path of one entry cuts the outer array itself, keeping its indices.
        {{1}, false, "[1:0-9 2:0-9]"},
        {{0}, true, "[0:0-9]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Path) + (c.UpTo ? " up to" : " from"));
        TComPtr<IJXData> rest;
        auto cut = CutNestedDataAtPath(abc.Get(),
                                       c.Path,
                                       rest,
                                       c.UpTo ? TNestedCutOptions{ncoUpTo} : TNestedCutOptions{},
                                       sbmCut);
        ASSERT_TRUE(cut);
        EXPECT_EQ(Describe(cut.Get()), c.Parts);
        if (IsNestedData(cut.Get()) && c.Path.size() > 1) {
            EXPECT_EQ(cut->GetArray()->GetLow(), 0);
        }
    }
    TComPtr<IJXData> rest;
    EXPECT_EQ(CutNestedDataAtPath(abc.Get(), {1}, rest, {}, sbmCut)->GetArray()->GetLow(), 1);
}

TEST(CutNestedDataAtPathTest, DeeperLevelsCollapseAndDropEmptyParts)
{
    // [[a b] [c]]: every level of the path leaves its remainder.
    auto deep = Nested({Nested({TaggedBlock(0), TaggedBlock(1)}), Nested({TaggedBlock(2)})});
    TComPtr<IJXData> rest;
    // From b4: b's remainder, nothing left of [a b], and [c] collapsed to c.
    auto from = CutNestedDataAtPath(deep.Get(), {0, 1, 4}, rest, {}, sbmCut);
    EXPECT_EQ(Describe(from.Get()), "[1:4-9 2:0-9]");
    // From a4: a's remainder, then b, then c.
    from = CutNestedDataAtPath(deep.Get(), {0, 0, 4}, rest, {}, sbmCut);
    EXPECT_EQ(Describe(from.Get()), "[0:4-9 1:0-9 2:0-9]");
    // Up to c3: [a b] stays a level of its own, [c] gives nothing before c, then c0..c3.
    auto upTo = CutNestedDataAtPath(deep.Get(), {1, 0, 3}, rest, {ncoUpTo}, sbmCut);
    EXPECT_EQ(Describe(upTo.Get()), "[[0:0-9 1:0-9] 2:0-3]");
    EXPECT_EQ(NestingDepth(upTo.Get()), 2);
}

TEST(CutNestedDataAtPathTest, StreamFlagsFollowTheInnermostParts)
{
    auto abc = Nested({TaggedBlock(0, 0, 0), TaggedBlock(1, 0, 0), TaggedBlock(2, 0, DataFlagEnds)});
    TComPtr<IJXData> rest;
    // b4.. continues b, the last part ends the stream.
    auto from = CutNestedDataAtPath(abc.Get(), {1, 4}, rest, {}, sbmCut);
    EXPECT_EQ(from->GetFlags(), DataFlagContinues | DataFlagEnds);
    from = CutNestedDataAtPath(abc.Get(), {1, 4}, rest, {ncoSetFlags}, sbmCut);
    EXPECT_EQ(from->GetFlags(), DataFlagEnds);
    EXPECT_EQ(GetNestedElement(from.Get(), {neoUnscaled})->GetFlags(), 0u);

    auto upTo = CutNestedDataAtPath(abc.Get(), {2, 4}, rest, {ncoUpTo}, sbmCut);
    EXPECT_EQ(upTo->GetFlags(), 0u);
    upTo = CutNestedDataAtPath(abc.Get(), {2, 4}, rest, {ncoUpTo, ncoSetFlags}, sbmCut);
    EXPECT_EQ(upTo->GetFlags(), DataFlagEnds);
    EXPECT_EQ(GetNestedElement(upTo.Get(), {neoLast, neoUnscaled})->GetFlags(), DataFlagEnds);

    // A one-entry cut with bSetFlags is a complete block.
    auto outer = Nested({TaggedBlock(0), TaggedBlock(1)});
    outer->SetFlags(DataFlagContinues);
    auto whole = CutNestedDataAtPath(outer.Get(), {1}, rest, {ncoSetFlags}, sbmCut);
    EXPECT_EQ(whole->GetFlags(), DataFlagEnds);
}

TEST(CutNestedDataAtPathTest, RestIsCutAlongside)
{
    auto abc = Nested({TaggedBlock(0), TaggedBlock(1), TaggedBlock(2)});
    TComPtr<IJXData> rest = Nested({TaggedBlock(5), TaggedBlock(6), TaggedBlock(7)});
    auto cut = CutNestedDataAtPath(abc.Get(), {1, 4}, rest, {}, sbmCut);
    EXPECT_EQ(Describe(cut.Get()), "[1:4-9 2:0-9]");
    EXPECT_EQ(Describe(rest.Get()), "[6:4-9 7:0-9]");

    // A cut leaving one part gives the rest's part beside it.
    rest = Nested({TaggedBlock(5), TaggedBlock(6), TaggedBlock(7)});
    cut = CutNestedDataAtPath(abc.Get(), {2, 3}, rest, {}, sbmCut);
    EXPECT_EQ(Describe(cut.Get()), "2:3-9");
    EXPECT_EQ(Describe(rest.Get()), "7:3-9");

    // Cutting up to the path clears the rest.
    rest = Nested({TaggedBlock(5)});
    CutNestedDataAtPath(abc.Get(), {1, 4}, rest, {ncoUpTo}, sbmCut);
    EXPECT_FALSE(rest);
}

TEST(CutNestedDataAtPathTest, OuterViewAppliesToTheCut)
{
    auto view =
        NewData<TJXDataScaler>(Nested({TaggedBlock(0), TaggedBlock(1), TaggedBlock(2)}), 2.0, 1.0, WideString(u"mV"));
    TComPtr<IJXData> rest;
    auto cut = CutNestedDataAtPath(view.Get(), {1, 4}, rest, {}, sbmCut);
    auto first = Query<IJXDataNumeric>(GetNestedElement(cut.Get(), {neoNonEmpty}));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetValue(4), 2 * 104 + 1);
    EXPECT_EQ(first->GetUnit(), u"mV");
}

TEST(CutNestedDataAtPathTest, InvalidInputAndEmptyCuts)
{
    auto abc = Nested({TaggedBlock(0), TaggedBlock(1), TaggedBlock(2)});
    TComPtr<IJXData> rest = Nested({TaggedBlock(5)});
    EXPECT_FALSE(CutNestedDataAtPath(abc.Get(), {}, rest, {}, sbmCut));
    EXPECT_FALSE(rest);

    // An element without array gives nil for both.
    auto holed = Nested({TaggedBlock(0), CreateEmptyData(), TaggedBlock(2)});
    rest = Nested({TaggedBlock(5), TaggedBlock(6), TaggedBlock(7)});
    EXPECT_FALSE(CutNestedDataAtPath(holed.Get(), {1, 0}, rest, {}, sbmCut));
    EXPECT_FALSE(rest);
    rest = CreateEmptyData();
    EXPECT_FALSE(CutNestedDataAtPath(abc.Get(), {1, 4}, rest, {}, sbmCut));

    // A path outside an element or the outer array raises.
    EXPECT_THROW(CutNestedDataAtPath(abc.Get(), {1, -3}, rest, {}, sbmCut), EJXDIndexOutOfBounds);
    EXPECT_THROW(CutNestedDataAtPath(abc.Get(), {3, 0}, rest, {}, sbmCut), EJXDIndexOutOfBounds);

    // Nothing left with elements: every position stays.
    auto ab = Nested({TaggedBlock(0), TaggedBlock(1)});
    auto empty = CutNestedDataAtPath(ab.Get(), {1, 10}, rest, {}, sbmCut);
    EXPECT_EQ(Describe(empty.Get()), "[-]");
}

// Elements at indices [0, 9], [20, 29], [40, 49].
TComPtr<TJXCustomData> Spaced()
{
    return Nested({TaggedBlock(0, 0), TaggedBlock(1, 20), TaggedBlock(2, 40)});
}

TEST(SubNestedDataTest, CutsBetweenBaseIndices)
{
    constexpr std::int64_t toEnd = NestedCountToEnd;
    struct Case
    {
        std::int64_t First, Count;
        const char *Parts;
    };
    const Case cases[] = {
        {5, 20, "[0:5-9 1:0-4]"},
        {22, 3, "1:2-4"},
        // A start in a gap begins at the next element, an end in one stops at the last.
        {12, 30, "[1:0-9 2:0-1]"},
        {12, 20, "1:0-9"},
        // Nothing between the elements.
        {12, 5, "nil"},
        {-5, 10, "0:0-4"},
        {25, toEnd, "[1:5-9 2:0-9]"},
        {25, toEnd - 1, "[1:5-9 2:0-9]"},
        {0, 50, "[0:0-9 1:0-9 2:0-9]"},
    };
    auto spaced = Spaced();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.First);
        auto part = SubNestedData(spaced.Get(), c.First, c.Count, false, sbmCut, nullptr);
        EXPECT_EQ(Describe(part.Get()), c.Parts);
    }
    auto empty = SubNestedData(spaced.Get(), 25, 0, false, sbmCut, nullptr);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetArray()->GetLength(), 0);
    EXPECT_EQ(empty->GetArray()->GetLow(), 25);
    EXPECT_FALSE(SubNestedData(spaced.Get(), 60, 5, false, sbmCut, nullptr));
}

} // namespace
} // namespace kelvara
