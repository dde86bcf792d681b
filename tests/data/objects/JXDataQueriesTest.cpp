/*
 * Checks the queries that look through a data object's layers and the functions that rebuild data
 * with another scaling, range or unit. Data here is an array with a unit, flags and time stamp,
 * optionally on a chain of bases, and its scaling can sit either in a scaler object around it or
 * in a gain/offset array inside it. Both forms have to give the same answers and fold into one
 * view over the raw array. The rebuilding functions return the very object they were given when
 * nothing would change, so many checks compare object identity and not just values.
 */
#include "NestedDataTestSupport.h"
#include "data/arrays/ArrayNewGainOffset.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/JXDataRoutines.h"
#include "data/objects/TJXDataLinear.h"
#include "data/objects/TJXDataRanged.h"
#include "data/objects/TJXDataScaler.h"
#include "foundation/ValueRecords.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using data_test::Make;
using data_test::ValueAt;

// Numeric data flagged as the end of a block. The array may be null, which several tests use for
// data that has a unit but no elements.
TComPtr<TJXDataNumeric> EndedNumeric(TComPtr<IArrayNew> array, const char16_t *unit = u"V")
{
    auto data = NewData<TJXDataNumeric>();
    data->SetArray(std::move(array));
    data->SetUnit(unit);
    data->SetFlags(DataFlagEnds);
    return data;
}

TComPtr<TJXDataLinear> LinearAxis(double start, double delta, const char16_t *unit = u"s")
{
    auto axis = NewData<TJXDataLinear>(/*continuous=*/true);
    axis->SetStart(start);
    axis->SetDelta(delta);
    axis->SetUnit(unit);
    return axis;
}

// Empty when the array is not a gain/offset view, so the tests assert the result before relying on
// it.
TComPtr<IArrayNewGainOffset> GainOffsetOf(IJXData *data)
{
    return Query<IArrayNewGainOffset>(data->GetArray());
}

TEST(DataQueriesTest, ChainQueriesWalkTheBases)
{
    auto axis = LinearAxis(0, 0.5);
    axis->SetTimeStamp(77);
    auto middle = EndedNumeric(Make<float>({1, 2}), u"A");
    middle->SetBase(axis);
    // The top level carries no unit, array or time stamp of its own, so whatever is found through
    // it must come from the bases below.
    auto top = NewData<TJXCustomData>();
    top->SetBase(middle);

    EXPECT_EQ(GetTimeStampRecursive(top.Get()), 77);
    // The search starts at the base, never at the data itself: the middle level has unit A but
    // answers with the axis's s, and the axis, having no base, answers with the unknown unit "?".
    EXPECT_EQ(GetBaseUnit(top.Get()), u"A");
    EXPECT_EQ(GetBaseUnit(middle.Get()), u"s");
    EXPECT_EQ(GetBaseUnit(axis.Get()), u"?");
    EXPECT_EQ(GetLinearBase(top.Get())->GetDelta(), 0.5);
    // The axis has no base, so the default linear base stands in for one; its own delta of 0.5 is
    // not used.
    EXPECT_TRUE(IsDefaultLinearBase(GetLinearBase(axis.Get()).Get()));

    TComPtr<IJXDataNumeric> numeric;
    EXPECT_TRUE(SupportsInBaseChain<IJXDataNumeric>(top.Get(), numeric));
    EXPECT_EQ(numeric->GetUnit(), u"A");
    // A failed lookup clears the output pointer, which still held the middle level from the call
    // above.
    EXPECT_FALSE(SupportsInBase<IJXDataNumeric>(axis.Get(), numeric));
    EXPECT_EQ(numeric, nullptr);

    EXPECT_EQ(GetRootBase(top.Get(), false), TComPtr<IJXData>(axis));
    // A root has no base to report and gives null, not itself.
    EXPECT_EQ(GetRootBase(axis.Get(), false), nullptr);
    auto plainRoot = EndedNumeric(Make<float>({1}));
    auto overScaled = NewData<TJXCustomData>();
    // The second argument of GetRootBase decides whether a scaler at the root is looked through:
    // true gives the data inside it, false the scaler.
    overScaled->SetBase(NewData<TJXDataScaler>(plainRoot, 2.0, 0.0, u"mV"));
    EXPECT_EQ(GetRootBase(overScaled.Get(), true), TComPtr<IJXData>(plainRoot));
    EXPECT_TRUE(Supports<IJXDataScaled>(GetRootBase(overScaled.Get(), false).Get()));
}

