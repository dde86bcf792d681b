/*
 * Checks how blocks of data are appended to one another, from a single join to an accumulation fed
 * block after block. A join works on each level of the base chain, so sections or index positions
 * grow together with the values, and it is refused when axes or scalings differ. A caller-held
 * buffer lets later joins extend the same storage; the result and the buffer of one call go into
 * the next. Once an element has reached its length limit, accumulation goes on in nested data,
 * whose levels are limited too. Most blocks hold values equal to their indices, so a lost or
 * misplaced element shows up in the values.
 */
#include "DataTestSupport.h"
#include "NestedDataTestSupport.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/JXRecords.h"
#include "data/objects/JXCatData.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataIndexRoutines.h"
#include "data/objects/JXJoinData.h"
#include "data/objects/JXNestedData.h"
#include "data/objects/JXSectionData.h"
#include "data/objects/TJXDataNumeric.h"
#include "data/objects/TJXDataScaler.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>
#include <numeric>

namespace kelvara {
namespace {

using data_test::Axis;
using data_test::Make;
using data_test::Nested;
using data_test::Numeric;
using data_test::ValuesOf;

// count values equal to their indices, from low on.
TComPtr<TJXDataNumeric> NumericRamp(std::int64_t low, std::int32_t count, std::uint32_t flags = 0)
{
    // A count of 0 is allowed and gives data without elements that still has its low index.
    std::vector<double> values(static_cast<std::size_t>(count));
    std::iota(values.begin(), values.end(), static_cast<double>(low));
    auto data = Numeric(Make<double>(values, low));
    data->SetFlags(flags);
    return data;
}

const void *StorageOf(IJXData *data)
{
    // A bare address that owns nothing, used only to tell whether two data objects start in the
    // same storage.
    return data->GetArray()->GetAccessor()->GetDataPointer();
}

// Data over the section [first, last] of base, indexed like the section.
TComPtr<IJXData>
OnSection(IJXData *base, std::int64_t first, std::int64_t last, std::uint32_t flags)
{
    // Both ends belong to the section, hence the + 1: 100..199 needs 100 values.
    auto data = NumericRamp(first, static_cast<std::int32_t>(last - first + 1), flags);
    data->SetBase(CreateSectionData(first, last, TComPtr<IJXData>(base), 0, 0, 0));
    return data;
}

TEST(CatDataNestedTest, JoinsSectionsOfOneAxisIntoOne)
{
    auto axis = Axis(0, 1e-3, u"s");
    auto joined = CatDataNested(OnSection(axis.Get(), 0, 99, DataFlagContinuous).Get(),
                                OnSection(axis.Get(), 100, 199, DataFlagEnds).Get());
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->GetArray()->GetLength(), 200);
    EXPECT_EQ(ValuesOf(joined.Get())[150], 150);
    // The joined block starts as the first one did and ends as the second did, so it combines the
    // flag of either side.
    EXPECT_EQ(joined->GetFlags(), DataFlagContinuous | DataFlagEnds);
    TIndexRange section;
    ASSERT_TRUE(IsSectionOfBase(joined->GetBase().Get(), section));
    EXPECT_EQ(section, MakeIndexRange(0, 199));
    EXPECT_EQ(joined->GetBase()->GetBase(), axis);

    // A block directly on the axis followed by one on a section of it.
    auto direct = NumericRamp(0, 100);
    // Data lying straight on the axis counts as covering its own index range, 0..99 here, and so
    // joins with section 100..149 to give section 0..149.
    direct->SetBase(axis);
    joined = CatDataNested(direct.Get(), OnSection(axis.Get(), 100, 149, 0).Get());
    ASSERT_TRUE(joined);
    ASSERT_TRUE(IsSectionOfBase(joined->GetBase().Get(), section));
    EXPECT_EQ(section, MakeIndexRange(0, 149));

