/*
 * Exercises a factory that reads existing data, or null, into editable fields and builds a new
 * data object of the kind those fields describe. Setters also switch related flags, so the order
 * of calls decides what Build returns. Gain and offset end up in a view over the raw array or, for
 * a linear axis, in its start and step. Build leaves the fields as they were, so one factory can
 * build repeatedly.
 */
#include "NestedDataTestSupport.h"
#include "data/arrays/ArrayNewGainOffset.h"
#include "data/arrays/TArrayLinear.h"
#include "data/arrays/TArrayNew.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/IJXDataFactory.h"
#include "data/objects/TJXDataLinear.h"
#include "data/objects/TJXDataRanged.h"
#include "data/objects/TJXDataScaler.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using data_test::Make;
using data_test::ValueAt;
using data_test::MessageOf;

TComPtr<IJXData> StampedNumeric(TComPtr<IArrayNew> array, const char16_t *unit)
{
    auto data = NewData<TJXDataNumeric>();
    data->SetArray(std::move(array));
    data->SetUnit(unit);
    data->SetFlags(5);
    data->SetTimeStamp(1234);
    return data;
}

TComPtr<IJXData> RangedOver(TComPtr<IArrayNew> array, double min, double max)
{
    auto data = NewData<TJXDataRanged>();
    data->SetArray(std::move(array));
    data->SetUnit(u"V");
    data->SetMin(min);
    data->SetMax(max);
    return data;
}

TComPtr<TJXDataLinear> SteppedAxis(double start, double delta)
{
    auto data = NewData<TJXDataLinear>(/*continuous=*/true);
    data->SetStart(start);
    data->SetDelta(delta);
    data->SetUnit(u"s");
    return data;
}

// A failed ASSERT_TRUE leaves only this helper, and the calling test goes on. The source is
// compared by address, so an equal copy of the raw array would not pass.
void ExpectGainOffsetView(IArrayNew *array, IArrayNew *source, double gain, double offset)
{
    TComPtr<IArrayNewGainOffset> view = Query<IArrayNewGainOffset>(array);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->GetSource().Get(), source);
    EXPECT_EQ(view->GetGain(), gain);
    EXPECT_EQ(view->GetOffset(), offset);
}

TEST(DataFactoryTest, UnchangedDataIsBuiltAgainAsTheSameKind)
{
    TComPtr<IArrayNew> raw = Make<float>({1, 2, 3}, 7);
    auto plain = NewData<TJXCustomData>();
    plain->SetArray(TJXArray::Create(vtBool8, 1, 0));
    plain->SetBase(SteppedAxis(0, 1));
    plain->SetFlags(2);
    // The order matters: after the loop, index 2 is read as the ranged case and index 3 as the
    // linear one.
    const TComPtr<IJXData> cases[] = {
        plain, StampedNumeric(raw, u"V"), RangedOver(raw, -1, 1), SteppedAxis(0.5, 0.25)};
    for (const TComPtr<IJXData> &data : cases) {
        TComPtr<IJXData> built = CreateDataFactory(data.Get())->Build();
        ASSERT_TRUE(built);
        // The result is a new object, yet it shares array and base with the source instead of
        // copying them.
        EXPECT_NE(built.Get(), data.Get());
        EXPECT_EQ(built->GetArray(), data->GetArray());
        EXPECT_EQ(built->GetBase(), data->GetBase());
        EXPECT_EQ(built->GetFlags(), data->GetFlags());
        EXPECT_EQ(built->GetTimeStamp(), data->GetTimeStamp());
        EXPECT_EQ(Supports<IJXDataNumeric>(built.Get()), Supports<IJXDataNumeric>(data.Get()));
        EXPECT_EQ(Supports<IJXDataRanged>(built.Get()), Supports<IJXDataRanged>(data.Get()));
        EXPECT_EQ(Supports<IJXDataLinear>(built.Get()), Supports<IJXDataLinear>(data.Get()));
    }
    TComPtr<IJXData> linear = CreateDataFactory(cases[3].Get())->Build();
    EXPECT_EQ(Query<IJXDataLinear>(linear)->GetStart(), 0.5);
    EXPECT_EQ(Query<IJXDataLinear>(linear)->GetUnit(), u"s");
    TComPtr<IJXDataRanged> ranged =
        Query<IJXDataRanged>(CreateDataFactory(cases[2].Get())->Build());
    EXPECT_EQ(ranged->GetMin(), -1);
    EXPECT_EQ(ranged->GetMax(), 1);
}