TEST(DataQueriesTest, ElementTypeTestsAndArrayChecks)
{
    auto index = NewData<TJXCustomData>();
    index->SetArray(Make<TIndex32>({{1}}));
    auto section = NewData<TJXCustomData>();
    section->SetArray(Make<TSection64>({{1, 2}}));
    bool bIs32 = false;
    TJXVarType type = vtUndefined;
    EXPECT_TRUE(IsIndexData(index.Get()));
    // bIs32 is an output. It is set to true here and must be overwritten with false for the 64-bit
    // section below.
    EXPECT_TRUE(IsIntegerIndexData(index.Get(), bIs32));
    EXPECT_TRUE(bIs32);
    EXPECT_FALSE(IsIntegerIndexData(section.Get(), bIs32));
    EXPECT_TRUE(IsIntegerSectionData(section.Get(), bIs32));
    EXPECT_FALSE(bIs32);
    EXPECT_TRUE(IsSectionData(section.Get(), type));
    EXPECT_EQ(type, vtSection64);
    EXPECT_FALSE(IsIndexData(nullptr));

    TComPtr<IJXData> result;
    // The Try form reports a missing array by returning false, the other form by throwing.
    EXPECT_FALSE(TryGetDataWithArray(CreateEmptyData().Get(), result));
    EXPECT_THROW(GetDataWithArray(CreateEmptyData().Get(), result), EJXDInvalidData);
    EXPECT_TRUE(GetDataWithArray(index.Get(), result));
    EXPECT_EQ(result, TComPtr<IJXData>(index));
}

TEST(DataQueriesTest, RangeFromArrayIsTrueOnlyAwayFromZero)
{
    double min = -1;
    double max = -1;
    // The range is filled in even though the result is false: {0, 3, 7} gives 0..7, but a minimum
    // of 0 makes the call return false. Callers must not read false as "outputs untouched".
    EXPECT_FALSE(GetDataRange(EndedNumeric(Make<std::int16_t>({0, 3, 7})).Get(), min, max, true));
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 7);
    EXPECT_TRUE(GetDataRange(EndedNumeric(Make<std::int16_t>({2, 3, 7})).Get(), min, max, true));
    EXPECT_EQ(min, 2);
    min = max = -1;
    // With the last argument false the array is not searched for a range. Neither this call nor
    // the one on a null array may write to min, which is why it is first set to -1.
    EXPECT_FALSE(GetDataRange(EndedNumeric(Make<std::int16_t>({2})).Get(), min, max, false));
    EXPECT_FALSE(GetDataRange(EndedNumeric(nullptr).Get(), min, max, true));
    EXPECT_EQ(min, -1);
    // Ranged data answers from its stored limits, so it needs no search and succeeds even with the
    // last argument false.
    auto ranged = CreateRangedData(vtInt16, -5, 5, u"V", 0);
    EXPECT_TRUE(GetDataRange(ranged.Get(), min, max, false));
    EXPECT_EQ(max, 5);
}