    // Not all of b taken: b's end flag is not.
    EXPECT_EQ(CatDataNested(NumericRamp(0, 5).Get(), NumericRamp(0, 5, DataFlagEnds).Get())->GetFlags(), 0u);
}

TEST(CatDataNestedTest, JoinsIndexBasesLevelByLevel)
{
    auto axis = Axis(0, 1, u"s");
    // The index positions and the data over them share the low index. The second block starts at 2
    // because the first holds elements 0 and 1, so both levels continue without a gap.
    auto indexed = [&](std::int64_t low, std::vector<TIndex64> positions) {
        auto index = NewData<TJXCustomData>();
        index->SetArray(Make<TIndex64>(positions, low));
        index->SetBase(axis);
        auto data = NumericRamp(low, static_cast<std::int32_t>(positions.size()));
        data->SetBase(index);
        return data;
    };
    auto joined = CatDataNested(indexed(0, {{3}, {7}}).Get(), indexed(2, {{12}, {20}, {31}}).Get());
    ASSERT_TRUE(joined);
    auto positions = Query<IArrayNewOf<TIndex64>>(joined->GetBase()->GetArray());
    ASSERT_TRUE(positions);
    std::vector<std::int64_t> got;
    for (std::int64_t i = 0; i < 5; ++i) {
        got.push_back(positions->GetItem(i).nIndex);
    }
    // The positions are appended as they are, because both blocks refer to the same axis; only the
    // number of elements grows.
    EXPECT_EQ(got, (std::vector<std::int64_t>{3, 7, 12, 20, 31}));
    EXPECT_EQ(joined->GetBase()->GetBase(), axis);
}

TEST(CatDataNestedTest, RefusesDifferentAxesAndScalings)
{
    auto onAxis = [](double step) {
        auto data = NumericRamp(0, 10);
        data->SetBase(Axis(0, step, u"s"));
        return data;
    };
    // A step of 1 and one of 2 place equal indices at different times, so no common base exists
    // and the result is null.
    EXPECT_FALSE(CatDataNested(onAxis(1).Get(), onAxis(2).Get()));
    // Equal axes that are not one object still join.
    EXPECT_TRUE(CatDataNested(onAxis(1).Get(), onAxis(1).Get()));

    auto view = [](double gain) {
        return NewData<TJXDataScaler>(TComPtr<IJXData>(NumericRamp(0, 3)), gain, 0.0, WideString(u"mV"));
    };
    // Joining scaled with plain elements would need values to be converted, so it is refused even
    // though both sides hold the same raw numbers.
    EXPECT_FALSE(CatDataNested(view(2).Get(), NumericRamp(0, 3).Get()));
    // With equal scaling the result keeps gain and unit. Both blocks start at index 0, yet the
    // second is appended behind the first rather than laid over it.
    auto scaled = CatDataNested(view(2).Get(), view(2).Get());
    ASSERT_TRUE(scaled);
    EXPECT_EQ(ValuesOf(scaled.Get()), (std::vector<double>{0, 2, 4, 0, 2, 4}));
    EXPECT_EQ(Query<IJXDataNumeric>(scaled)->GetUnit(), u"mV");
    // A side without elements takes the other's scaling.
    auto fromEmpty = CatDataNested(NumericRamp(0, 0).Get(), view(2).Get());
    EXPECT_EQ(ValuesOf(fromEmpty.Get()), (std::vector<double>{0, 2, 4}));
}

TEST(CatDataExTest, BufferKeepsTheJoinedElements)
{
    TComPtr<IJXData> buffer;
    // 30 + 30 = 60 elements go into a buffer made for 100, and the result is a slice of that
    // buffer. The spare 40 places are what lets the next join avoid a new allocation.
    auto first = CatDataEx(NumericRamp(0, 30).Get(), NumericRamp(30, 30).Get(), buffer, CatModeNil, 100);
    ASSERT_TRUE(first && buffer);
    EXPECT_EQ(buffer->GetArray()->GetLength(), 100);
    EXPECT_EQ(StorageOf(first.Get()), StorageOf(buffer.Get()));
    // The result goes back in together with its buffer. As 60 + 30 = 90 still fits, the storage
    // stays the same.
    auto second = CatDataEx(first.Get(), NumericRamp(60, 30).Get(), buffer, CatModeNil, 100);
    ASSERT_TRUE(second);
    EXPECT_EQ(StorageOf(second.Get()), StorageOf(buffer.Get()));
    EXPECT_EQ(ValuesOf(second.Get())[89], 89);
    // Mode 1 with a short buffer gives nothing; mode 0 fills the buffer.
    EXPECT_FALSE(CatDataEx(second.Get(), NumericRamp(90, 30).Get(), buffer, CatModeNil, 100));
    // 90 + 30 = 120 exceeds the 100 places. Where CatModeNil returns null, CatModeCut fills the
    // buffer and drops the last 20 elements.
    auto full = CatDataEx(second.Get(), NumericRamp(90, 30).Get(), buffer, CatModeCut, 100);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->GetArray()->GetLength(), 100);
}