TEST(DataFactoryTest, NilGivesDefaultsAndPlainDataWithoutArray)
{
    TComPtr<IJXDataFactory> factory = CreateDataFactory(nullptr);
    EXPECT_EQ(factory->GetUnit(), u"?");
    EXPECT_EQ(factory->GetScaledUnit(), u"?");
    // The default step is 1 here, while a new TJXDataLinear starts with a step of 0.
    EXPECT_EQ(factory->GetDelta(), 1);
    EXPECT_EQ(factory->GetGain(), 1);
    EXPECT_FALSE(factory->GetIsScaled());
    EXPECT_FALSE(factory->GetExplicit());
    TComPtr<IJXData> built = factory->Build();
    ASSERT_TRUE(built);
    EXPECT_FALSE(Supports<IJXDataNumeric>(built.Get()));
    EXPECT_FALSE(built->GetArray());
    EXPECT_FALSE(built->GetBase());
    EXPECT_EQ(built->GetFlags(), 0u);
}

TEST(DataFactoryTest, SettersPullDependentFlagsAlong)
{
    TComPtr<IJXDataFactory> factory = CreateDataFactory(nullptr);
    // Setting a linear array raises Explicit, Numeric, Implicit and Linear together. Linear
    // depends on Implicit, so clearing Implicit below clears both.
    factory->SetArray(TJXVirtualArrayLinearFloat64::Create());
    EXPECT_TRUE(factory->GetExplicit());
    EXPECT_TRUE(factory->GetNumeric());
    EXPECT_TRUE(factory->GetImplicit());
    EXPECT_TRUE(factory->GetLinear());
    factory->SetImplicit(false);
    EXPECT_FALSE(factory->GetLinear());
    factory->SetArray(nullptr);
    EXPECT_FALSE(factory->GetExplicit());
    EXPECT_TRUE(factory->GetNumeric()); // no array leaves Numeric as it was
    factory->SetArray(TJXArray::Create(vtBool8, 1, 0));
    EXPECT_FALSE(factory->GetNumeric());
    // Setting a step declares the data linear, which brings Implicit and Numeric back even though
    // the boolean array is still set.
    factory->SetDelta(2);
    EXPECT_TRUE(factory->GetLinear());
    EXPECT_TRUE(factory->GetImplicit());
    EXPECT_TRUE(factory->GetNumeric());
    factory->SetGain(3);
    factory->SetOffset(1);
    EXPECT_TRUE(factory->GetIsScaled());
    // Turning scaling on keeps the gain already set; turning it off resets gain and offset to 1
    // and 0.
    factory->SetIsScaled(true);
    EXPECT_EQ(factory->GetGain(), 3);
    factory->SetIsScaled(false);
    EXPECT_EQ(factory->GetGain(), 1);
    EXPECT_EQ(factory->GetOffset(), 0);
}

TEST(DataFactoryTest, GainGivesAViewOverTheRawArrayAndBuildsRepeatably)
{
    TComPtr<IArrayNew> raw = Make<float>({1, 2, 3});
    TComPtr<IJXDataFactory> factory = CreateDataFactory(StampedNumeric(raw, u"V").Get());
    factory->SetGain(2);
    TComPtr<IJXData> first = factory->Build();
    TComPtr<IJXData> second = factory->Build();
    // Both results must read 3 * 2 = 6 at index 2. Had the first build written its view back into
    // the factory, the second would apply the gain twice and give 12.
    for (const TComPtr<IJXData> &built : {first, second}) {
        EXPECT_FALSE(Supports<IJXDataScaled>(built.Get()));
        EXPECT_EQ(Query<IJXDataNumeric>(built)->GetUnit(), u"V");
        ExpectGainOffsetView(built->GetArray().Get(), raw.Get(), 2, 0);
        EXPECT_EQ(ValueAt(built.Get(), 2), 6);
        EXPECT_EQ(built->GetFlags(), 5u);
        EXPECT_EQ(built->GetTimeStamp(), 1234);
    }
}