TEST(DataQueriesTest, ScaleDataFoldsIntoOneViewOverTheRawArray)
{
    TComPtr<IArrayNew> raw = Make<float>({1, 2, 3});
    auto data = EndedNumeric(raw, u"V");
    // Gain 1 and offset 0 change nothing, and "?" means keep the unit, so the same object comes
    // back instead of a new view.
    EXPECT_EQ(ScaleData(data.Get(), 1, 0, u"?"), TComPtr<IJXData>(data));
    EXPECT_EQ(ScaleData(data.Get(), 1, 0, u"V"), TComPtr<IJXData>(data));
    EXPECT_EQ(ScaleData(nullptr, 2, 0, u"V"), nullptr);

    TComPtr<IJXData> once = ScaleData(data.Get(), 2, 1, u"mV");
    EXPECT_EQ(GetDataUnit(once.Get()), u"mV");
    ASSERT_TRUE(GainOffsetOf(once.Get()));
    EXPECT_EQ(GainOffsetOf(once.Get())->GetGain(), 2);
    EXPECT_EQ(GainOffsetOf(once.Get())->GetOffset(), 1);

    // Scaling twice multiplies out to 3 * (2x + 1) + 0 = 6x + 3. The view must sit directly on the
    // raw array, since stacked views would cost one more conversion per level. The raw value 3
    // becomes 21.
    TComPtr<IJXData> twice = ScaleData(once.Get(), 3, 0, u"?");
    TComPtr<IArrayNewGainOffset> view = GainOffsetOf(twice.Get());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->GetGain(), 6);
    EXPECT_EQ(view->GetOffset(), 3);
    EXPECT_EQ(view->GetSource(), raw);
    EXPECT_EQ(GetDataUnit(twice.Get()), u"mV");
    EXPECT_EQ(ValueAt(twice.Get(), 2), 21);

    // A scaled view merges into the same one view.
    auto scaler = NewData<TJXDataScaler>(data, 2.0, 1.0, u"mV");
    // The scaler's 2x + 1 and the new gain 3 combine in the same way, so the raw value 1 becomes
    // 9, and the result is no longer a scaler object.
    TComPtr<IJXData> merged = ScaleData(scaler.Get(), 3, 0, u"kV");
    EXPECT_FALSE(Supports<IJXDataScaled>(merged.Get()));
    EXPECT_EQ(GainOffsetOf(merged.Get())->GetSource(), raw);
    EXPECT_EQ(GetDataUnit(merged.Get()), u"kV");
    EXPECT_EQ(ValueAt(merged.Get(), 0), 9);
}

TEST(DataQueriesTest, ScaleDataThatUndoesAViewGivesItsPlainData)
{
    auto plain = EndedNumeric(Make<float>({1, 2}), u"V");
    auto view = NewData<TJXDataScaler>(plain, 2.0, 1.0, u"V");
    // 0.5 * (2x + 1) - 0.5 = x, so the combined scaling is the identity. As the units agree too,
    // the plain object itself is returned.
    EXPECT_EQ(ScaleData(view.Get(), 0.5, -0.5, u"?"), TComPtr<IJXData>(plain));
    EXPECT_EQ(ScaleData(view.Get(), 0.5, -0.5, u"V"), TComPtr<IJXData>(plain));
    // Another unit on the view: "?" does not reach the plain data, the rebuilt values do.
    auto inMilli = NewData<TJXDataScaler>(plain, 2.0, 1.0, u"mV");
    TComPtr<IJXData> rebuilt = ScaleData(inMilli.Get(), 0.5, -0.5, u"?");
    EXPECT_NE(rebuilt, TComPtr<IJXData>(plain));
    EXPECT_EQ(ValueAt(rebuilt.Get(), 1), 2);
}

