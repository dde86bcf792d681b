#include "processing/workers/TWorkerClipper.h"

#include "RecordTestData.h"
#include "data/objects/JXDataCreation.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace kelvara {
namespace {

using test::NumericRecord;
using test::RawType;
using test::ScaledView;
using test::ValuesOf;

TEST(TWorkerClipperTest, DefaultsAndFloatValuesOutsideTheLimits)
{
    TComPtr<TWorkerClipper> worker = NewWorker<TWorkerClipper>();
    EXPECT_EQ(worker->GetClipMin(), -1);
    EXPECT_EQ(worker->GetClipMax(), 1);
    EXPECT_EQ(Query<IJXDataNumeric>(worker->GetEmptyResult())->GetUnit(), u"?");
    worker->Free();

    const TComPtr<IJXData> input = NumericRecord<double>({0.5, 2, -3});
    const TComPtr<IJXData> result = TWorkerClipper::Perform(input.Get(), -1, 1);
    ASSERT_TRUE(result);
    EXPECT_EQ(RawType(result.Get()), vtFloat64);
    EXPECT_EQ(ValuesOf(result.Get()), (std::vector<double>{0.5, 1, -1}));
    EXPECT_EQ(Query<IJXDataNumeric>(result)->GetUnit(), u"V");
    EXPECT_EQ(result->GetBase().Get(), input->GetBase().Get());
}

TEST(TWorkerClipperTest, DataInsideTheLimitsIsTheVeryInput)
{
    const TComPtr<IJXData> input =
        ScaledView(NumericRecord<std::int16_t>({-2, 0, 2}).Get(), 0.5, 0, u"V");
    EXPECT_EQ(TWorkerClipper::Perform(input.Get(), -1, 1).Get(), input.Get());
}

// Which path the limits take on Int16 raw −10 … 10 under a view, and the clipped values.
TEST(TWorkerClipperTest, IntegerPathWhereLimitsFallOnRawCodes)
{
    struct TCase
    {
        double Gain;
        double Offset;
        double Min;
        double Max;
        TJXVarType Expected;
        std::vector<double> Values;
    };
    const TCase cases[] = {
        // Raw limits −2 … 2 under the same scaling.
        {0.5, 0, -1, 1, vtInt16, {-1, -0.5, 0, 1, 1}},
        // (−0.75 − 0)/0.5 = −1.5 is no raw code: Float32 in physical units.
        {0.5, 0, -0.75, 1, vtFloat32, {-0.75, -0.5, 0, 1, 1}},
        // Only the high side needs a limit; the low side stays open.
        {1, 0, -100, 3, vtInt16, {-10, -1, 0, 3, 3}},
        // A negative gain: ClipMax bounds the raw codes from below, ClipMin from above.
        {-0.5, 0, -1, 1, vtInt16, {1, 0.5, 0, -1, -1}},
        {-0.5, 0, -0.75, 1, vtFloat32, {1, 0.5, 0, -0.75, -0.75}},
        // A gain of 0 never divides: every value is the offset, clipped.
        {0, 5, -1, 1, vtFloat32, {1, 1, 1, 1, 1}},
        // A limit beyond the codes Int16 holds takes the float path.
        {1, 0, 40000, 50000, vtFloat32, {40000, 40000, 40000, 40000, 40000}},
    };
    const std::vector<std::int16_t> raw{-10, -1, 0, 5, 10};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Gain);
        SCOPED_TRACE(c.Min);
        const TComPtr<IJXData> input =
            ScaledView(NumericRecord<std::int16_t>(raw).Get(), c.Gain, c.Offset, u"A");
        const TComPtr<IJXData> result = TWorkerClipper::Perform(input.Get(), c.Min, c.Max);
        ASSERT_TRUE(result);
        EXPECT_EQ(RawType(result.Get()), c.Expected);
        EXPECT_EQ(ValuesOf(result.Get()), c.Values);
        EXPECT_EQ(Query<IJXDataNumeric>(result)->GetUnit(), u"A");
        for (const double v : ValuesOf(result.Get())) {
            EXPECT_GE(v, c.Min);
            EXPECT_LE(v, c.Max);
        }
    }
}

TEST(TWorkerClipperTest, IntegerPathKeepsTheScalingAndRawRange)
{
    const TComPtr<IJXData> ranged =
        test::WithRange(NumericRecord<std::int16_t>({-10, 0, 10}).Get(), -10, 10);
    const TComPtr<IJXData> result =
        TWorkerClipper::Perform(ScaledView(ranged.Get(), 0.5, 0, u"V").Get(), -1, 1);
    TComPtr<IJXDataScaled> view;
    const TComPtr<IJXData> plainResult = GetUnscaledData(result.Get(), view);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->GetGain(), 0.5);
    const TComPtr<IJXDataRanged> range = Query<IJXDataRanged>(plainResult);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->GetMin(), -2);
    EXPECT_EQ(range->GetMax(), 2);
    EXPECT_EQ(ValuesOf(plainResult.Get()), (std::vector<double>{-2, 0, 2}));
}

TEST(TWorkerClipperTest, TypesWithoutKernelGiveNoResult)
{
    const TComPtr<IJXData> big = NumericRecord<std::uint64_t>({0, 5});
    EXPECT_FALSE(TWorkerClipper::Perform(big.Get(), -1, 1));
    // Inside the limits even UInt64 passes on.
    EXPECT_EQ(TWorkerClipper::Perform(big.Get(), -1, 10).Get(), big.Get());
}

} // namespace
} // namespace kelvara
