/*
 * Checks how data objects read their arrays: which interfaces they offer, how stored elements
 * become doubles, and how scaled views and linear axes compute values. The scaler tests put views
 * on views and expect one view with the combined gain and offset. The axis tests also hand a
 * sliced array to a second object, which shows that start and step travel with the array.
 */
#include "NestedDataTestSupport.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/TArrayNew.h"
#include "data/objects/JXDataRoutines.h"
#include "data/objects/TJXDataLinear.h"
#include "data/objects/TJXDataRanged.h"
#include "data/objects/TJXDataRangedScaled.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>
#include <limits>

namespace kelvara {
namespace {

using data_test::Make;
using data_test::MessageOf;
using data_test::Numeric;

TComPtr<TJXDataRanged> Ranged(double min, double max, const char16_t *unit = u"V")
{
    auto data = NewData<TJXDataRanged>();
    data->SetArray(Make<float>({1, 2}));
    data->SetUnit(unit);
    data->SetMin(min);
    data->SetMax(max);
    return data;
}

TEST(DataObjectsTest, ClassesAnswerTheirInterfacesOnly)
{
    TComPtr<IJXData> plain(NewData<TJXCustomData>());
    EXPECT_FALSE(Supports<IJXDataNumeric>(plain.Get()));
    TComPtr<IJXData> ranged(Ranged(0, 1));
    EXPECT_TRUE(Supports<IJXDataNumeric>(ranged.Get()));
    EXPECT_TRUE(Supports<IJXDataRanged>(ranged.Get()));
    EXPECT_FALSE(Supports<IJXDataScaled>(ranged.Get()));
    TComPtr<IJXData> scaled(NewData<TJXDataRangedScaled>(ranged, 2.0, 0.0, u"?"));
    EXPECT_TRUE(Supports<IJXDataNumeric>(scaled.Get()));
    EXPECT_TRUE(Supports<IJXDataScaled>(scaled.Get()));
    EXPECT_TRUE(Supports<IJXDataRanged>(scaled.Get()));
    EXPECT_FALSE(Supports<IJXDataLinear>(scaled.Get()));
    // Interfaces of one object may sit at different addresses, so both pointers are reduced to
    // their identity before they are compared.
    EXPECT_EQ(Identity(Query<IJXDataRanged>(scaled).Get()), Identity(scaled.Get()));
}

TEST(DataObjectsTest, NumericValuesByElementType)
{
    EXPECT_EQ(Numeric(Make<std::int8_t>({-128}))->GetValue(0), -128.0);
    EXPECT_EQ(Numeric(Make<std::uint32_t>({4294967295u}))->GetValue(0), 4294967295.0);
    // Indexes count from the array's low bound: with low 7, index 8 is the second element.
    EXPECT_EQ(Numeric(Make<float>({0.5f, 1.5f}, 7))->GetValue(8), 1.5);
    EXPECT_EQ(Numeric(Make<std::int64_t>({-(std::int64_t{1} << 40)}))->GetValue(0), -0x1p40);
    // The read reports the unsupported element type, not the call that sets the array. Signed
    // 64-bit elements are accepted, unsigned ones are not.
    auto unsupported = Numeric(Make<std::uint64_t>({1}));
    EXPECT_EQ(MessageOf([&] { unsupported->GetValue(0); }), "Unsupported data.");
    EXPECT_THROW(unsupported->GetValue(0), EJXDUnsupportedDataType);
    EXPECT_THROW(Numeric(nullptr)->GetValue(0), EJXDInvalidData);
    auto data = Numeric(Make<double>({1, 2, 3}, 10));
    EXPECT_EQ(MessageOf([&] { data->GetValue(9); }), "Index (9) out of bounds ([10..12]).");
    EXPECT_THROW(data->GetValue(13), EJXDIndexOutOfBounds);
}

TEST(DataObjectsTest, NewNumericDataHasUnknownUnit)
{
    auto data = NewData<TJXDataNumeric>();
    EXPECT_EQ(data->GetUnit(), u"?");
    EXPECT_EQ(data->GetFlags(), 0u);
    EXPECT_EQ(data->GetBase(), nullptr);
    EXPECT_EQ(GetDataUnit(nullptr), u"?");
    EXPECT_EQ(GetDataUnit(NewData<TJXCustomData>().Get()), u"?");
}

TEST(DataObjectsTest, ScalerShowsPlainDataScaled)
{
    auto plain = Numeric(Make<std::int16_t>({10, 20}));
    plain->SetFlags(6);
    plain->SetTimeStamp(1234);
    plain->SetBase(Numeric(nullptr, u"s"));
    auto view = NewData<TJXDataScaler>(plain, 2.0, 1.0, u"?");
    // The view was given the unknown unit, so it shows the unit of the plain data. Value 1 is 20 *
    // 2 + 1 = 41.
    EXPECT_EQ(view->GetUnit(), u"V");
    EXPECT_EQ(view->GetValue(1), 41.0);
    EXPECT_EQ(view->GetFlags(), 6u);
    EXPECT_EQ(view->GetTimeStamp(), 1234);
    EXPECT_EQ(view->GetArray(), plain->GetArray());
    EXPECT_EQ(view->GetBase(), plain->GetBase());

    // A view over data that is not numeric can be created and gives the unknown unit; the cast
    // fails when a value is read.
    auto overPlain = NewData<TJXDataScaler>(NewData<TJXCustomData>(), 2.0, 1.0, u"?");
    EXPECT_EQ(overPlain->GetUnit(), u"?");
    EXPECT_THROW(overPlain->GetValue(0), EIntfCastError);
}

TEST(DataObjectsTest, ScalerOverScalerMergesIntoOneView)
{
    auto plain = Numeric(Make<double>({1}), u"A");
    auto inner = NewData<TJXDataScaler>(plain, 2.0, 1.0, u"V");
    auto outer = NewData<TJXDataScaler>(inner, 3.0, 4.0, u"?");
    EXPECT_EQ(outer->GetPlainData(), TComPtr<IJXData>(plain));
    // 3 * (2x + 1) + 4 = 6x + 7, so the stored 1 reads as 13. Given the unknown unit, the outer
    // view keeps the inner view's V, not the A of the plain data.
    EXPECT_EQ(outer->GetGain(), 6.0);
    EXPECT_EQ(outer->GetOffset(), 7.0);
    EXPECT_EQ(outer->GetUnit(), u"V");
    EXPECT_EQ(outer->GetValue(0), 13.0);
    auto named = NewData<TJXDataScaler>(inner, 1.0, 0.0, u"mV");
    EXPECT_EQ(named->GetUnit(), u"mV");
}

// A view of an axis is the same axis in other units: start and step scaled, value i on the
// line they give; a view over such a view still stands over the axis itself.
TEST(DataObjectsTest, ScalerOfALinearAxisIsAnAxis)
{
    auto axis = NewData<TJXDataLinear>(/*continuous=*/true);
    axis->SetStart(2);
    axis->SetDelta(0.5);
    auto view = NewData<TJXDataScaler>(axis, 10.0, 1.0, u"ms");
    const TComPtr<IJXData> viewData(view);
    TComPtr<IJXDataLinear> linear = Query<IJXDataLinear>(viewData);
    ASSERT_TRUE(linear);
    EXPECT_EQ(Identity(linear.Get()), Identity(viewData.Get()));
    // The start is a value and takes gain and offset, 2 * 10 + 1 = 21; the step is a difference
    // and takes the gain alone, 0.5 * 10 = 5.
    EXPECT_EQ(linear->GetStart(), 21.0);
    EXPECT_EQ(linear->GetDelta(), 5.0);
    EXPECT_EQ(view->GetValue(3), 21.0 + 3 * 5.0);
    auto outer = NewData<TJXDataScaler>(view, -2.0, 0.0, u"?");
    EXPECT_EQ(outer->GetPlainData(), TComPtr<IJXData>(axis));
    EXPECT_EQ(Query<IJXDataLinear>(TComPtr<IJXData>(outer))->GetDelta(), -10.0);
    EXPECT_EQ(Query<IJXDataLinear>(TComPtr<IJXData>(outer))->GetStart(), -42.0);
}

TEST(DataObjectsTest, RangedScalerOrdersItsRangeUnderANegativeGain)
{
    auto view = NewData<TJXDataRangedScaled>(Ranged(0, 10), -2.0, 1.0, u"?");
    // The scaling turns 0 into 1 and 10 into -19, so the ends change places to keep the minimum
    // below the maximum.
    EXPECT_EQ(view->GetMin(), -19.0);
    EXPECT_EQ(view->GetMax(), 1.0);
    // The range comes from the caller's plain data and scaling, the merge from the inner view.
    auto inner = NewData<TJXDataRangedScaled>(Ranged(0, 10), 2.0, 0.0, u"?");
    auto outer = NewData<TJXDataRangedScaled>(inner, 3.0, 1.0, u"?");
    // The inner range is 0 to 20, which 3x + 1 takes to 1 and 61.
    EXPECT_EQ(outer->GetMin(), 1.0);
    EXPECT_EQ(outer->GetMax(), 61.0);
    EXPECT_EQ(outer->GetGain(), 6.0);
    // A ranged view needs ranged data at once: creation throws, where TJXDataScaler waits for the
    // read.
    EXPECT_THROW(NewData<TJXDataRangedScaled>(Numeric(nullptr), 1.0, 0.0, u"?"), EIntfCastError);
}

} // namespace
} // namespace kelvara