TEST(DataQueriesTest, UnscaledDataUndoesGainOffsetArrays)
{
    TComPtr<IArrayNew> raw = Make<std::int16_t>({10, 20});
    // The view shows the raw values 10 and 20 as 21 and 41. Unscaling has to recover the raw array
    // and keep gain, offset and unit apart.
    auto data = EndedNumeric(CreateArrayGainOffset(raw.Get(), 2, 1, true), u"mV");
    TComPtr<IJXDataScaled> scaled;
    TComPtr<IJXData> plain = GetUnscaledData(data.Get(), scaled);
    EXPECT_EQ(plain->GetArray(), raw);
    // The unit mV belongs to the scaled values and moves into the scaling object; the raw values
    // are left with an unknown unit.
    EXPECT_EQ(GetDataUnit(plain.Get()), u"?");
    ASSERT_TRUE(scaled);
    EXPECT_FALSE(Supports<IJXDataRanged>(scaled.Get()));
    EXPECT_EQ(scaled->GetGain(), 2);
    EXPECT_EQ(scaled->GetOffset(), 1);
    EXPECT_EQ(scaled->GetUnit(), u"mV");
    // Applying the recovered scaling again restores what was taken off: 2 * 20 + 1 = 41, in mV.
    TComPtr<IJXData> again = ApplyScaling(plain.Get(), scaled.Get());
    EXPECT_EQ(ValueAt(again.Get(), 1), 41);
    EXPECT_EQ(GetDataUnit(again.Get()), u"mV");

    auto ranged = CreateRangedData(vtInt16, 1, 11, u"V", 0);
    ranged->SetArray(CreateArrayGainOffset(raw.Get(), 2, 1, true));
    plain = GetUnscaledData(ranged.Get(), scaled);
    EXPECT_EQ(plain->GetArray(), raw);
    // The range is converted back along with the values: the upper limit 11 becomes (11 - 1) / 2 =
    // 5.
    EXPECT_EQ(Query<IJXDataRanged>(plain)->GetMax(), 5);
    EXPECT_TRUE(Supports<IJXDataRanged>(scaled.Get()));

    // Plain data and nil pass unchanged.
    auto bare = EndedNumeric(raw);
    EXPECT_EQ(GetUnscaledData(bare.Get(), scaled), TComPtr<IJXData>(bare));
    // The scaling from the previous call must be cleared, or a caller would apply it to data that
    // was never scaled.
    EXPECT_EQ(scaled, nullptr);
    TComPtr<IJXData> out;
    EXPECT_FALSE(TryGetUnscaledData(nullptr, out, scaled));
    EXPECT_THROW(GetUnscaledDataWithArray(EndedNumeric(nullptr).Get(), out, scaled), EJXDInvalidData);
}

TEST(DataQueriesTest, DataWithRangeKeepsTheScaling)
{
    auto plain = EndedNumeric(Make<float>({0, 5}), u"V");
    auto view = NewData<TJXDataScaler>(plain, 2.0, 1.0, u"V");
    // The requested limits are in scaled units. Under 2x + 1 the range 1..11 corresponds to 0..5
    // on the plain data, which is what unscaling shows below.
    TComPtr<IJXData> result = DataWithRange(view.Get(), 1, 11);
    ASSERT_TRUE(Supports<IJXDataRanged>(result.Get()));
    EXPECT_EQ(Query<IJXDataRanged>(result)->GetMin(), 1);
    EXPECT_EQ(Query<IJXDataRanged>(result)->GetMax(), 11);
    TComPtr<IJXData> unscaled = GetUnscaledData(result.Get());
    EXPECT_EQ(Query<IJXDataRanged>(unscaled)->GetMin(), 0);
    EXPECT_EQ(Query<IJXDataRanged>(unscaled)->GetMax(), 5);
    // Asking for the range the data already has returns the same object.
    EXPECT_EQ(DataWithRange(result.Get(), 1, 11), result);
    EXPECT_EQ(DataWithBounds(nullptr, TBounds{0, 1}), nullptr);

    // Ranged data over a gain/offset array takes the new range in its own units.
    auto overView = CreateRangedData(vtInt16, 1, 11, u"V", 0);
    overView->SetArray(CreateArrayGainOffset(Make<std::int16_t>({0, 5}).Get(), 2, 1, true));
    TComPtr<IJXData> widened = DataWithRange(overView.Get(), -1, 21);
    EXPECT_EQ(Query<IJXDataRanged>(widened)->GetMin(), -1);
    EXPECT_EQ(Query<IJXDataRanged>(widened)->GetMax(), 21);
    // Only the limits change. The raw value 5 still reads as 2 * 5 + 1 = 11.
    EXPECT_EQ(ValueAt(widened.Get(), 1), 11);
}