TEST(CatDataExTest, BufferGrowsBaseLevelsAlongside)
{
    auto axis = Axis(0, 1, u"s");
    auto indexed = [&](std::int64_t low, std::int64_t position) {
        auto index = NewData<TJXCustomData>();
        // Each block holds two neighbouring positions, so the element at index 4 after three joins
        // is the first of the third block, position 30.
        index->SetArray(Make<TIndex64>({{position}, {position + 1}}, low));
        index->SetBase(axis);
        auto data = NumericRamp(low, 2);
        data->SetBase(index);
        return data;
    };
    TComPtr<IJXData> buffer;
    // The first join has to create a buffer for the base level too; without it the index positions
    // could not grow in place along with the data.
    auto joined = CatDataEx(indexed(0, 10).Get(), indexed(2, 20).Get(), buffer, CatModeNil, 10);
    ASSERT_TRUE(joined && buffer && buffer->GetBase());
    joined = CatDataEx(joined.Get(), indexed(4, 30).Get(), buffer, CatModeNil, 10);
    ASSERT_TRUE(joined && buffer);
    auto positions = Query<IArrayNewOf<TIndex64>>(joined->GetBase()->GetArray());
    ASSERT_EQ(joined->GetBase()->GetArray()->GetLength(), 6);
    EXPECT_EQ(positions->GetItem(4).nIndex, 30);
    // Both levels stay slices of the buffer's levels.
    EXPECT_EQ(StorageOf(joined.Get()), StorageOf(buffer.Get()));
    EXPECT_EQ(StorageOf(joined->GetBase().Get()), StorageOf(buffer->GetBase().Get()));
    // The index level has room for 11 entries, one more than the length of 10 asked for.
    EXPECT_EQ(buffer->GetBase()->GetArray()->GetLength(), 11);
}

// The innermost elements of data in order, each as its values.
void Innermost(IJXData *data, std::vector<std::vector<double>> &parts)
{
    // Depth-first and in order. Results are added behind what parts already holds, so callers pass
    // in an empty vector.
    if (!IsNestedData(data)) {
        parts.push_back(ValuesOf(data));
        return;
    }
    auto array = data->GetArray();
    for (std::int64_t i = 0; i < array->GetLength(); ++i) {
        Innermost(NestedElementAt(array.Get(), i).Get(), parts);
    }
}

// Shows how the values are split into elements but not how deep these lie, so depth is checked
// separately with NestingDepth.
std::vector<std::size_t> InnermostLengths(IJXData *data)
{
    std::vector<std::vector<double>> parts;
    Innermost(data, parts);
    std::vector<std::size_t> lengths;
    for (const auto &part : parts) {
        lengths.push_back(part.size());
    }
    return lengths;
}

TEST(AlignNestedDataTest, JoinsBlocksUntilAnElementIsFull)
{
    TComPtr<IJXData> buffer;
    TComPtr<IJXData> all;
    // Three blocks of 30 stay below the limit of 100, so each pass extends one flat element in the
    // buffer and no nesting is needed yet.
    for (int k = 0; k < 3; ++k) {
        all = AlignNestedData(all.Get(), NumericRamp(30 * k, 30, DataFlagEnds).Get(), buffer, 0, 100, 10);
    }
    ASSERT_TRUE(all && buffer);
    EXPECT_FALSE(IsNestedData(all.Get()));
    EXPECT_EQ(all->GetArray()->GetLength(), 90);
    EXPECT_EQ(buffer->GetArray()->GetLength(), 100);
    EXPECT_EQ(StorageOf(all.Get()), StorageOf(buffer.Get()));

    // 90 + 30 = 120 passes the limit. The first element is filled up to 100 and the remaining 20
    // values open a second one, whose indices continue at 100.
    all = AlignNestedData(all.Get(), NumericRamp(90, 30, DataFlagEnds).Get(), buffer, 0, 100, 10);
    ASSERT_TRUE(IsNestedData(all.Get()));
    EXPECT_EQ(InnermostLengths(all.Get()), (std::vector<std::size_t>{100, 20}));
    auto first = GetNestedElement(all.Get(), {neoUnscaled});
    auto second = GetNestedElement(all.Get(), {neoLast, neoUnscaled});
    // The block's end now lies in the second element. An end flag left on the first would mark a
    // block boundary in the middle of the block.
    EXPECT_EQ(first->GetFlags() & DataFlagEnds, 0u);
    EXPECT_EQ(second->GetArray()->GetLow(), 100);
    EXPECT_EQ(ValuesOf(second.Get()).front(), 100);
    EXPECT_EQ(all->GetFlags(), DataFlagEnds);
}

