/*
 * Tests cutting, joining and picking parts of data together with the base below them. SubData
 * slices by index and handles the base according to a mode: kept, cut along, or covered by a
 * section. AppendData and AppendDataSameBase put such parts back together, and the DetectExtremes
 * and DataAtIndexData tests select elements by position. Sample values equal their indices by
 * default, so a value read from a result shows where it came from. Impossible cuts and joins
 * throw, while selections that do not match return null.
 */
#include "NestedDataTestSupport.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/objects/DetectExtremes.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataIndexRoutines.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/JXDataRoutines.h"
#include "data/objects/JXSubData.h"
#include "data/objects/TJXDataLinear.h"
#include "data/objects/TJXDataRanged.h"
#include "data/objects/TJXDataScaler.h"

#include <gtest/gtest.h>
#include <limits>

namespace kelvara {
namespace {

using data_test::Make;
using data_test::Axis;
using data_test::Over;
using data_test::ValueAt;
using data_test::MessageOf;

// Fills each element with its own index converted to T and uses the unit V. The default flags 4
// mark the data as ending, which the cutting and joining tests rely on when they look at the flags
// of parts.
template <class T = float>
TComPtr<TJXDataNumeric>
Samples(TComPtr<IJXData> base, std::int32_t count, std::int64_t low = 0, std::uint32_t flags = 4)
{
    std::vector<T> values(count);
    for (std::int32_t i = 0; i < count; ++i) {
        values[i] = static_cast<T>(low + i);
    }
    auto data = NewData<TJXDataNumeric>();
    data->SetArray(Make<T>(values, low));
    data->SetBase(std::move(base));
    data->SetFlags(flags);
    data->SetUnit(u"V");
    return data;
}

// Returns the index range of the array, not the range stored in a section. An empty array shows a
// high index one below its low one, for example 20 to 19.
TIndexRange RangeOf(IJXData *data)
{
    TComPtr<IArrayNew> array = data->GetArray();
    return {array->GetLow(), array->GetHigh()};
}

// Reads raw elements into a TIndex32, so the array must hold 32-bit indices.
std::vector<std::int32_t> IndicesOf(IJXData *data)
{
    std::vector<std::int32_t> result;
    TComPtr<IArrayNew> array = data->GetArray();
    for (std::int64_t i = array->GetLow(); i <= array->GetHigh(); ++i) {
        TIndex32 item{};
        array->GetItemRaw(i, &item);
        result.push_back(item.nIndex);
    }
    return result;
}

TEST(SubDataTest, PartsKeepIndicesKindAndStreamFlags)
{
    auto data = Samples(Axis(), 10);
    data->SetFlags(DataFlagEnds);
    EXPECT_EQ(SubData(data.Get(), 0, 10, sbmKeep), TComPtr<IJXData>(data));
    TComPtr<IJXData> middle = SubData(data.Get(), 3, 4, sbmKeep);
    EXPECT_EQ(RangeOf(middle.Get()), MakeIndexRange(3, 6));
    // A middle part neither starts nor ends with its source: the continue flag is set and the end
    // flag is gone. A part from the start that stops early has neither flag.
    EXPECT_EQ(middle->GetFlags(), DataFlagContinues);
    EXPECT_EQ(ValueAt(middle.Get(), 6), 6);
    EXPECT_EQ(GetDataUnit(middle.Get()), u"V");
    EXPECT_EQ(middle->GetBase(), data->GetBase());
    EXPECT_EQ(SubData(data.Get(), 0, 4, sbmKeep)->GetFlags(), 0u);
    EXPECT_EQ(SubData(data.Get(), 6, 4, sbmKeep)->GetFlags(), DataFlagContinues | DataFlagEnds);
    // Index 10 is one past the last sample and is still a valid start when the count is 0.
    TComPtr<IJXData> empty = SubData(data.Get(), 10, 0);
    EXPECT_EQ(empty->GetArray()->GetLength(), 0);
    EXPECT_EQ(SubData(nullptr, 0, 1), nullptr);

    // Cut with its base: the axis part covers the same indices.
    TComPtr<IJXData> withBase = SubDataFromTo(data.Get(), 2, 5);
    EXPECT_EQ(RangeOf(withBase->GetBase().Get()), MakeIndexRange(2, 5));
    EXPECT_EQ(Query<IJXDataLinear>(withBase->GetBase())->GetDelta(), 0.001);

    // A scaled view stays scaled: its gain and offset come back over the sliced raw array.
    auto view = NewData<TJXDataScaler>(data, 2.0, 1.0, u"mV");
    TComPtr<IJXData> scaledPart = SubData(view.Get(), 4, 2, sbmKeep);
    // The sliced raw value 5 is read as 5 * 2 + 1 = 11.
    EXPECT_EQ(ValueAt(scaledPart.Get(), 5), 11);
    EXPECT_EQ(GetDataUnit(scaledPart.Get()), u"mV");
}

TEST(SubDataTest, OutOfBoundsAndNegativeCounts)
{
    auto data = Samples(Axis(), 10);
    // The message names the index that is out of range. For a start of 8 and a count of 3 that is
    // the last one, 8 + 3 - 1 = 10.
    EXPECT_EQ(MessageOf([&] { SubData(data.Get(), -1, 3); }), "Index (-1) out of bounds ([0..9]).");
    EXPECT_EQ(MessageOf([&] { SubData(data.Get(), 8, 3); }), "Index (10) out of bounds ([0..9]).");
    // Start 11 is refused even for an empty part, since the last start allowed is one past the
    // end, 10.
    EXPECT_THROW(SubData(data.Get(), 11, 0), EJXDIndexOutOfBounds);
    EXPECT_EQ(MessageOf([&] { SubData(data.Get(), 5, -1); }), "Negative length is not allowed.");
    // From 5 to 2 is a count of 2 - 5 + 1 = -2.
    EXPECT_THROW(SubDataFromTo(data.Get(), 5, 2), EJXDNegativeLength);

    TComPtr<IJXData> axis = Axis();
    TComPtr<IJXData> section = Over(axis, Make<TSection32>({{100, 199}}));
    // For a single section the bounds are the indices it covers, 100 to 199, not the position 0 of
    // its one array element.
    EXPECT_EQ(MessageOf([&] { SubData(section.Get(), 90, 10); }),
              "Index (90) out of bounds ([100..199]).");
    EXPECT_EQ(MessageOf([&] { SubData(section.Get(), 195, 10); }),
              "Index (204) out of bounds ([100..199]).");
    TComPtr<IJXData> part = SubData(section.Get(), 150, 10);
    // Cutting a section over an axis gives a slice of the axis itself, not a smaller section.
    EXPECT_TRUE(Supports<IJXDataLinear>(part.Get()));
    EXPECT_EQ(RangeOf(part.Get()), MakeIndexRange(150, 159));
}

TEST(SubDataTest, ExtremeIndicesAndSectionsWithoutBase)
{
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    auto data = Samples(Axis(), 10);
    // Parts reaching beyond the 64-bit indices are out of bounds, not wrapped around.
    EXPECT_EQ(MessageOf([&] { SubData(data.Get(), 5, max); }),
              "Index (9223372036854775807) out of bounds ([0..9]).");
    // The bound is checked as it was given. Computing a count first, 5 - min + 1, would overflow.
    EXPECT_EQ(MessageOf([&] { SubDataFromTo(data.Get(), min, 5); }),
              "Index (-9223372036854775808) out of bounds ([0..9]).");
    EXPECT_THROW(SubDataFromTo(data.Get(), 5, min), EJXDNegativeLength);
    // A plain section without base marks no data.
    TComPtr<IJXData> loose = Over(nullptr, Make<TSection32>({{0, 9}}));
    EXPECT_THROW(SubData(loose.Get(), 2, 3), EJXDInvalidData);
}

// One row of the base-cut table: the elements to take, how far the base may extend around them,
// and the base range and flags expected afterwards.
struct SectionCutCase
{
    std::uint32_t flags;
    std::int64_t nFirst;
    std::int64_t nCount;
    std::uint32_t nExtendBefore;
    std::uint32_t nExtendAfter;
    TIndexRange expectedBase;
    std::uint32_t expectedFlags;
};

TEST(SubDataTest, BaseCutOfSectionAndIndexData)
{
    // With flag bit 1, elements 1 and 2 (20 to 49) extend to their neighbours, from 9 + 1 = 10 to
    // 60 - 1 = 59. A limit of 5 gives 15 to 54. Without bit 1 there is no extension and the base
    // is 20 to 49. The first element starts at the base's start 0, and the last one, which has no
    // neighbour after it, reaches the base's end 99 unless the extension is 0.
    const SectionCutCase cases[] = {
        {5, 1, 2, ExtendToNeighbour, ExtendToNeighbour, {10, 59}, 3},
        {5, 1, 2, 5, 5, {15, 54}, 3},
        {4, 1, 2, ExtendToNeighbour, ExtendToNeighbour, {20, 49}, 2},
        {5, 0, 1, ExtendToNeighbour, ExtendToNeighbour, {0, 19}, 1},
        {5, 3, 1, ExtendToNeighbour, ExtendToNeighbour, {50, 99}, 7},
        {5, 3, 1, 0, 0, {60, 69}, 7},
    };
    auto base = Samples(Axis(), 100);
    for (const SectionCutCase &c : cases) {
        SCOPED_TRACE(c.nFirst * 100 + c.nExtendBefore);
        TComPtr<IJXData> sections =
            Over(base, Make<TSection32>({{0, 9}, {20, 29}, {40, 49}, {60, 69}}), c.flags);
        TComPtr<IJXData> part =
            SubData(sections.Get(), c.nFirst, c.nCount, sbmCut, c.nExtendBefore, c.nExtendAfter);
        EXPECT_EQ(RangeOf(part->GetBase().Get()), c.expectedBase);
        EXPECT_EQ(part->GetFlags(), c.expectedFlags);
    }
    // The whole of the data with the whole base is the data itself (an axis below would be
    // cut to a slice).
    TComPtr<IJXData> rootBase = Samples(nullptr, 100);
    TComPtr<IJXData> whole = Over(rootBase, Make<TSection32>({{0, 9}, {20, 29}}), 5);
    EXPECT_EQ(SubData(whole.Get(), 0, 2), whole);
    TComPtr<IJXData> sections = Over(base, Make<TSection32>({{0, 9}, {20, 29}}), 5);

    // As a section of the base instead of a cut.
    TComPtr<IJXData> viaSection = SubData(sections.Get(), 1, 1, sbmSection);
    TIndexRange range;
    EXPECT_TRUE(GetSectionOfData(viaSection->GetBase().Get(), range));
    // Element 1 is the last section, so its range goes from 9 + 1 = 10 to the end of the base at
    // 99. The base below stays whole, unlike with sbmCut.
    EXPECT_EQ(range, MakeIndexRange(10, 99));
    EXPECT_EQ(viaSection->GetBase()->GetBase(), TComPtr<IJXData>(base));

    // With bit 1 set, an index element lasts until the next one. Elements 0 and 1 therefore need
    // the base up to 30 - 1 = 29, and the last element needs it up to 99.
    TComPtr<IJXData> continuous = Over(base, Make<TIndex64>({{10}, {20}, {30}}), 5);
    EXPECT_EQ(RangeOf(SubData(continuous.Get(), 0, 2)->GetBase().Get()), MakeIndexRange(10, 29));
    EXPECT_EQ(RangeOf(SubData(continuous.Get(), 2, 1)->GetBase().Get()), MakeIndexRange(30, 99));
    // Without bit 1 the elements are single points, so the base ends exactly at the last point
    // taken, 20.
    TComPtr<IJXData> points = Over(base, Make<TIndex32>({{10}, {20}, {30}}), 4);
    EXPECT_EQ(RangeOf(SubData(points.Get(), 0, 2)->GetBase().Get()), MakeIndexRange(10, 20));
    // An empty part stands where its element would begin.
    EXPECT_EQ(RangeOf(SubData(points.Get(), 1, 0)->GetBase().Get()), MakeIndexRange(20, 19));
    // There is no element 3, so the empty range stands just behind the last point, 30 + 1 = 31.
    EXPECT_EQ(RangeOf(SubData(points.Get(), 3, 0)->GetBase().Get()), MakeIndexRange(31, 30));
}

TEST(SubDataTest, SubDataByBaseValue)
{
    auto data = Samples(Axis(), 3000);
    TComPtr<IJXData> part = SubDataByBaseValue(data.Get(), 1, 2);
    ASSERT_TRUE(part);
    // With a step of 0.001, the base values 1 and 2 lie at indices 1000 and 2000, and both ends
    // are included.
    EXPECT_EQ(RangeOf(part.Get()), MakeIndexRange(1000, 2000));
    // The data ends at 2.999. A range that reaches beyond either end gives null and is not
    // clipped, and so does a reversed range or data without a base.
    EXPECT_EQ(SubDataByBaseValue(data.Get(), 2.5, 3.5), nullptr);
    EXPECT_EQ(SubDataByBaseValue(data.Get(), -1, 0.5), nullptr);
    EXPECT_EQ(SubDataByBaseValue(data.Get(), 2, 1), nullptr);
    EXPECT_EQ(SubDataByBaseValue(Samples(nullptr, 5).Get(), 0, 1), nullptr);
    EXPECT_EQ(SubDataByBaseValue(nullptr, 0, 1), nullptr);
}

TEST(SubDataTest, AppendJoinsConsecutiveParts)
{
    auto whole = Samples(Axis(), 10);
    TComPtr<IJXData> a = SubData(whole.Get(), 0, 4);
    TComPtr<IJXData> b = SubData(whole.Get(), 4, 6);
    EXPECT_EQ(AppendData(nullptr, b.Get()), b);
    EXPECT_EQ(AppendData(a.Get(), nullptr), a);
    TComPtr<IJXData> joined = AppendData(a.Get(), b.Get());
    EXPECT_EQ(RangeOf(joined.Get()), MakeIndexRange(0, 9));
    EXPECT_EQ(RangeOf(joined->GetBase().Get()), MakeIndexRange(0, 9));
    // The joined data takes its start from the first part and its end from the second. The
    // continue flag of the second part disappears, because the data before it is now present.
    EXPECT_EQ(joined->GetFlags(), DataFlagEnds);
    EXPECT_EQ(ValueAt(joined.Get(), 7), 7);

    TComPtr<IJXData> later = SubData(whole.Get(), 2, 2);
    TComPtr<IJXData> joinedLater = AppendData(later.Get(), b.Get());
    EXPECT_EQ(joinedLater->GetFlags(), DataFlagContinues | DataFlagEnds);
    // The first part ends at index 3 and the next one starts at 5, so index 4 would be missing.
    EXPECT_EQ(MessageOf([&] { AppendData(a.Get(), SubData(whole.Get(), 5, 2).Get()); }),
              "Cannot append arrays that do not touch each other.");
    auto other = Samples(Axis(), 10);
    // The indices 3 and 4 touch and the values match, but the parts come from separately created
    // arrays, which is enough to refuse the join.
    EXPECT_THROW(AppendData(a.Get(), SubData(other.Get(), 4, 2).Get()),
                 EJXACannotAppendDifferentRoots);

    // Ranged data over a gain/offset view joins its raw arrays under one view.
    auto ranged = CreateRangedData(vtInt16, 0, 100, u"V", 0);
    ranged->SetArray(Make<std::int16_t>({1, 2, 3, 4}));
    TComPtr<IJXData> scaled = ScaleData(ranged.Get(), 2, 1, u"?");
    TComPtr<IJXData> joinedScaled = AppendData(SubData(scaled.Get(), 0, 2, sbmKeep).Get(),
                                               SubData(scaled.Get(), 2, 2, sbmKeep).Get());
    // Raw value 4 reads as 4 * 2 + 1 = 9, and the upper limit is scaled in the same way, 100 * 2 +
    // 1 = 201.
    EXPECT_EQ(ValueAt(joinedScaled.Get(), 3), 9);
    EXPECT_EQ(Query<IJXDataRanged>(joinedScaled)->GetMax(), 201);
}

// Unlike AppendData, this join accepts parts that overlap: 0 to 5 and 4 to 9 give 0 to 9, with the
// shared indices present once. A second part that lies inside the first adds nothing, so the first
// object itself is returned. A gap still throws.
TEST(SubDataTest, AppendDataSameBase)
{
    auto whole = Samples(Axis(), 10);
    TComPtr<IJXData> a = SubData(whole.Get(), 0, 6);
    TComPtr<IJXData> overlapping = SubData(whole.Get(), 4, 6);
    TComPtr<IJXData> joined = AppendDataSameBase(a.Get(), overlapping.Get());
    EXPECT_EQ(RangeOf(joined.Get()), MakeIndexRange(0, 9));
    EXPECT_EQ(ValueAt(joined.Get(), 9), 9);
    EXPECT_EQ(RangeOf(AppendDataSameBase(a.Get(), SubData(whole.Get(), 6, 2).Get()).Get()),
              MakeIndexRange(0, 7));
    EXPECT_EQ(AppendDataSameBase(a.Get(), SubData(whole.Get(), 2, 3).Get()), a);
    EXPECT_EQ(AppendDataSameBase(a.Get(), a.Get()), a);
    EXPECT_EQ(AppendDataSameBase(nullptr, a.Get()), a);

    auto different = Samples(Axis(), 10);
    different->SetArray(Make<float>({9, 9, 9, 9, 9, 9, 9, 9, 9, 9}));
    // Indices 2 to 4 lie within the first part, yet the different array is refused and not taken
    // as already contained.
    EXPECT_EQ(MessageOf([&] { AppendDataSameBase(a.Get(), SubData(different.Get(), 2, 3).Get()); }),
              "Cannot append arrays with different roots.");
    EXPECT_THROW(AppendDataSameBase(a.Get(), SubData(whole.Get(), 8, 2).Get()),
                 EJXDIndexOutOfBounds);
}

TEST(SubDataTest, DetectExtremes)
{
    auto signal = NewData<TJXDataNumeric>();
    signal->SetArray(Make<std::int16_t>({0, 5, 3, 8, 2}, 10));
    TComPtr<IJXData> axis = Axis();
    signal->SetBase(axis);
    TComPtr<IJXData> peaks = DetectExtremes(signal.Get(), false, 0);
    ASSERT_TRUE(peaks);
    // The maxima are 5 at index 11 and 8 at index 13. The results are indices of the signal, which
    // starts at 10, and lie on the signal's own axis.
    EXPECT_EQ(IndicesOf(peaks.Get()), (std::vector<std::int32_t>{11, 13}));
    EXPECT_EQ(peaks->GetBase(), axis);
    EXPECT_EQ(peaks->GetFlags(), 0u);
    // Passing true looks for minima. Only the 3 at index 12 counts, since the low values at the
    // two ends, 0 and 2, have a neighbour on just one side.
    EXPECT_EQ(IndicesOf(DetectExtremes(signal.Get(), true, 0).Get()),
              std::vector<std::int32_t>{12});
    // The hysteresis of a view counts in its own units: 2.5 there is 1.25 in the plain values.
    auto view = NewData<TJXDataScaler>(signal, 2.0, 100.0, u"mV");
    EXPECT_EQ(IndicesOf(DetectExtremes(view.Get(), false, 0).Get()),
              (std::vector<std::int32_t>{11, 13}));
    EXPECT_EQ(DetectExtremes(Samples<std::uint64_t>(axis, 5).Get(), false, 0), nullptr);
    EXPECT_EQ(DetectExtremes(Over(axis, Make<std::int16_t>({1, 2})).Get(), false, 0), nullptr);
    EXPECT_EQ(DetectExtremes(nullptr, false, 0), nullptr);

    TComPtr<IJXData> values = DataAtExtremes(signal.Get(), false, 0);
    ASSERT_TRUE(values);
    // The picked values are numbered from 0, not by the signal indices 11 and 13.
    EXPECT_EQ(ValueAt(values.Get(), 0), 5);
    EXPECT_EQ(ValueAt(values.Get(), 1), 8);
    // Starting at 2^33, the indices no longer fit 32 bits, so the extremes come back as 64-bit
    // indices. Picking values with them gives null, in line with DataAtIndexData, which refuses
    // TIndex64 below.
    auto far = Samples<std::int16_t>(axis, 5, std::int64_t{1} << 33);
    EXPECT_EQ(DetectExtremes(far.Get(), false, 0)->GetArray()->GetElementType(), vtIndex64);
    EXPECT_EQ(DataAtExtremes(far.Get(), false, 0), nullptr);
}

TEST(SubDataTest, DataAtIndexData)
{
    TComPtr<IJXData> axis = Axis();
    auto data = Samples(axis, 5, 10);
    TComPtr<IJXData> picks = Over(axis, Make<TIndex32>({{11}, {13}}, 7));
    // The values come from indices 11 and 13 of the data, but the result takes its numbering, 7 to
    // 8, from the index data, which also becomes its base.
    TComPtr<IJXData> picked = DataAtIndexData(data.Get(), picks.Get());
    ASSERT_TRUE(picked);
    EXPECT_EQ(RangeOf(picked.Get()), MakeIndexRange(7, 8));
    EXPECT_EQ(ValueAt(picked.Get(), 8), 13);
    EXPECT_EQ(picked->GetBase(), picks);
    // Data and picks must share the same base object, as another axis gives null. An index outside
    // the data, such as 99, and 64-bit indices give null as well.
    EXPECT_EQ(DataAtIndexData(data.Get(), Over(Axis(), Make<TIndex32>({{11}})).Get()), nullptr);
    EXPECT_EQ(DataAtIndexData(data.Get(), Over(axis, Make<TIndex32>({{99}})).Get()), nullptr);
    EXPECT_EQ(DataAtIndexData(data.Get(), Over(axis, Make<TIndex64>({{11}})).Get()), nullptr);

    TComPtr<IJXData> one =
        DataAtIndexData(data.Get(), Over(axis, Make<TSection32>({{11, 12}})).Get());
    // A single section gives a plain slice that keeps the data's indices 11 to 12. From two
    // sections on, the result is an array of data objects numbered like the sections.
    EXPECT_EQ(RangeOf(one.Get()), MakeIndexRange(11, 12));
    EXPECT_TRUE(Supports<IJXDataNumeric>(one.Get()));
    TComPtr<IJXData> sections = Over(axis, Make<TSection32>({{10, 11}, {13, 14}}, 3));
    TComPtr<IJXData> nested = DataAtIndexData(data.Get(), sections.Get());
    ASSERT_EQ(nested->GetArray()->GetElementType(), vtIJXData);
    EXPECT_EQ(RangeOf(nested.Get()), MakeIndexRange(3, 4));
    EXPECT_EQ(nested->GetBase(), sections);
    IJXData *slot = nullptr;
    nested->GetArray()->GetItemRaw(4, &slot);
    // GetItemRaw hands out the pointer with a reference that the caller must release. Attach takes
    // that reference over without adding another.
    TComPtr<IJXData> second = TComPtr<IJXData>::Attach(slot);
    EXPECT_EQ(RangeOf(second.Get()), MakeIndexRange(13, 14));
    // No sections is a valid request and gives an empty result, not null.
    TComPtr<IJXData> none = DataAtIndexData(data.Get(), Over(axis, Make<TSection32>({})).Get());
    EXPECT_EQ(none->GetArray()->GetLength(), 0);
}

TEST(SubDataTest, GatherChecksIndicesAndCountsReferences)
{
    TComPtr<IArrayNew> values = Make<double>({1, 2, 3}, 5);
    TComPtr<IArrayNew> gathered =
        GatherArrayElements(values.Get(), Make<TIndex32>({{7}, {5}}).Get());
    ASSERT_TRUE(gathered);
    double item = 0;
    gathered->GetItemRaw(1, &item);
    // The values start at index 5, so the picks 7 and 5 fetch 3 and 1, and element 1 of the result
    // is 1.
    EXPECT_EQ(item, 1);
    // The valid indices are 5 to 7. A single one outside them makes the whole call fail, so no
    // partly filled array comes back.
    EXPECT_EQ(GatherArrayElements(values.Get(), Make<TIndex32>({{5}, {8}}).Get()), nullptr);
    EXPECT_EQ(GatherArrayElements(values.Get(), Make<TIndex32>({{4}}).Get()), nullptr);
    EXPECT_EQ(GatherArrayElements(values.Get(), Make<TIndex64>({{5}}).Get()), nullptr);

    // Declared outside the block so that it outlives the source array and its slots. After the
    // block, the gathered array's own references have to keep the elements alive.
    TComPtr<IArrayNew> gatheredData;
    {
        auto slots = std::make_shared<TStorage<TComPtr<IJXData>>>();
        slots->push_back(Samples(nullptr, 2));
        slots->push_back(Samples(nullptr, 3));
        TComPtr<IArrayNew> datas = TArrayNew<TComPtr<IJXData>>::Create(slots, 0);
        gatheredData = GatherArrayElements(datas.Get(), Make<TIndex32>({{1}, {1}, {0}}).Get());
    }
    IJXData *slot = nullptr;
    gatheredData->GetItemRaw(1, &slot);
    TComPtr<IJXData> kept = TComPtr<IJXData>::Attach(slot);
    // Entry 1 was gathered from slot 1, the data with three samples.
    EXPECT_EQ(kept->GetArray()->GetLength(), 3);
}

// Creates ranged data with one element at the given index and cuts the base to that same index, so
// both cover 10 to 10. The step of the axis stays 0.001. A null base is accepted and leaves the
// result without one.
TEST(SubDataTest, CreateRangedDataOnBase)
{
    TComPtr<IJXData> axis = Axis();
    TComPtr<TJXDataRanged> data = CreateRangedDataOnBase(vtInt16, -1, 1, u"V", 10, axis.Get());
    EXPECT_EQ(RangeOf(data.Get()), MakeIndexRange(10, 10));
    EXPECT_EQ(data->GetFlags(), DataFlagEnds);
    EXPECT_EQ(data->GetMin(), -1);
    EXPECT_EQ(RangeOf(data->GetBase().Get()), MakeIndexRange(10, 10));
    EXPECT_EQ(Query<IJXDataLinear>(data->GetBase())->GetDelta(), 0.001);
    EXPECT_EQ(CreateRangedDataOnBase(vtFloat32, 0, 1, u"V", 3, nullptr)->GetBase(), nullptr);
}

} // namespace
} // namespace kelvara