TEST(DataQueriesTest, UnitsAreRebuiltOnlyWhenTheyChange)
{
    auto data = EndedNumeric(Make<float>({1}), u"V");
    EXPECT_EQ(DataWithUnit(data.Get(), u"V"), TComPtr<IJXData>(data));
    EXPECT_EQ(DataWithUnit(nullptr, u"V"), nullptr);
    TComPtr<IJXData> inAmps = DataWithUnit(data.Get(), u"A");
    EXPECT_EQ(GetDataUnit(inAmps.Get()), u"A");
    // Changing the unit reuses the array; the elements are neither copied nor converted from V to
    // A.
    EXPECT_EQ(inAmps->GetArray(), data->GetArray());
    auto view = NewData<TJXDataScaler>(data, 2.0, 0.0, u"mV");
    EXPECT_EQ(GetDataUnit(DataWithUnit(view.Get(), u"kV").Get()), u"kV");
    WideString unit;
    // On failure the output is set to the unknown unit and not left as it was.
    EXPECT_FALSE(TryGetDataUnit(CreateEmptyData().Get(), unit));
    EXPECT_EQ(unit, u"?");
    EXPECT_TRUE(SameDataUnit(data.Get(), EndedNumeric(nullptr, u"V").Get()));
}

TEST(DataQueriesTest, ResolutionByElementTypeAndRange)
{
    struct Case
    {
        TComPtr<IJXData> data;
        double bits;
    };
    // Integers count the bits of their type, or of their range if they have one: -512..511 spans
    // 1024 values, hence 10 bits, and the inverted range 5..1 gives 0. Floating-point types count
    // their significand, 24 or 53 bits. A gain/offset view counts its source, here 8 bits, as
    // scaling adds no resolution.
    const Case cases[] = {
        {EndedNumeric(Make<std::int16_t>({0})), 16},
        {CreateRangedData(vtInt16, -512, 511, u"V", 0), 10},
        {CreateRangedData(vtInt16, 5, 1, u"V", 0), 0},
        {EndedNumeric(Make<float>({0})), 24},
        {EndedNumeric(Make<double>({0})), 53},
        {EndedNumeric(Make<std::uint64_t>({0})), 64},
        {EndedNumeric(CreateArrayGainOffset(Make<std::uint8_t>({0}).Get(), 2, 0, true)), 8},
        {EndedNumeric(nullptr), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bits);
        EXPECT_EQ(GetDataResolution(c.data.Get()), c.bits);
    }
}

TEST(DataQueriesTest, SameDataIgnoresFlagsIdenticalDataDoesNot)
{
    auto a = EndedNumeric(Make<std::int16_t>({1, 2, 3}));
    auto b = EndedNumeric(Make<std::int16_t>({1, 2, 3}));
    b->SetFlags(DataFlagContinues);
    EXPECT_TRUE(SameData(a.Get(), b.Get()));
    EXPECT_FALSE(IdenticalData(a.Get(), b.Get()));
    b->SetFlags(a->GetFlags());
    EXPECT_TRUE(IdenticalData(a.Get(), b.Get()));

    // This array covers indices 1..3 with 2, 3, 4. On the shared indices 1 and 2 it agrees with a,
    // which is enough for SameData, while IdenticalData also wants equal extents.
    auto overlap = EndedNumeric(Make<std::int16_t>({2, 3, 4}, 1));
    EXPECT_TRUE(SameData(a.Get(), overlap.Get()));
    EXPECT_FALSE(IdenticalData(a.Get(), overlap.Get()));
    // Time stamp and base each make data differ. The stamp is put back to 0 before the base is
    // set, so that each difference is tested alone.
    b->SetTimeStamp(1);
    EXPECT_FALSE(SameData(a.Get(), b.Get()));
    b->SetTimeStamp(0);
    b->SetBase(LinearAxis(0, 1));
    EXPECT_FALSE(SameData(a.Get(), b.Get()));

    // A missing base and the default linear base mean the same thing, so null compares equal to it
    // in either order, but not to other data.
    EXPECT_TRUE(SameData(nullptr, DefaultLinearBase().Get()));
    EXPECT_TRUE(IdenticalData(DefaultLinearBase().Get(), nullptr));
    EXPECT_FALSE(SameData(nullptr, a.Get()));
    EXPECT_TRUE(SameData(nullptr, nullptr));
}