TEST(DataFactoryTest, ScaledViewIsFoldedIntoOneGainOffsetView)
{
    TComPtr<IArrayNew> raw = Make<std::int16_t>({1, 2, 3});
    TComPtr<IJXData> scaled(NewData<TJXDataScaler>(StampedNumeric(raw, u"V"), 2.0, 1.0, u"mV"));
    TComPtr<IJXDataFactory> factory = CreateDataFactory(scaled.Get());
    // The scaler is taken apart: raw array, gain and offset go to separate fields, and the plain
    // unit V stays apart from the scaled unit mV.
    EXPECT_EQ(factory->GetGain(), 2);
    EXPECT_EQ(factory->GetOffset(), 1);
    EXPECT_EQ(factory->GetUnit(), u"V");
    EXPECT_EQ(factory->GetScaledUnit(), u"mV");
    EXPECT_EQ(factory->GetArray(), raw);
    TComPtr<IJXData> built = factory->Build();
    EXPECT_FALSE(Supports<IJXDataScaled>(built.Get()));
    // Built data carries the scaled unit because its values are already scaled: 3 * 2 + 1 = 7.
    EXPECT_EQ(Query<IJXDataNumeric>(built)->GetUnit(), u"mV");
    ExpectGainOffsetView(built->GetArray().Get(), raw.Get(), 2, 1);
    EXPECT_EQ(ValueAt(built.Get(), 2), 7);

    // A further gain on top of the view's folds into one view over the raw array.
    TComPtr<IJXDataFactory> again = CreateDataFactory(built.Get());
    // 10 * (2x + 1) = 20x + 10: the new gain multiplies the view's offset as well.
    again->SetGain(10);
    ExpectGainOffsetView(again->Build()->GetArray().Get(), raw.Get(), 20, 10);
}

TEST(DataFactoryTest, RangedDataOverAGainOffsetViewKeepsItsRangeInBuiltUnits)
{
    struct TCase
    {
        double gain, offset, min, max, rawMin, rawMax;
    };
    // The factory holds the range in raw units, (bound - offset) / gain. For gain 2 that is (1 -
    // 1) / 2 = 0 and (11 - 1) / 2 = 5. For gain -2 the minimum -9 becomes 5 and the maximum 1
    // becomes 0, so the raw minimum lies above the raw maximum. The ends are not swapped, and
    // Build maps them back to -9 and 1.
    const TCase cases[] = {{2, 1, 1, 11, 0, 5}, {-2, 1, -9, 1, 5, 0}};
    TComPtr<IArrayNew> raw = Make<double>({0, 5});
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.gain);
        TComPtr<IArrayNew> view = CreateArrayGainOffset(raw.Get(), c.gain, c.offset, false);
        TComPtr<IJXDataFactory> factory = CreateDataFactory(RangedOver(view, c.min, c.max).Get());
        EXPECT_TRUE(factory->GetRanged());
        EXPECT_EQ(factory->GetMin(), c.rawMin);
        EXPECT_EQ(factory->GetMax(), c.rawMax);
        EXPECT_EQ(factory->GetGain(), c.gain);
        EXPECT_EQ(factory->GetOffset(), c.offset);
        EXPECT_EQ(factory->GetArray(), raw);
        TComPtr<IJXData> built = factory->Build();
        EXPECT_EQ(built->GetArray(), view);
        EXPECT_EQ(Query<IJXDataRanged>(built)->GetMin(), c.min);
        EXPECT_EQ(Query<IJXDataRanged>(built)->GetMax(), c.max);
    }
}

// A gain of 0 maps raw values to the offset alone and cannot be inverted, so there is no raw range
// to hold. The factory drops it and builds numeric data over the same view.
TEST(DataFactoryTest, ViewOfGainZeroDropsTheRange)
{
    TComPtr<IArrayNew> raw = Make<double>({0, 5});
    TComPtr<IArrayNew> view = CreateArrayGainOffset(raw.Get(), 0, 1, false);
    TComPtr<IJXDataFactory> factory = CreateDataFactory(RangedOver(view, 1, 1).Get());
    EXPECT_FALSE(factory->GetRanged());
    EXPECT_EQ(factory->GetMin(), 0);
    EXPECT_EQ(factory->GetMax(), 0);
    TComPtr<IJXData> built = factory->Build();
    EXPECT_TRUE(Supports<IJXDataNumeric>(built.Get()));
    EXPECT_FALSE(Supports<IJXDataRanged>(built.Get()));
    EXPECT_EQ(built->GetArray(), view);
}