namespace kelvara {
namespace {

TEST(DataLinearTest, NewAxisIsContinuousWithUnknownUnitAndZeroStep)
{
    auto axis = NewData<TJXDataLinear>(true);
    EXPECT_EQ(axis->GetFlags(), 1u);
    EXPECT_EQ(axis->GetUnit(), u"?");
    EXPECT_EQ(axis->GetStart(), 0.0);
    EXPECT_EQ(axis->GetDelta(), 0.0);
    EXPECT_EQ(axis->GetValue(5), 0.0);
    EXPECT_EQ(NewData<TJXDataLinear>(false)->GetFlags(), 0u);
}

TEST(DataLinearTest, ValuesFollowStartAndStepOverSlices)
{
    auto axis = NewData<TJXDataLinear>(true);
    axis->SetStart(0.5);
    axis->SetDelta(0.25);
    EXPECT_EQ(axis->GetValue(-2), 0.0);
    auto sliced = NewData<TJXDataLinear>(true);
    sliced->SetArray(axis->GetArray()->Slice(10, 100));
    // The start is the value at index 0, even though the slice begins at 10: index 12 gives 0.5 +
    // 12 * 0.25 = 3.5.
    EXPECT_EQ(sliced->GetStart(), 0.5);
    EXPECT_EQ(sliced->GetArray()->GetLow(), 10);
    EXPECT_EQ(sliced->GetValue(12), 3.5);
    TComPtr<IJXDataNumeric> numeric(sliced);
    EXPECT_EQ(numeric->GetValue(12), 3.5);
}

TEST(DataLinearTest, ArrayOtherThanAnAxisIsRefused)
{
    auto axis = NewData<TJXDataLinear>(true);
    auto stored = Make<double>({1, 2});
    // The array is in place although SetArray throws, so the object then holds it, reads a step of
    // 0 and refuses a new step.
    EXPECT_THROW(axis->SetArray(stored), EInvalidCast);
    EXPECT_EQ(axis->GetArray(), stored);
    EXPECT_EQ(axis->GetDelta(), 0.0);
    EXPECT_THROW(axis->SetDelta(1), EJXDInvalidData);
    axis->SetArray(nullptr);
    EXPECT_THROW(axis->GetValue(0), EJXDInvalidData);
}

} // namespace
} // namespace kelvara
