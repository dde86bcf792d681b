/*
 * Checks ResampleConstant, which changes the number of samples by a ratio and repeats or skips
 * input samples instead of interpolating. Small arrays go in through the shared test builders, and
 * the tests compare the values, low index, flags and base that come out. Bad input is expected to
 * give a null result, not an exception.
 */
#include "data/objects/JXResampleConstant.h"

#include "DataTestSupport.h"
#include "NestedDataTestSupport.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataQueries.h"

#include <gtest/gtest.h>
#include <limits>

namespace kelvara {
namespace {

using data_test::Axis;
using data_test::Make;
using data_test::Numeric;
using data_test::On;
using data_test::ValuesOf;

TEST(ResampleConstantTest, HoldsEachSampleForItsShareOfTheRatio)
{
    struct TCase
    {
        double Ratio;
        std::vector<double> Expected;
    };
    // The expected rows fit output j taking input sample floor(j / ratio). For 1.5 the sources are
    // 0, 0, 1, 2, 2, 3, which gives 1, 1, 2, 3, 3, 4.
    const TCase cases[] = {
        {2, {1, 1, 2, 2, 3, 3, 4, 4}},
        {0.5, {1, 3}},
        {1.5, {1, 1, 2, 3, 3, 4}},
        {0.75, {1, 2, 3}},
        {0.25, {1}},
    };
    auto data = Numeric(Make<float>({1, 2, 3, 4}));
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Ratio);
        TComPtr<IJXData> result = ResampleConstant(data.Get(), c.Ratio);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->GetArray()->GetElementType(), vtFloat32);
        EXPECT_EQ(ValuesOf(result.Get()), c.Expected);
    }
}

TEST(ResampleConstantTest, LongDataShortenedByOneSampleKeepsItsEnds)
{
    std::vector<double> ramp(5001);
    for (std::size_t i = 0; i < ramp.size(); ++i) {
        ramp[i] = static_cast<double>(i);
    }
    auto data = Numeric(Make<double>(ramp));
    // Output 4999 maps back to 4999 * 5001 / 5000 = 4999.9998, so it holds sample 4999 and the
    // input's last value, 5000, is the one left out.
    TComPtr<IJXData> result = ResampleConstant(data.Get(), 5000.0 / 5001.0);
    ASSERT_TRUE(result);
    std::vector<double> values = ValuesOf(result.Get());
    ASSERT_EQ(values.size(), 5000u);
    EXPECT_EQ(values.front(), 0);
    EXPECT_EQ(values.back(), 4999);
}

TEST(ResampleConstantTest, LinearBaseKeepsTimesAndOtherBasesAreDropped)
{
    auto data = On(Numeric(Make<double>({1, 2}, 3)), Axis(0.5, 0.1, u"s"));
    data->SetFlags(2);
    TComPtr<IJXData> result = ResampleConstant(data.Get(), 4);
    ASSERT_TRUE(result);
    // The low index is scaled with the ratio, 3 * 4 = 12, while the step shrinks to 0.1 / 4 =
    // 0.025. The start belongs to index 0 and so stays.
    EXPECT_EQ(result->GetArray()->GetLow(), 12);
    EXPECT_EQ(result->GetFlags(), 2u);
    auto base = Query<IJXDataLinear>(result->GetBase());
    ASSERT_TRUE(base);
    EXPECT_DOUBLE_EQ(base->GetStart(), 0.5);
    EXPECT_DOUBLE_EQ(base->GetDelta(), 0.025);
    // Index 12 of the result lies at the time of index 3 of the input.
    EXPECT_DOUBLE_EQ(base->GetValue(12), 0.5 + 3 * 0.1);

    // The base is a list of values, not a linear axis. Resampling still succeeds, but the result
    // has no base.
    auto onData = On(Numeric(Make<double>({1, 2})), Numeric(Make<double>({0, 5})));
    result = ResampleConstant(onData.Get(), 2);
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->GetBase());
}

TEST(ResampleConstantTest, RatioOneAndErrors)
{
    auto data = Numeric(Make<double>({1, 2}));
    EXPECT_EQ(ResampleConstant(data.Get(), 1), TComPtr<IJXData>(data));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // With two samples, the ratio 2e9 would ask for 4e9 of them.
    for (double ratio : {0.0, -1.0, nan, std::numeric_limits<double>::infinity(), 2e9}) {
        SCOPED_TRACE(ratio);
        EXPECT_FALSE(ResampleConstant(data.Get(), ratio));
    }
    EXPECT_FALSE(ResampleConstant(nullptr, 2));
    EXPECT_FALSE(ResampleConstant(CreateEmptyData().Get(), 2));
}

} // namespace
} // namespace kelvara
