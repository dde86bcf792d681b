/*
 * Checks routines that round numbers to a 1-2-5 series or a given table, step to a neighbouring
 * series value or multiple, and widen ranges to round ends. Most tests run rows of inputs with
 * written-out results through one group of routines and compare exactly, so even a last-bit change
 * in rounding shows. An infinite bound stands for no limit. The tests share no mutable state.
 */
#include "common/SeriesRoutines.h"

#include "support/FloatSpecials.h"
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace kelvara {
namespace {

using test_values::Inf;
using test_values::Nan;

// Decade factors are single-precision values widened to double.
double Decade(int n)
{
    // The narrowing matters because the comparisons are exact: the float nearest 0.001, once
    // widened, differs from the double 0.001.
    return static_cast<float>(std::pow(10.0, n));
}

TEST(Series, RoundToSeries)
{
    struct Case
    {
        double Value, Min, Max, Expected;
    };
    // Ties go to the upper candidate: 3.5 lies midway between 2 and 5 and gives 5, while 3 gives
    // 2. A limit can overrule the nearer candidate: 30 is clamped to 8, whose upper neighbour 10
    // exceeds the limit, so the result is 5.
    const Case cases[] = {
        {3, -Inf, Inf, 2},
        {3.5, -Inf, Inf, 5},
        {7, -Inf, Inf, 5},
        {7.5, -Inf, Inf, 10},
        {1.4, -Inf, Inf, 1},
        {1.5, -Inf, Inf, 2},
        {120, -Inf, Inf, 100},
        {0.3, -Inf, Inf, 0.20000000298023224},
        {-3, -Inf, Inf, -2},
        {0, -Inf, Inf, 0},
        {1000, -Inf, Inf, 1000},
        {0.001, -Inf, Inf, Decade(-3)},
        {3.5, -Inf, 4, 2},  // the upper candidate lies above AMax
        {1.2, 1.1, Inf, 2}, // the lower candidate lies below AMin
        {30, -Inf, 8, 5},   // clamped to AMax first
        {5, -Inf, -1, -1},  // nothing positive remains: the clamped value
        {Inf, -Inf, Inf, Inf},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(RoundToSeries(c.Value, c.Min, c.Max), c.Expected);
    }
    EXPECT_TRUE(std::isnan(RoundToSeries(Nan, -Inf, Inf)));
    const double decimal[] = {0.8, 1, 1.5, 2.5, 4, 8, 10};
    EXPECT_EQ(RoundToSeriesTable(3, decimal, -Inf, Inf), 2.5);
    EXPECT_EQ(RoundToSeriesTable(9.5, decimal, -Inf, Inf), 10);
}

TEST(Series, NextSeriesValue)
{
    struct Case
    {
        double Value, Up, Down;
    };
    // Up means towards positive infinity, so -2 goes to -1. The double 0.1 is slightly below
    // Decade(-1) but has to count as that member, or stepping up would stop at Decade(-1) instead
    // of twice it.
    const Case cases[] = {
        {2, 5, 1},
        {5, 10, 2},
        {10, 20, 5},
        {7, 10, 5},
        {3, 5, 2},
        {0.1, 2 * Decade(-1), 0.5 * Decade(-1)},
        {-2, -1, -5},
        {1e6, 2e6, 5e5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(NextSeriesValue(c.Value, true, -Inf, Inf), c.Up);
        EXPECT_EQ(NextSeriesValue(c.Value, false, -Inf, Inf), c.Down);
    }
    // A step that would cross a limit is not taken: 10 exceeds 8, and 2 is below 3. Zero stays
    // zero.
    EXPECT_EQ(NextSeriesValue(5, true, -Inf, 8), 5);
    EXPECT_EQ(NextSeriesValue(5, false, 3, Inf), 5);
    EXPECT_EQ(NextSeriesValue(0, true, -Inf, Inf), 0);

    const double spans[] = {0.8, 1.2, 1.6, 2.4, 3.2, 4.0, 4.8, 5.6, 6.4, 7.2, 8.0, 12.0};
    EXPECT_EQ(NextSeriesValueTable(8, true, spans, -Inf, Inf), 12);
    EXPECT_EQ(NextSeriesValueTable(9, true, spans, -Inf, Inf), 12);
    EXPECT_EQ(NextSeriesValueTable(12, false, spans, -Inf, Inf), 8);
}

TEST(Series, RangesAndSpans)
{
    EXPECT_EQ(RoundUpToSeries(3), 5);
    EXPECT_EQ(RoundUpToSeries(0.7), 1);
    EXPECT_EQ(RoundUpToSeries(2), 2);
    EXPECT_EQ(RoundUpToSeries(-3), -5);

    struct RangeCase
    {
        double Min, Max, Low, High;
    };
    // A range on one side of zero gets zero as its other end. One that spans zero becomes
    // symmetric, sized by the larger magnitude: -1 to 7 uses 7, rounded up to 10.
    const RangeCase ranges[] = {
        {0.5, 3, 0, 5}, {-3, -1, -5, 0}, {-3, 1.5, -5, 5}, {-1, 7, -10, 10}};
    for (const RangeCase &c : ranges) {
        double low = Nan, high = Nan;
        SeriesRangeAround(c.Min, c.Max, low, high);
        EXPECT_EQ(low, c.Low) << c.Min << " " << c.Max;
        EXPECT_EQ(high, c.High) << c.Min << " " << c.Max;
    }

    EXPECT_EQ(SeriesValuesBetween(1, 100), (std::vector<double>{1, 2, 5, 10, 20, 50, 100}));
    // The ends are rounded to the series too, so the list may start below the given minimum: 3
    // becomes 2 and 12 becomes 10.
    EXPECT_EQ(SeriesValuesBetween(3, 12), (std::vector<double>{2, 5, 10}));
    EXPECT_TRUE(SeriesValuesBetween(0, 10).empty());
    EXPECT_TRUE(SeriesValuesBetween(1, Inf).empty());

    struct SpanCase
    {
        double Low, High, NewLow, NewHigh;
    };
    // The added width is split three to one between the lower and the upper end: 0 to 8 grows by 4
    // to a width of 12, with 3 below and 1 above.
    const SpanCase spans[] = {
        {0, 10, -1.5, 10.5}, {-3, 7, -4.5, 7.5}, {0, 100, -15, 105}, {0, 8, -3, 9}};
    for (const SpanCase &c : spans) {
        double low = c.Low, high = c.High;
        EXPECT_EQ(NiceSpanForDivisions(low, high), c.NewLow);
        EXPECT_EQ(low, c.NewLow);
        EXPECT_EQ(high, c.NewHigh);
    }
    // Empty, infinite, NaN and reversed spans must leave both ends untouched.
    for (auto [low0, high0] : {std::pair{5.0, 5.0}, {0.0, Inf}, {Nan, 1.0}, {7.0, 1.0}}) {
        double low = low0, high = high0;
        NiceSpanForDivisions(low, high);
        EXPECT_TRUE(low == low0 || (std::isnan(low) && std::isnan(low0))) << low0;
        EXPECT_EQ(high, high0);
    }
}

TEST(Series, NextMultiples)
{
    struct Case
    {
        std::int64_t Value, Step;
        bool Up;
        std::int64_t Tolerance, Expected;
    };
    constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
    // The tolerance shifts the value in the direction of travel first: 14 with tolerance 1 counts
    // as 15 and moves on to 20. The sign of the step is ignored. Max - 1 stays because the next
    // multiple of 5 does not fit 64 bits.
    const Case cases[] = {
        {10, 5, true, 0, 15},
        {10, 5, false, 0, 5},
        {12, 5, false, 0, 10},
        {12, 5, true, 0, 15},
        {14, 5, true, 1, 20},
        {11, 5, false, 1, 5},
        {-7, 5, true, 0, -5},
        {-7, 5, false, 0, -10},
        {-11, 5, true, 1, -5},
        {-14, 5, false, 1, -20},
        {12, -5, true, 0, 15},
        {12, 0, true, 0, 12},
        {Max - 1, 5, true, 0, Max - 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Value << " " << c.Step << " " << c.Up);
        EXPECT_EQ(NextMultipleInt64(c.Value, c.Step, c.Up, c.Tolerance), c.Expected);
    }

    EXPECT_EQ(NextMultipleFloat(1.0, 0.5, true, 0), 1.5);
    EXPECT_EQ(NextMultipleFloat(1.0, 0.5, false, 0), 0.5);
    EXPECT_EQ(NextMultipleFloat(0.99, 0.5, true, 0.02), 1.5);
    EXPECT_EQ(NextMultipleFloat(-0.7, 0.5, false, 0), -1);
    EXPECT_EQ(NextMultipleFloat(3e9, 1, true, 0), 3e9 + 1) << "64-bit floor";
    EXPECT_EQ(NextMultipleFloat(3, 0, true, 0), 3);
    EXPECT_EQ(NextMultipleFloat(Inf, 1, true, 0), Inf);
    EXPECT_EQ(NextMultipleFloat(3, Nan, true, 0), 3);
}

TEST(Series, NextLengthStep)
{
    struct Case
    {
        std::int64_t Value;
        bool Up;
        std::int64_t Expected;
    };
    // Powers of two from 4 upwards double or halve, while other lengths follow the 1-2-5 series:
    // 4096 gives 8192, but 5000 gives 10000. The last row stays put because 2^63 does not fit the
    // type.
    const Case cases[] = {{2, true, 5},
                          {2, false, 1},
                          {4, true, 8},
                          {4, false, 2},
                          {1, false, 0},
                          {1, true, 2},
                          {4096, true, 8192},
                          {5000, true, 10000},
                          {5000, false, 2000},
                          {3, true, 5},
                          {std::int64_t{1} << 62, true, std::int64_t{1} << 62}};
    for (const Case &c : cases) {
        EXPECT_EQ(NextLengthStep(c.Value, c.Up), c.Expected) << c.Value << " " << c.Up;
    }
}

} // namespace
} // namespace kelvara
