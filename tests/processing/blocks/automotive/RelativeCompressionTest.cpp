/*
 * Checks the calculation that turns the maxima and minima of an engine signal into amplitude,
 * duration and compression per cylinder. The helpers build extreme-value records by hand: values
 * over an index array of sample positions, which itself lies over a time axis. Most tests pass
 * such pairs to RelativeCompression and compare the three output rows. The correction step and the
 * search for extremes are also tested on their own.
 */
#include "processing/blocks/automotive/RelativeCompression.h"

#include "data/arrays/TJXArray.h"
#include "data/objects/TJXCustomData.h"
#include "data/objects/TJXDataLinear.h"
#include "data/objects/TJXDataNumeric.h"
#include "processing/workers/RecordTestData.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace kelvara {
namespace {

using test::ValuesOf;

// With the default step of 0.01, sample 100 lies at 1.0, the start time the tests pass. Positions
// below 100 are therefore before the start.
TComPtr<IJXData> TimeBase(double delta = 0.01)
{
    TComPtr<TJXDataLinear> axis = NewData<TJXDataLinear>(true);
    axis->SetDelta(delta);
    return axis;
}

// Extreme values of type T at the given positions over the time base.
template <class T>
TComPtr<IJXData>
Extremes(const std::vector<T> &values, const std::vector<std::int32_t> &at, IJXData *base)
{
    // The chain is values, then positions, then time axis. Maxima and minima must end at the same
    // axis object, so callers pass one base to both calls.
    TComPtr<TJXCustomData> index = NewData<TJXCustomData>();
    index->SetArray(
        TJXArray::CreateOfRaw(vtIndex32, at.data(), static_cast<std::int32_t>(at.size()), 0));
    index->SetBase(TComPtr<IJXData>(base));
    TComPtr<TJXDataNumeric> data = NewData<TJXDataNumeric>();
    data->SetArray(TJXArray::CreateOfRaw(
        JXVarTypeOf<T>, values.data(), static_cast<std::int32_t>(values.size()), 0));
    data->SetBase(index);
    return data;
}

struct TRows
{
    TComPtr<IJXData> Amplitude, Duration, Compression;
};

// Swings of the given heights (peak value = height, valley 0), peaks every 100 samples from
// sample 150 on, each falling for the given number of samples.
template <class T>
TRows Swings(const std::vector<T> &peaks,
             const std::vector<T> &valleys,
             const std::vector<std::int32_t> &falls,
             std::int32_t n,
             IJXData *base)
{
    std::vector<std::int32_t> peakAt;
    std::vector<std::int32_t> valleyAt;
    // Each valley follows its own peak. With falls of 50 the peaks lie at 150, 250, 350 and the
    // valleys at 200, 300, 400. A fall must stay below 100, or the valley would pass the next
    // peak.
    for (std::size_t i = 0; i < peaks.size(); ++i) {
        peakAt.push_back(150 + 100 * static_cast<std::int32_t>(i));
        valleyAt.push_back(peakAt.back() + falls[i]);
    }
    TRows rows;
    RelativeCompression(Extremes(peaks, peakAt, base).Get(),
                        Extremes(valleys, valleyAt, base).Get(),
                        rows.Amplitude,
                        rows.Duration,
                        rows.Compression,
                        n,
                        1.0);
    return rows;
}

// A failed ASSERT leaves only this helper, so the calling test goes on with its next row. The
// tolerance of 0.005 suits expected values written with two decimals.
void ExpectRounded(IJXData *data, const std::vector<double> &expected)
{
    ASSERT_TRUE(data);
    const std::vector<double> got = ValuesOf(data);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i], expected[i], 0.005) << "cylinder " << i;
    }
}