TEST(DataFactoryTest, NewLinearAxisNeedsAStep)
{
    TComPtr<IJXDataFactory> factory = CreateDataFactory(nullptr);
    factory->SetLinear(true);
    factory->SetStart(1);
    // SetDelta accepts 0 and Build refuses it. The fields survive the exception, so a valid step
    // is enough to try again: 1 + 4 * 0.5 = 3.
    factory->SetDelta(0);
    EXPECT_EQ(MessageOf([&] { factory->Build(); }),
              "TJXDataFactory: JXDataLinear.Delta may not be 0!");
    EXPECT_TRUE(factory->GetLinear());
    factory->SetDelta(0.5);
    TComPtr<IJXData> built = factory->Build();
    ASSERT_TRUE(Supports<IJXDataLinear>(built.Get()));
    EXPECT_EQ(ValueAt(built.Get(), 4), 3);
}

TEST(DataFactoryTest, LinearDataOverAnotherArrayIsRefused)
{
    TComPtr<IJXDataFactory> factory = CreateDataFactory(StampedNumeric(Make<double>({1, 2}), u"s").Get());
    // The flag can be set over stored values; the exception comes from Build and has the type
    // TJXDataLinear::SetArray throws for such an array.
    factory->SetLinear(true);
    EXPECT_THROW(factory->Build(), EInvalidCast);
}

TEST(DataFactoryTest, ScaledLinearAxisKeepsItsIndexRangeAndScalesStartAndStep)
{
    struct TCase
    {
        double gain, offset;
    };
    // Gain 0.5 and offset 3 turn start 0.5 and step 0.25 into 3.25 and 0.125. These numbers are
    // exact in binary, so the results can be compared for equality.
    const TCase cases[] = {{2, 0}, {1000, 0}, {0.5, 3}, {1, -1}, {-1, 0}};
    TComPtr<TJXDataLinear> source = SteppedAxis(0.5, 0.25);
    source->SetArray(source->GetArray()->Slice(10, 100));
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.gain);
        TComPtr<IJXDataFactory> factory = CreateDataFactory(source.Get());
        factory->SetGain(c.gain);
        factory->SetOffset(c.offset);
        TComPtr<IJXData> built = factory->Build();
        TComPtr<IJXDataLinear> linear = Query<IJXDataLinear>(built);
        ASSERT_TRUE(linear);
        EXPECT_EQ(linear->GetUnit(), u"s");
        EXPECT_EQ(linear->GetStart(), c.gain * 0.5 + c.offset);
        EXPECT_EQ(linear->GetDelta(), c.gain * 0.25);
        EXPECT_EQ(built->GetArray()->GetLow(), 10);
        EXPECT_EQ(built->GetArray()->GetLength(), 100);
        // The scaling goes into start and step themselves, with no view around the axis.
        EXPECT_FALSE(Supports<IArrayNewGainOffset>(built->GetArray().Get()));
        EXPECT_EQ(linear->GetValue(109), c.gain * (0.5 + 109 * 0.25) + c.offset);
        // The factory keeps its fields: building again gives the same axis.
        EXPECT_EQ(factory->GetGain(), c.gain);
        EXPECT_EQ(Query<IJXDataLinear>(factory->Build())->GetStart(), linear->GetStart());
    }

    // An axis that was not sliced keeps its full fixed index bounds; scaling changes values, not
    // indexes.
    TComPtr<IJXDataFactory> whole = CreateDataFactory(SteppedAxis(0, 1).Get());
    whole->SetGain(2);
    TComPtr<IArrayNew> axis = whole->Build()->GetArray();
    EXPECT_EQ(axis->GetLow(), TJXVirtualArrayLinearFloat64::FixedLow);
    EXPECT_EQ(axis->GetHigh(), TJXVirtualArrayLinearFloat64::FixedHigh);
}

TEST(DataFactoryTest, RangedWithoutNumericBuildsNothing)
{
    auto plain = NewData<TJXCustomData>();
    plain->SetArray(Make<std::int32_t>({1, 2}));
    TComPtr<IJXDataFactory> factory = CreateDataFactory(plain.Get());
    EXPECT_FALSE(factory->GetNumeric());
    factory->SetMin(-1);
    EXPECT_TRUE(factory->GetRanged());
    EXPECT_TRUE(factory->GetNumeric());
    EXPECT_TRUE(Supports<IJXDataRanged>(factory->Build().Get()));
    // SetMin raised Numeric along with Ranged. Once Numeric is cleared again the fields describe
    // no kind of data, and Build answers with null, not an exception.
    factory->SetNumeric(false);
    EXPECT_FALSE(factory->Build());
}

} // namespace
} // namespace kelvara
