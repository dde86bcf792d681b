/*
 * Tests XYSteps, which turns pairs of samples into moves, lines and dots on pixels, and the
 * XYMapping behind it. TRamp supplies an input whose pixels can be read off the sample index, and
 * the tests change single fields of it to check record selection, rejected inputs, gaps and
 * palette entries. The last test feeds wandering random samples of each supported type to XYSteps
 * and to the plain reference, on each supported scan path, and expects equal steps.
 */
#include "display/lines/kernels/XYPoints.h"

#include "common/SampleRoutines.h"
#include "display/lines/kernels/LineColumnScan.h"
#include "display/lines/kernels/XYPointsReference.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <vector>

namespace kelvara {
namespace {

using TKind = TXYStep::TKind;

// X = Y = the sample index, both scales showing 0..N - 1 on a rect whose mapping puts
// value v on column v and row (N - 1) - v.
struct TRamp
{
    // Both axes read the same samples through raw pointers into Samples. A copy of Input alone is
    // fine while the ramp lives, but Samples must not grow afterwards, as the pointers and
    // DataSize are set only here.
    explicit TRamp(std::int32_t n)
        : Samples(static_cast<std::size_t>(n))
    {
        for (std::int32_t k = 0; k < n; ++k) {
            Samples[static_cast<std::size_t>(k)] = k;
        }
        for (TXYAxis *axis : {&Input.X, &Input.Y}) {
            axis->Data = Samples.data();
            axis->DataSize = n;
            axis->SampleFrequency = 1000;
            axis->SourceMax = n - 1;
            axis->HasScale = true;
            axis->ScaleMax = n - 1;
        }
        Input.DataTypeSI = dtFloat64;
        Input.Rect = {0, 0, n, n};
    }
    std::vector<double> Samples;
    TXYInput Input;
};

TEST(XYPointsTest, TheScrollBarSelectsTheRecordPart)
{
    TRamp ramp(1000);
    ramp.Input.Record = {0.25, 0.75};
    const std::vector<TXYStep> steps = XYSteps(ramp.Input);
    // Record 0.25 to 0.75 of 1000 samples selects 250 to 749. Each lands on a pixel of its own, so
    // no step is dropped as a repeat and there are 500. Sample 250 sits at row 999 - 250 = 749.
    ASSERT_EQ(steps.size(), 500U);
    EXPECT_EQ(steps.front(), (TXYStep{TKind::Move, 250, 749, -1}));
    EXPECT_EQ(steps.back(), (TXYStep{TKind::Line, 749, 250, -1}));
}

TEST(XYPointsTest, MismatchedSourcesDrawNothing)
{
    TRamp ramp(1000);
    std::vector<double> shorter(999, 0.0);
    // Each variant copies the good input and spoils one property, so an empty result can be put
    // down to that property.
    TXYInput sizes = ramp.Input;
    sizes.X.Data = shorter.data();
    sizes.X.DataSize = 999;
    EXPECT_TRUE(XYSteps(sizes).empty());
    TXYInput rates = ramp.Input;
    rates.X.SampleFrequency = 1001;
    EXPECT_TRUE(XYSteps(rates).empty());
    TXYInput noScale = ramp.Input;
    noScale.Y.HasScale = false;
    EXPECT_TRUE(XYSteps(noScale).empty());
    TXYInput int64 = ramp.Input;
    int64.DataTypeSI = dtInt64;
    EXPECT_TRUE(XYSteps(int64).empty());
}

TEST(XYPointsTest, MappingOfWindowsInValuesAndCodes)
{
    // 8-bit unsigned codes 0 and 255 land on the edges when X shows the source's range.
    std::vector<std::uint8_t> codes{0, 255};
    TXYInput in;
    in.DataTypeSI = dtUInt8;
    for (TXYAxis *axis : {&in.X, &in.Y}) {
        axis->Data = codes.data();
        axis->DataSize = 2;
        axis->SampleFrequency = 1;
        axis->SourceMin = -5;
        axis->SourceMax = 5;
        axis->HasScale = true;
        axis->ScaleMin = -5;
        axis->ScaleMax = 5;
    }
    // The right and bottom edges are exclusive: columns run from 10 to 110 and rows from 20 to 70.
    // Code 0 stands for -5 and lands at the left and bottom, code 255 for 5 at the right and top.
    in.Rect = {10, 20, 111, 71};
    EXPECT_EQ(XYSteps(in),
              (std::vector<TXYStep>{{TKind::Move, 10, 70, -1}, {TKind::Line, 110, 20, -1}}));

    // A window of no width is taken as 0.001 wide.
    TRamp ramp(10);
    // Both bounds pick the middle of the scale 0 to 9, which is 4.5. Nine columns over 0.001 give
    // a factor of 9000, and the offset of -40500 brings the value 4.5 to column 0.
    ramp.Input.X.ScaleBounds = {0.5, 0.5};
    const TXYMapping m = XYMapping(ramp.Input);
    EXPECT_FLOAT_EQ(m.XFactor, 9 / 0.001F);
    EXPECT_FLOAT_EQ(m.XOffset, static_cast<float>(9 * -4.5 / 0.001));
}

TEST(XYPointsTest, DotsGapsAndPaletteColours)
{
    TRamp ramp(6);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Six values as before, so the pointers and size held by Input still fit. Value v belongs at
    // column v and row 5 - v, and 1e30 goes to the limits of ±2147483647.
    ramp.Samples = {0, 0, 1, nan, 3, 1e30};
    ramp.Input.Style = dsDot;
    // The first point places nothing; the repeated pixel is drawn once; the NaN is skipped.
    EXPECT_EQ(XYSteps(ramp.Input),
              (std::vector<TXYStep>{{TKind::Dot, 1, 4, -1},
                                    {TKind::Dot, 3, 2, -1},
                                    {TKind::Dot, 2147483647, -2147483647, -1}}));
    ramp.Input.Style = dsLinearInterpolation;
    // The NaN lifts the pen, so value 3 starts with a move instead of a line from value 1. The
    // repeated first pixel adds no step.
    EXPECT_EQ(XYSteps(ramp.Input),
              (std::vector<TXYStep>{{TKind::Move, 0, 5, -1},
                                    {TKind::Line, 1, 4, -1},
                                    {TKind::Move, 3, 2, -1},
                                    {TKind::Line, 2147483647, -2147483647, -1}}));

    std::vector<double> colors{0, -1, -2, -4, 5, -9};
    ramp.Samples = {0, 1, 2, 3, 4, 5};
    ramp.Input.ColorData = colors.data();
    std::vector<std::int32_t> entries;
    for (const TXYStep &step : XYSteps(ramp.Input)) {
        entries.push_back(step.Palette);
    }
    // The first step is a move and carries no palette entry. The others match -64 times the colour
    // value, held to 0 to 255: -1 gives 64, -4 would give 256 and stops at 255, and 5 stops at 0.
    EXPECT_EQ(entries, (std::vector<std::int32_t>{-1, 64, 128, 255, 0, 255}));
}

// Samples of type T that wander slowly over -100 … 100, so that runs of points share a
// pixel, with jumps, extremes and (for floating types) NaN and infinities mixed in.
template <class T>
std::vector<T> Wander(std::mt19937 &random, std::size_t n)
{
    using TLimits = std::numeric_limits<T>;
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<T> samples(n);
    double v = 0;
    for (T &sample : samples) {
        // One draw decides what is special about a sample: below 0.01 the walk jumps, above 0.99
        // come NaN, minus infinity and the extremes in separate bands. The walk itself is kept in
        // v, so it carries on after such a sample.
        const double u = unit(random);
        if (u < 0.01) {
            v = unit(random) * 200 - 100;
        } else {
            v += (unit(random) - 0.5) * 0.5;
        }
        double s = v;
        if (u > 0.995) {
            s = unit(random) < 0.5 ? 1e30 : -1e30;
        }
        if constexpr (TLimits::has_quiet_NaN) {
            sample = u > 0.99 && u <= 0.993    ? TLimits::quiet_NaN()
                     : u > 0.993 && u <= 0.995 ? -TLimits::infinity()
                                               : static_cast<T>(s);
        } else {
            // -128 … 128 spread over the codes, so the codes' window shows the walk as well.
            const double lowest = static_cast<double>(TLimits::lowest());
            const double highest = static_cast<double>(TLimits::max());
            const double code = lowest + (s + 128) / 256 * (highest - lowest);
            // The clamp must come before the cast, as converting a double outside the range of T
            // is undefined. The extremes of ±1e30 thus become the highest and lowest codes.
            sample = static_cast<T>(std::clamp(std::round(code), lowest, highest));
        }
    }
    return samples;
}

template <class T>
void ExpectStepsAsReference(std::uint32_t type)
{
    // The seed depends on the type but is fixed, so a failure can be repeated.
    std::mt19937 random(47 + type);
    constexpr std::size_t N = 5000;
    const std::vector<T> x = Wander<T>(random, N);
    const std::vector<T> y = Wander<T>(random, N);
    const std::vector<T> colors = Wander<T>(random, N);
    TXYInput in;
    in.DataTypeSI = type;
    for (TXYAxis *axis : {&in.X, &in.Y}) {
        axis->DataSize = N;
        axis->SampleFrequency = 1000;
        axis->SourceMin = -100;
        axis->SourceMax = 100;
        axis->HasScale = true;
        axis->ScaleMin = -100;
        axis->ScaleMax = 100;
        // Shows only -40 to 40 of the scale -100 to 100, so part of the walk falls outside the
        // rectangle.
        axis->ScaleBounds = {0.3, 0.7};
    }
    in.X.Data = x.data();
    in.Y.Data = y.data();
    in.Rect = {3, 5, 203, 105};
    struct TCase
    {
        TDrawStyle Style;
        bool Colors;
        TBounds Record;
        std::int64_t First, Last;
    };
    // First and Last are written out by hand because the reference takes them from the caller: 0.1
    // to 0.9 of 5000 samples is 500 to 4499. Equal bounds still select one sample, 2500.
    const TCase cases[] = {{dsLinearInterpolation, false, {0, 1}, 0, N - 1},
                           {dsNoInterpolation, true, {0, 1}, 0, N - 1},
                           {dsDot, true, {0, 1}, 0, N - 1},
                           {dsLinearInterpolation, true, {0.1, 0.9}, 500, 4499},
                           {dsNoInterpolation, false, {0.5, 0.5}, 2500, 2500}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << type << ", style " << int{c.Style}
                                          << ", colours " << c.Colors << ", first " << c.First);
        in.Style = c.Style;
        in.ColorData = c.Colors ? colors.data() : nullptr;
        in.Record = c.Record;
        const std::vector<TXYStep> expected = reference::XYSteps<T>(in, c.First, c.Last);
        // Makes sure there is something to compare, so two nearly empty results cannot pass as
        // agreement.
        EXPECT_GT(expected.size(), c.First == c.Last ? 0U : 100U);
        for (const TColumnScanPath path : SupportedColumnScanPaths()) {
            SCOPED_TRACE(::testing::Message() << "path " << static_cast<int>(path));
            const TColumnScanPath before = UseColumnScanPath(path);
            // EXPECT_EQ lets the loop go on after a mismatch, so the line that restores the former
            // path still runs.
            EXPECT_EQ(XYSteps(in), expected);
            UseColumnScanPath(before);
        }
    }
}

// The block loop of XYSteps against the point-by-point reference for every type with a
// routine, in every style, with and without colours, over the whole record and a part, in
// every vector width.
TEST(XYPointsTest, StepsEqualThePlainReference)
{
    // The 64-bit integer type is absent because XYSteps draws nothing for it, as
    // MismatchedSourcesDrawNothing checks.
    ExpectStepsAsReference<std::int8_t>(dtInt8);
    ExpectStepsAsReference<std::int16_t>(dtInt16);
    ExpectStepsAsReference<std::int32_t>(dtInt32);
    ExpectStepsAsReference<std::uint8_t>(dtUInt8);
    ExpectStepsAsReference<std::uint16_t>(dtUInt16);
    ExpectStepsAsReference<std::uint32_t>(dtUInt32);
    ExpectStepsAsReference<float>(dtFloat32);
    ExpectStepsAsReference<double>(dtFloat64);
}

} // namespace
} // namespace kelvara