TEST(RelativeCompressionTest, RowsOfTheTable)
{
    const TComPtr<IJXData> base = TimeBase();
    struct TCase
    {
        std::vector<double> Peaks;
        std::vector<std::int32_t> Falls;
        std::vector<double> A, D, C;
    };
    // Amplitude and duration are percentages of the largest swing, and compression is their mean.
    // In the second case 8 of 10 gives 80, the fall is full length at 100, and (80 + 100) / 2 =
    // 90. In the third case both are 50, so the mean is 50 as well.
    const TCase cases[] = {
        {{10, 10, 10, 10},
         {50, 50, 50, 50},
         {100, 100, 100, 100},
         {100, 100, 100, 100},
         {100, 100, 100, 100}},
        {{10, 8, 10, 10},
         {50, 50, 50, 50},
         {100, 80, 100, 100},
         {100, 100, 100, 100},
         {100, 90, 100, 100}},
        {{10, 5, 10, 10},
         {50, 25, 50, 50},
         {100, 50, 100, 100},
         {100, 50, 100, 100},
         {100, 50, 100, 100}},
        // Later swings than the cylinder count are ignored.
        {{6, 3, 6, 100}, {40, 40, 40, 40}, {100, 50, 100}, {100, 100, 100}, {100, 75, 100}},
    };
    for (const TCase &c : cases) {
        // The cylinder count comes from the expected row, not from the number of peaks. That lets
        // the last case pass four swings for three cylinders. If its peak of 100 counted, the
        // first amplitude would drop from 100 to 6.
        const auto n = static_cast<std::int32_t>(c.A.size());
        const TRows rows =
            Swings<double>(c.Peaks, std::vector<double>(c.Peaks.size(), 0), c.Falls, n, base.Get());
        ExpectRounded(rows.Amplitude.Get(), c.A);
        ExpectRounded(rows.Duration.Get(), c.D);
        ExpectRounded(rows.Compression.Get(), c.C);
    }
    const TRows rows = Swings<double>({10, 10}, {0, 0}, {50, 50}, 2, base.Get());
    const TComPtr<IJXDataRanged> ranged = Query<IJXDataRanged>(rows.Compression);
    ASSERT_TRUE(ranged);
    EXPECT_EQ(ranged->GetMax(), 100);
    // The rows share one axis object, and its first value is 1, so cylinders are numbered from 1.
    EXPECT_EQ(rows.Amplitude->GetBase().Get(), rows.Compression->GetBase().Get());
    EXPECT_EQ(Query<IJXDataLinear>(rows.Amplitude->GetBase())->GetValue(0), 1);
}

TEST(RelativeCompressionTest, CorrectionOfTheCompressionValues)
{
    struct TCase
    {
        std::vector<double> Before, After;
    };
    // In the first case the largest value, 100, comes right after the smallest, 70. The expected
    // results fit replacing it by the mean of the other two, (85 + 84) / 2 = 84.5, and then
    // scaling the new largest, 85, to 100: 70 / 85 = 82.35 and 84.5 / 85 = 99.41. In the second
    // case 100 follows 96, not the smallest, so nothing changes. Two cylinders stay as they are,
    // although there the largest does follow the smallest.
    const TCase cases[] = {
        {{85, 70, 100, 84}, {100, 82.35, 99.41, 98.82}},
        // One outlier that is the smallest: no correction.
        {{100, 60, 95, 96}, {100, 60, 95, 96}},
        // The largest at the first cylinder follows the smallest at the last.
        {{100, 84, 85, 70}, {99.41, 98.82, 100, 82.35}},
        {{50, 100}, {50, 100}},
    };
    for (const TCase &c : cases) {
        std::vector<double> values = c.Before;
        CorrectCompression(values);
        ASSERT_EQ(values.size(), c.After.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            EXPECT_NEAR(values[i], c.After[i], 0.005) << "cylinder " << i;
        }
    }
}

