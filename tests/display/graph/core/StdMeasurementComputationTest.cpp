#include "display/graph/core/StdMeasurementComputation.h"

#include "common/SampleRoutines.h"
#include "common/UnitTexts.h"
#include "display/graph/core/GraphCoreTestSupport.h"
#include "support/CatalogueTexts.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <utility>
#include <vector>

namespace kelvara {
namespace {

using test::nan;

class StdMeasurementComputation : public ::testing::Test
{
protected:
    StdMeasurementComputation()
    {
        test::FillTextTablesFromCatalogue();
        InitUnitTexts();
    }
    ~StdMeasurementComputation() override { DoneUnitTexts(); }

    // A Float64 time record in V at 1000 Hz over the samples.
    static TMeasurementRecord Record(const std::vector<double> &x)
    {
        TMeasurementRecord record;
        record.Samples = x.data();
        record.DataSize = static_cast<std::int64_t>(x.size());
        record.SampleFrequency = 1000;
        record.DataTypeSI = dtFloat64;
        record.Unit = u"V";
        record.MinVal = -10;
        record.MaxVal = 10;
        return record;
    }
    static TStdMeasurementResults Compute(const TMeasurementRecord &record,
                                          const TMeasurementParams &params = {})
    {
        return ComputeStdMeasurementValues(
            record, params, StdMeasurementsWorkMask(TStdMeasurements::All()));
    }
};

std::vector<double> Generate(std::size_t n, double (*f)(std::size_t))
{
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = f(i);
    }
    return x;
}

// Expected member values; NaN expects NaN, other values a relative tolerance of 1e-6.
using TExpected = std::vector<std::pair<TStdMeasurement, double>>;

void ExpectValues(const TStdMeasurementResults &r, const TExpected &expected)
{
    for (const auto &[m, value] : expected) {
        SCOPED_TRACE(::testing::Message() << "member " << static_cast<int>(m));
        const double actual = r.Value(m);
        if (std::isnan(value)) {
            EXPECT_TRUE(std::isnan(actual)) << actual;
        } else {
            EXPECT_NEAR(actual, value, 1e-6 * std::max(1.0, std::fabs(value)));
        }
    }
}

TEST_F(StdMeasurementComputation, ValuesOfTypicalRecords)
{
    using enum TStdMeasurement;
    struct Case
    {
        const char *name;
        std::vector<double> x;
        TExpected expected;
    };
    const std::vector<Case> cases = {
        {"pulses of 30 in 100, starting high",
         Generate(1000, [](std::size_t i) { return i % 100 < 30 ? 1.0 : 0.0; }),
         {{smMin, 0},
          {smMax, 1},
          {smMaxMinMin, 1},
          {smMean, 0.3},
          {smRMS, 0.547723},
          {smVariance, 0.210210},
          {smStdDev, std::sqrt(210.0 / 999)},
          {smFrequency, 10},
          {smPeriod, 0.1},
          {smDutyCycle, 30},
          {smDutyCycleInverted, 70},
          {smPeriodCount, 9},
          {smPulseCount, 9},
          {smPulseCountNegative, 9},
          {smEdgeCountRising, 9},
          {smEdgeCountFalling, 10},
          {smCrest, 1.825742},
          {smRiseTime, 0.001},
          {smFallTime, 0.001},
          {smSlewRate, -800},
          {smPower, 0.3 / 600},
          {smDBm, 10 * std::log10(1000 * 0.3 / 600)},
          {smLeft, 1},
          {smRight, 0},
          {smRightMinLeft, -1},
          {smSlope, nan},
          {smTHD, nan}}},
        {"ten low, ten high, three times (four crossings after the first)",
         Generate(60, [](std::size_t i) { return i % 20 < 10 ? 0.0 : 1.0; }),
         {{smFrequency, 50},
          {smDutyCycle, 50},
          {smPeriodCount, 2},
          {smPulseCount, 2},
          {smPulseCountNegative, 2},
          {smEdgeCountRising, 3},
          {smEdgeCountFalling, 2}}},
        {"constant",
         std::vector<double>(100, 0.5),
         {{smPeriodCount, 0},
          {smPulseCount, 0},
          {smPulseCountNegative, 0},
          {smFrequency, nan},
          {smPeriod, nan},
          {smDutyCycle, nan},
          {smDutyCycleInverted, nan},
          {smEdgeCountRising, nan},
          {smEdgeCountFalling, nan},
          {smRiseTime, nan},
          {smFallTime, nan},
          {smSlewRate, nan},
          {smVariance, 0},
          {smCrest, 1}}},
        {"all zero", std::vector<double>(50, 0.0), {{smCrest, 1}, {smPower, 0}, {smDBm, -500}}},
        {"one sample", {2.0}, {{smMean, 2}, {smVariance, nan}, {smRiseTime, nan}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ExpectValues(Compute(Record(c.x)), c.expected);
    }
}

TEST_F(StdMeasurementComputation, VarianceKeepsItsDigitsOnALargeOffset)
{
    using enum TStdMeasurement;
    std::vector<double> x(1001);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = 1e9 + (i % 2 == 0 ? 1.0 : -1.0);
    }
    // 501 samples of +1 and 500 of -1 around the offset.
    double mean = 0;
    for (double v : x) {
        mean += v - 1e9;
    }
    mean /= 1001;
    const double expected =
        (501 * (1 - mean) * (1 - mean) + 500 * (-1 - mean) * (-1 - mean)) / 1000;
    EXPECT_NEAR(Compute(Record(x)).Value(smVariance), expected, 1e-9);
}

TEST_F(StdMeasurementComputation, THDOfASpectrum)
{
    using enum TStdMeasurement;
    std::vector<double> x(64, 0.0);
    x[10] = 1;
    x[20] = 0.1;
    x[30] = 0.05;
    TMeasurementRecord record = Record(x);
    record.Domain = TDomain::dmFrequency;
    record.BinsPerHz = 1;
    TMeasurementParams params;
    params.Domain = TDomain::dmFrequency;
    EXPECT_NEAR(Compute(record, params).Value(smTHD), 11.180340, 1e-5);

    // The peak in the lowest bin: the fundamental is searched from the fourth bin on.
    x[0] = 5;
    EXPECT_NEAR(Compute(record, params).Value(smTHD), 11.180340, 1e-5);
    // A fundamental of amplitude 0 has no THD.
    std::vector<double> flat(64, 0.0);
    record.Samples = flat.data();
    EXPECT_TRUE(std::isnan(Compute(record, params).Value(smTHD)));
    // Three bins: no fourth bin to search from.
    std::vector<double> three = {5, 1, 0.5};
    record.Samples = three.data();
    record.DataSize = 3;
    EXPECT_TRUE(std::isnan(Compute(record, params).Value(smTHD)));
}

TEST_F(StdMeasurementComputation, SubRangeBetweenTheCursors)
{
    using enum TStdMeasurement;
    const std::vector<double> x = Generate(1000, [](std::size_t i) { return 0.001 * i * i; });
    const TMeasurementRecord record = Record(x);
    TMeasurementParams params;
    params.UseSubRange = true;
    params.MinVal = 0.25;
    params.MaxVal = 0.5;
    const TMeasurementSampleRange range = MeasurementSampleRange(record, params);
    EXPECT_EQ(range.First, 250);
    EXPECT_EQ(range.Last, 500);
    const TStdMeasurementResults r = Compute(record, params);
    ExpectValues(r,
                 {{smLeft, x[250]},
                  {smRight, x[500]},
                  {smSlope, (x[500] - x[250]) / 0.25},
                  {smMin, x[250]},
                  {smMax, x[500]}});

    params.UseSubRange = false;
    EXPECT_TRUE(std::isnan(Compute(record, params).Value(smSlope)));

    // Interpolation between samples; a cursor on a sample takes it as it is.
    params.UseSubRange = true;
    params.Interpolate = true;
    params.MinVal = 0.2505;
    ExpectValues(Compute(record, params), {{smLeft, (x[250] + x[251]) / 2}, {smRight, x[500]}});
    // Between the last sample and the record's end no value.
    params.MinVal = 0.9995;
    params.MaxVal = 0.9995;
    ExpectValues(Compute(record, params), {{smLeft, nan}, {smRight, nan}, {smSlope, nan}});
    // Cursors outside the record: nothing.
    params.MinVal = 2;
    params.MaxVal = 3;
    ExpectValues(Compute(record, params), {{smMax, nan}, {smLeft, nan}});
}

// The samples between the cursors, both ends included, whatever the record's length and its
// pre-samples: a 2 V, 100 kHz sine at 200 MHz with the cursors one period apart.
TEST_F(StdMeasurementComputation, TheCursorRangeTakesTheSamplesBetweenTheCursors)
{
    using enum TStdMeasurement;
    constexpr double fs = 200e6;
    struct TCase
    {
        std::int64_t N;
        std::int64_t PreSamples;
        double Left;
        double Right;
        // The samples' indices counted from the record's first sample.
        std::int64_t First;
        std::int64_t Last;
    };
    const TCase cases[] = {
        {50000, 0, 1e-6, 11e-6, 200, 2200},
        {100000, 10000, 1e-6, 11e-6, 10200, 12200},
        {4096, 409, 1e-6, 11e-6, 609, 2609},
        {10000, 5000, 1e-6, 11e-6, 5200, 7200},
        // Cursors between samples: the sample before the left one and after the right one
        // stay out.
        {50000, 0, 1.0025e-6, 10.9975e-6, 201, 2199},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.N << " " << c.PreSamples << " " << c.Left);
        std::vector<double> x(static_cast<std::size_t>(c.N));
        for (std::int64_t i = 0; i < c.N; ++i) {
            const double t = static_cast<double>(i - c.PreSamples) / fs;
            x[static_cast<std::size_t>(i)] = 2 * std::sin(2 * M_PI * 1e5 * t + 0.3);
        }
        TMeasurementRecord record = Record(x);
        record.SampleFrequency = fs;
        record.PreSamples = c.PreSamples;
        TMeasurementParams params;
        params.UseSubRange = true;
        params.MinVal = c.Left;
        params.MaxVal = c.Right;
        const TMeasurementSampleRange range = MeasurementSampleRange(record, params);
        EXPECT_EQ(range.First, c.First);
        EXPECT_EQ(range.Last, c.Last);
        double sum = 0;
        double squares = 0;
        double mn = x[static_cast<std::size_t>(c.First)];
        double mx = mn;
        for (std::int64_t i = c.First; i <= c.Last; ++i) {
            const double v = x[static_cast<std::size_t>(i)];
            sum += v;
            squares += v * v;
            mn = std::min(mn, v);
            mx = std::max(mx, v);
        }
        const double n = static_cast<double>(c.Last - c.First + 1);
        ExpectValues(
            Compute(record, params),
            {{smRMS, std::sqrt(squares / n)},
             {smMean, sum / n},
             {smMaxMinMin, mx - mn},
             // Without interpolation the value at a cursor is the sample at or
             // before it.
             {smLeft, x[static_cast<std::size_t>(std::floor((c.Left * fs) + 1e-6) + c.PreSamples)]},
             {smRight, x[static_cast<std::size_t>(c.Last)]}});
    }
}

TEST_F(StdMeasurementComputation, ARangeWithoutExtentGivesNoValues)
{
    using enum TStdMeasurement;
    const std::vector<double> x(100, 1.0);
    TMeasurementParams params;
    params.UseSubRange = true;
    params.MinVal = 0.01;
    params.MaxVal = 0.05;
    for (double fs : {0.0, nan, std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(fs);
        TMeasurementRecord record = Record(x);
        record.SampleFrequency = fs;
        ExpectValues(Compute(record, params), {{smMax, nan}, {smMean, nan}, {smLeft, nan}});
    }
    // Cursors far beyond the record: positions saturate instead of failing; cursors
    // outside the record have no value there.
    TMeasurementRecord record = Record(x);
    params.MinVal = -1e300;
    params.MaxVal = 1e300;
    ExpectValues(Compute(record, params), {{smMean, 1}, {smLeft, nan}, {smRight, nan}});
    params.MinVal = 1e300;
    params.MaxVal = 1e301;
    ExpectValues(Compute(record, params), {{smMean, nan}});
}

TEST_F(StdMeasurementComputation, DataRangesTypesAndUnits)
{
    using enum TStdMeasurement;
    std::vector<double> x = {1, 2, 3, 4, 5, 6};
    TMeasurementRecord record = Record(x);
    record.PreSamples = 2;
    TMeasurementParams params;
    params.MeasurementDataRange = TMeasurementDataRange::mdrPostSamplesOnly;
    ExpectValues(Compute(record, params), {{smMin, 3}, {smLeft, 3}});
    params.MeasurementDataRange = TMeasurementDataRange::mdrPreSamplesOnly;
    ExpectValues(Compute(record, params), {{smMax, 2}, {smRight, 2}});
    record.PreSamples = 0;
    ExpectValues(Compute(record, params), {{smMax, nan}});
    // Pre-samples beyond the record measure up to its end, never past it.
    record.PreSamples = 100;
    ExpectValues(Compute(record, params), {{smMax, 6}});
    // A spectrum collection measures all bins.
    params.Domain = TDomain::dmFrequency;
    ExpectValues(Compute(record, params), {{smMin, 1}});

    // Float32 samples are measured as well; integer types are not.
    const std::vector<float> singles = {1, 2, 3, 4, 5, 6};
    record = Record(x);
    record.Samples = singles.data();
    record.DataTypeSI = dtFloat32;
    ExpectValues(Compute(record), {{smMean, 3.5}, {smMax, 6}});
    record.DataTypeSI = dtInt32;
    ExpectValues(Compute(record), {{smMean, nan}});

    // Power and dBm only for the volt unit.
    record = Record(x);
    record.Unit = u"A";
    ExpectValues(Compute(record), {{smPower, nan}, {smDBm, nan}, {smRMS, std::sqrt(91.0 / 6)}});
}

TEST_F(StdMeasurementComputation, OnlyTheWorkMaskIsComputed)
{
    using enum TStdMeasurement;
    const std::vector<double> x =
        Generate(1000, [](std::size_t i) { return i % 100 < 30 ? 1.0 : 0.0; });
    const TStdMeasurementResults r = ComputeStdMeasurementValues(
        Record(x), {}, StdMeasurementsWorkMask(TStdMeasurements{smMean}));
    EXPECT_NEAR(r.Mean, 0.3, 1e-12);
    for (double v : {r.Min,
                     r.Max,
                     r.RMS,
                     r.Variance,
                     r.Frequency,
                     r.PeriodCount,
                     r.RiseTime,
                     r.Left,
                     r.Right}) {
        EXPECT_TRUE(std::isnan(v));
    }
}

TEST_F(StdMeasurementComputation, EdgeWalkLooksBackBeforeTheRange)
{
    using enum TStdMeasurement;
    // Low, a rise through the band to high, high, then back low: a range starting inside
    // the band on the way up counts that rise as coming from low.
    std::vector<double> x;
    for (int i = 0; i < 20; ++i) {
        x.push_back(0);
    }
    x.push_back(0.45); // index 20, inside the band, below the middle
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 10; ++k) {
            x.push_back(1);
        }
        for (int k = 0; k < 10; ++k) {
            x.push_back(0);
        }
    }
    TMeasurementRecord record = Record(x);
    TMeasurementParams params;
    params.UseSubRange = true;
    params.MinVal = 20.0 / 1000;
    params.MaxVal = 1;
    const TStdMeasurementResults r = Compute(record, params);
    // Starts low: rising at 21, 41, 61; falling at 31, 51, 71.
    ExpectValues(r, {{smEdgeCountRising, 3}, {smEdgeCountFalling, 3}, {smPulseCount, 3}});
}

TEST_F(StdMeasurementComputation, RiseTimeRestartsAfterASlipBack)
{
    using enum TStdMeasurement;
    // A rise that falls back below 10 % before reaching 90 %, then a rise over two
    // samples; the fall takes one. The slew rate follows the earlier edge.
    const std::vector<double> x = {0, 0.5, 0, 0, 0.3, 0.6, 1, 1, 0.5, 0};
    ExpectValues(Compute(Record(x)),
                 {{smRiseTime, 0.002}, {smFallTime, 0.001}, {smSlewRate, 0.8 / 0.002}});
    const std::vector<double> falling = {1, 1, 0.5, 0, 0, 0.5, 1};
    ExpectValues(Compute(Record(falling)), {{smFallTime, 0.001}, {smSlewRate, -0.8 / 0.001}});
}

} // namespace
} // namespace kelvara