TEST(AlignNestedDataTest, LongBlocksStayApartAndLevelsGrow)
{
    TComPtr<IJXData> buffer;
    TComPtr<IJXData> all;
    for (int k = 0; k < 3; ++k) {
        // 60 + 60 passes 100 as well, but unlike 90 + 30 above, these blocks are kept whole and
        // not cut at the limit.
        all = AlignNestedData(all.Get(), NumericRamp(60 * k, 60).Get(), buffer, 0, 100, 10);
    }
    EXPECT_EQ(InnermostLengths(all.Get()), (std::vector<std::size_t>{60, 60, 60}));
    // The first two full elements were gathered into a level of their own.
    EXPECT_EQ(all->GetArray()->GetLength(), 2);
    EXPECT_EQ(NestingDepth(all.Get()), 2);
}

TEST(AlignNestedDataTest, ManyBlocksKeepEveryValueWithinTheLimits)
{
    constexpr std::int32_t maxLength = 10;
    constexpr std::int32_t maxCount = 3;
    TComPtr<IJXData> buffer;
    TComPtr<IJXData> all;
    TComPtr<IJXData> halfway;
    std::vector<std::vector<double>> halfwayParts;
    for (int k = 0; k < 40; ++k) {
        all = AlignNestedData(all.Get(), NumericRamp(3 * k, 3).Get(), buffer, 0, maxLength, maxCount);
        ASSERT_TRUE(all);
        // Takes a copy of the values after 20 of 40 blocks. Later calls go on with the same
        // buffer, so this shows whether they overwrite what an earlier result still refers to.
        if (k == 19) {
            halfway = all;
            Innermost(halfway.Get(), halfwayParts);
        }
    }
    std::vector<std::vector<double>> parts;
    Innermost(all.Get(), parts);
    std::vector<double> values;
    for (const auto &part : parts) {
        EXPECT_LE(part.size(), static_cast<std::size_t>(maxLength));
        // Joining the parts in order and comparing with 0..119 proves that no value was lost,
        // doubled or moved.
        values.insert(values.end(), part.begin(), part.end());
    }
    std::vector<double> expected(120);
    std::iota(expected.begin(), expected.end(), 0.0);
    EXPECT_EQ(values, expected);

    // Every level below the top holds at most maxCount elements.
    std::function<void(IJXData *, bool)> checkLevels = [&](IJXData *data, bool top) {
        if (!IsNestedData(data)) {
            return;
        }
        auto array = data->GetArray();
        // The top level is exempt from the limit; the flag is true for the outermost call only.
        if (!top) {
            EXPECT_LE(array->GetLength(), maxCount);
        }
        for (std::int64_t i = 0; i < array->GetLength(); ++i) {
            checkLevels(NestedElementAt(array.Get(), i).Get(), false);
        }
    };
    checkLevels(all.Get(), true);
    // 120 values in parts of at most 10 make at least 12 parts, more than the 3 that one level may
    // hold, so there must be further levels.
    EXPECT_GE(NestingDepth(all.Get()), 2);

    // Appending behind earlier results never changes what they hold.
    std::vector<std::vector<double>> again;
    Innermost(halfway.Get(), again);
    EXPECT_EQ(again, halfwayParts);
}