TEST(RelativeCompressionTest, FailuresLeaveAllOutputsNil)
{
    const TComPtr<IJXData> base = TimeBase();
    auto allNil = [](const TRows &rows) {
        return !rows.Amplitude && !rows.Duration && !rows.Compression;
    };
    // Fewer swings than cylinders.
    EXPECT_TRUE(allNil(Swings<double>({10, 10, 10}, {0, 0, 0}, {50, 50, 50}, 4, base.Get())));
    // A signal that ends before the start time.
    TRows rows;
    // The last extreme is at sample 40, which is 0.4 on the axis and so before the start time of
    // 1.0.
    RelativeCompression(Extremes<double>({1, 2}, {10, 30}, base.Get()).Get(),
                        Extremes<double>({0, 0}, {20, 40}, base.Get()).Get(),
                        rows.Amplitude,
                        rows.Duration,
                        rows.Compression,
                        2,
                        1.0);
    EXPECT_TRUE(allNil(rows));
    // Different element types, different bases, nil input.
    RelativeCompression(Extremes<double>({1, 2}, {110, 130}, base.Get()).Get(),
                        Extremes<float>({0, 0}, {120, 140}, base.Get()).Get(),
                        rows.Amplitude,
                        rows.Duration,
                        rows.Compression,
                        2,
                        1.0);
    EXPECT_TRUE(allNil(rows));
    // The second axis has the same step but is another object, which is enough for a refusal.
    RelativeCompression(Extremes<double>({1, 2}, {110, 130}, base.Get()).Get(),
                        Extremes<double>({0, 0}, {120, 140}, TimeBase().Get()).Get(),
                        rows.Amplitude,
                        rows.Duration,
                        rows.Compression,
                        2,
                        1.0);
    EXPECT_TRUE(allNil(rows));
    RelativeCompression(nullptr, nullptr, rows.Amplitude, rows.Duration, rows.Compression, 2, 1.0);
    EXPECT_TRUE(allNil(rows));
}

// A signal that starts in a fall pairs each peak with the valley after it; extremes before
// the start time are dropped; Int32 extremes of ±2·10^9 compute without overflow.
TEST(RelativeCompressionTest, PairingStartAndWideIntegers)
{
    const TComPtr<IJXData> base = TimeBase();
    TRows rows;
    // Peak 50 and valley 60 lie before sample 100 and drop out. Valley 110 has no peak before it,
    // so the pairs are 120 to 170, 220 to 270 and 320 to 370. The first swing is 4·10^9, beyond
    // the Int32 limit of about 2.147·10^9, and the third is 3·10^9, hence 75.
    RelativeCompression(
        Extremes<std::int32_t>(
            {5, 2000000000, 2000000000, 1000000000}, {50, 120, 220, 320}, base.Get())
            .Get(),
        Extremes<std::int32_t>({0, -2000000000, -2000000000, -2000000000, -2000000000},
                               {60, 110, 170, 270, 370},
                               base.Get())
            .Get(),
        rows.Amplitude,
        rows.Duration,
        rows.Compression,
        3,
        1.0);
    ExpectRounded(rows.Amplitude.Get(), {100, 100, 75});
    ExpectRounded(rows.Duration.Get(), {100, 100, 100});
}

TEST(RelativeCompressionTest, ExtremesWithHysteresis)
{
    // Only 3 counts as a maximum at a hysteresis of 0.5. The dip from 1 to 0.9 and the rise from 1
    // to 1.2 are too small, and the last fall from 2 to 1.5 is exactly 0.5 and yields no maximum
    // at 2. One minimum of 0 is expected, although the record holds two zeros.
    const std::vector<double> x{0, 1, 0.9, 3, 1, 1.2, 0, 2, 1.5};
    const TComPtr<IJXData> signal = test::NumericRecord(x, 0.01);
    const TComPtr<IJXData> maxima = SplitDataAtExtremes(signal.Get(), TExtremeKind::Maxima, 0.5);
    const TComPtr<IJXData> minima = SplitDataAtExtremes(signal.Get(), TExtremeKind::Minima, 0.5);
    EXPECT_EQ(ValuesOf(maxima.Get()), (std::vector<double>{3}));
    EXPECT_EQ(ValuesOf(minima.Get()), (std::vector<double>{0}));
    // The result has the same chain that Extremes builds by hand: values, Int32 positions, then
    // the axis of the signal itself.
    EXPECT_EQ(maxima->GetBase()->GetArray()->GetElementType(), vtIndex32);
    EXPECT_EQ(maxima->GetBase()->GetBase().Get(), signal->GetBase().Get());
    EXPECT_EQ(maxima->GetBase()->GetArray()->GetLength(), 1);
    EXPECT_FALSE(SplitDataAtExtremes(nullptr, TExtremeKind::Maxima, 0));
    EXPECT_EQ(ValuesOf(EmptyCylinderData(6).Get()), std::vector<double>(6, 0));
}

} // namespace
} // namespace kelvara
