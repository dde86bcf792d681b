#include "display/lines/kernels/XYPoints.h"

#include "common/SampleRoutines.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace kelvara {
namespace {

using TKind = TXYStep::TKind;

// X = Y = the sample index, both scales showing 0..N - 1 on a rect whose mapping puts
// value v on column v and row (N - 1) - v.
struct TRamp
{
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
    ASSERT_EQ(steps.size(), 500U);
    EXPECT_EQ(steps.front(), (TXYStep{TKind::Move, 250, 749, -1}));
    EXPECT_EQ(steps.back(), (TXYStep{TKind::Line, 749, 250, -1}));
}

TEST(XYPointsTest, MismatchedSourcesDrawNothing)
{
    TRamp ramp(1000);
    std::vector<double> shorter(999, 0.0);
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
    in.Rect = {10, 20, 111, 71};
    EXPECT_EQ(XYSteps(in),
              (std::vector<TXYStep>{{TKind::Move, 10, 70, -1}, {TKind::Line, 110, 20, -1}}));

    // A window of no width is taken as 0.001 wide.
    TRamp ramp(10);
    ramp.Input.X.ScaleBounds = {0.5, 0.5};
    const TXYMapping m = XYMapping(ramp.Input);
    EXPECT_FLOAT_EQ(m.XFactor, 9 / 0.001F);
    EXPECT_FLOAT_EQ(m.XOffset, static_cast<float>(9 * -4.5 / 0.001));
}

TEST(XYPointsTest, DotsGapsAndPaletteColours)
{
    TRamp ramp(6);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    ramp.Samples = {0, 0, 1, nan, 3, 1e30};
    ramp.Input.Style = dsDot;
    // The first point places nothing; the repeated pixel is drawn once; the NaN is skipped.
    EXPECT_EQ(XYSteps(ramp.Input),
              (std::vector<TXYStep>{{TKind::Dot, 1, 4, -1},
                                    {TKind::Dot, 3, 2, -1},
                                    {TKind::Dot, 2147483647, -2147483647, -1}}));
    ramp.Input.Style = dsLinearInterpolation;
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
    EXPECT_EQ(entries, (std::vector<std::int32_t>{-1, 64, 128, 255, 0, 255}));
}

} // namespace
} // namespace kelvara