TEST(AlignNestedDataTest, FinishMarksACompleteBlock)
{
    TComPtr<IJXData> buffer;
    // Joined directly: the join is a complete block.
    auto joined = AlignNestedData(NumericRamp(0, 30, DataFlagContinues).Get(),
                                  NumericRamp(30, 30, DataFlagContinues).Get(),
                                  buffer,
                                  AlignFinish,
                                  100,
                                  10);
    // A finished block loses DataFlagContinues and carries only the end flag, since nothing is to
    // follow it.
    EXPECT_EQ(joined->GetFlags(), DataFlagEnds);

    // Kept as elements: the result is complete, the last element ends the block.
    buffer = nullptr;
    auto apart = AlignNestedData(NumericRamp(0, 60, DataFlagContinues).Get(),
                                 NumericRamp(60, 60, DataFlagContinues).Get(),
                                 buffer,
                                 AlignFinish,
                                 100,
                                 10);
    ASSERT_TRUE(IsNestedData(apart.Get()));
    EXPECT_EQ(apart->GetFlags(), DataFlagEnds);
    // The finish also clears DataFlagContinues from the first element; the end itself is recorded
    // on the last element and on the whole.
    EXPECT_EQ(GetNestedElement(apart.Get(), {neoUnscaled})->GetFlags(), 0u);
    EXPECT_EQ(GetNestedElement(apart.Get(), {neoLast, neoUnscaled})->GetFlags() & DataFlagEnds,
              DataFlagEnds);

    // Nested data that does not start a block is rebuilt element by element.
    buffer = nullptr;
    // Two pieces of 30 that both say they continue. Finishing merges them into one flat element of
    // 60, as they fit within the limit of 100.
    auto pieces = Nested({NumericRamp(0, 30, DataFlagContinues), NumericRamp(30, 30, DataFlagContinues)});
    auto rebuilt = AlignNestedData(nullptr, pieces.Get(), buffer, AlignFinish, 100, 10);
    ASSERT_TRUE(rebuilt);
    EXPECT_FALSE(IsNestedData(rebuilt.Get()));
    EXPECT_EQ(rebuilt->GetArray()->GetLength(), 60);
    EXPECT_EQ(rebuilt->GetFlags(), DataFlagEnds);
    ASSERT_TRUE(buffer);
    // Without AlignFinish the same nested data stays as it is.
    buffer = nullptr;
    EXPECT_EQ(AlignNestedData(nullptr, pieces.Get(), buffer, 0, 100, 10), TComPtr<IJXData>(pieces));
}

TEST(AlignNestedDataTest, LimitsAndMissingInput)
{
    // Starts out non-null on purpose, so that the check below can see the buffer being released.
    TComPtr<IJXData> buffer = NumericRamp(0, 1);
    auto block = NumericRamp(0, 5);
    // A count limit of 1 leaves no room to put two elements side by side, so the call gives null
    // even for a block that would fit.
    EXPECT_FALSE(AlignNestedData(nullptr, block.Get(), buffer, 0, 100, 1));
    // The first block becomes the accumulation as it is, the same object without a copy. The old
    // buffer has nothing to do with it and is cleared.
    EXPECT_EQ(AlignNestedData(nullptr, block.Get(), buffer, 0, 100, 10), TComPtr<IJXData>(block));
    EXPECT_FALSE(buffer);
    EXPECT_EQ(AlignNestedData(block.Get(), nullptr, buffer, 0, 100, 10), TComPtr<IJXData>(block));
    // A nested block adds its elements one by one.
    auto all = AlignNestedData(
        NumericRamp(0, 5).Get(), Nested({NumericRamp(5, 5), NumericRamp(10, 5)}).Get(), buffer, 0, 100, 10);
    // 5 + 5 + 5 = 15 values end up in a single element, so the nesting of the incoming block is
    // not carried over.
    EXPECT_EQ(InnermostLengths(all.Get()), (std::vector<std::size_t>{15}));
}

TEST(AlignNestedDataTest, BlockOfTheUnboundedAxis)
{
    TComPtr<IJXData> buffer;
    // Has no elements but does have a position: its low index of -3 is where the appended axis
    // would have to be cut.
    auto empty = NumericRamp(-3, 0, DataFlagEnds);
    empty->SetBase(DefaultLinearBase());
    auto accumulated = Nested({empty});
    // The scaled axis is itself the block to append here, not the base of one.
    TComPtr<IJXData> axis = NewData<TJXDataScaler>(Axis(0, 1, u"s"), 2, 0, u"m");
    // The part of the axis beyond the join is measured by its ends, not by a count that
    // overflows; the cut before the axis's first index is refused by SubData.
    EXPECT_THROW(AlignNestedData(accumulated.Get(), axis.Get(), buffer, 0, 10, 4),
                 EJXDIndexOutOfBounds);
}

TEST(AlignNestedDataTest, AccumulationThatFinishesToNothingGivesNil)
{
    // Finishing rebuilds this element by element: its empty first element leaves nothing to
    // add the second to, so there is no accumulated data to add the block after.
    auto accumulated = Nested({Nested({}), NumericRamp(0, 5)});
    TComPtr<IJXData> buffer;
    // A null accumulation simply starts with the block, but one that turns into nothing while
    // being finished gives null, and the new block is not returned in its place.
    EXPECT_FALSE(
        AlignNestedData(accumulated.Get(), NumericRamp(5, 5).Get(), buffer, AlignFinish, 100, 10));
}

} // namespace
} // namespace kelvara