TEST(DataQueriesTest, ScalingQueriesAndTolerance)
{
    auto plain = EndedNumeric(Make<float>({1}), u"V");
    auto view = NewData<TJXDataScaler>(plain, 2.0, 1.0, u"mV");
    TComPtr<IJXDataScaled> scaled;
    double gain = 0;
    double offset = 0;
    WideString unit;
    EXPECT_EQ(GetDataScalingAndUnit(view.Get(), scaled, gain, offset, unit),
              TComPtr<IJXData>(plain));
    EXPECT_EQ(gain, 2);
    EXPECT_EQ(unit, u"mV");
    // Without a scaler the outputs become the neutral scaling and the data's own unit, overwriting
    // the values of the first call.
    EXPECT_EQ(GetDataScalingAndUnit(plain.Get(), scaled, gain, offset, unit),
              TComPtr<IJXData>(plain));
    EXPECT_EQ(scaled, nullptr);
    EXPECT_EQ(gain, 1);
    EXPECT_EQ(unit, u"V");

    TComPtr<IJXData> data(view);
    // The first argument is both input and output: the scaler is replaced by the data inside it,
    // so a second call finds nothing to unwrap and resets gain and offset to neutral values.
    EXPECT_TRUE(UnwrapScaling(data, gain, offset));
    EXPECT_EQ(data, TComPtr<IJXData>(plain));
    EXPECT_FALSE(UnwrapScaling(data, gain, offset));
    EXPECT_EQ(offset, 0);

    // A gain difference of 1e-13 is taken as rounding noise, 1e-9 as a real difference. The
    // offsets 0 and 5e-13 must match as well, which a purely relative comparison could not achieve
    // because one side is zero.
    auto near = NewData<TJXDataScaler>(plain, 2.0 + 1e-13, 1.0, u"mV");
    auto far = NewData<TJXDataScaler>(plain, 2.0 + 1e-9, 1.0, u"mV");
    auto zero = NewData<TJXDataScaler>(plain, 2.0, 0.0, u"mV");
    auto tiny = NewData<TJXDataScaler>(plain, 2.0, 5e-13, u"mV");
    EXPECT_TRUE(SameScaling(view.Get(), near.Get()));
    EXPECT_FALSE(SameScaling(view.Get(), far.Get()));
    EXPECT_TRUE(SameScaling(zero.Get(), tiny.Get()));
    EXPECT_TRUE(SameScaling(nullptr, nullptr));
    EXPECT_FALSE(SameScaling(view.Get(), nullptr));
}

TEST(DataQueriesTest, DynamicArraysKeepPointersToTheirEntries)
{
    TIJXDataDynArray datas;
    TIJXDataPtrDynArray pointers;
    // Each pointer holds the address of the entry with the same number, so both arrays have to be
    // sized together. Anything that moves the entries of datas leaves the pointers dangling.
    SetDataArrayLength(datas, pointers, 3);
    ASSERT_EQ(pointers.size(), 3u);
    EXPECT_EQ(pointers[2], &datas[2]);
}

} // namespace
} // namespace kelvara
