/*
 * Checks a needle dial by reading back its geometry, angles, labels, needle position and painted
 * pixels. The fixture gives each test a fresh 150 × 128 dial ranged 0 to 1 with its face already
 * rendered. Tests then set values or ranges and look either at the numbers or at a snapshot of the
 * picture.
 */
#include "display/meters/ui/TAnameter.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>

namespace kelvara {
namespace {

constexpr double Pi = std::numbers::pi;

class AnameterTest : public ::testing::Test
{
protected:
    AnameterTest()
    {
        FMeter.BGColors = {0x0000FF, 0x008000, 0x008000, 0x008000, 0x0000FF};
        FMeter.resize(150, 128);
        FMeter.SetMinMaxValue(0, 1);
        FMeter.RenderFace();
    }

    TAnameter FMeter;
};

TEST_F(AnameterTest, DefaultDial)
{
    EXPECT_EQ((TPoint{150, 128}), FMeter.MinSize());
    EXPECT_EQ((TPoint{75, 75}), FMeter.Geometry().Hub);
    EXPECT_EQ(150, FMeter.Geometry().S);
    EXPECT_EQ(TAnaAxisType::atAuto, FMeter.AxisType());
    EXPECT_EQ(u"V", FMeter.ValueUnit());
    EXPECT_DOUBLE_EQ(-Pi / 4 + 3 * Pi / 4, FMeter.ValueUnitPlace());
    // Neither -2 nor 7 is taken over as given; the angles read back as 3π/2 and π/2.
    FMeter.SetStartMeterAngle(-2, 7);
    EXPECT_DOUBLE_EQ(3 * Pi / 2, FMeter.Angles().Start);
    EXPECT_DOUBLE_EQ(Pi / 2, FMeter.Angles().Sweep);
}

TEST_F(AnameterTest, NeedlePositions)
{
    // NaN has no place on the scale, so the needle rests at the low end.
    FMeter.SetValue(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(0, FMeter.Position());
    FMeter.SetValue(0.5);
    EXPECT_EQ(0.5, FMeter.Position());
    // A move by 0.001 of the range leaves the needle at 0.5, while 0.004 moves it.
    FMeter.SetValue(0.501);
    EXPECT_EQ(0.5, FMeter.Position());
    FMeter.SetValue(0.504);
    EXPECT_EQ(0.504, FMeter.Position());
    // Equal bounds keep the range.
    FMeter.SetMinMaxValue(2, 2);
    EXPECT_EQ(1, FMeter.MaxValue());
    // The value is still 0.504, far above the new maximum of 0.002, so the position stops at 1.
    // The labels count in thousandths: 0.0015 reads 1.5 with the prefix m.
    FMeter.SetMinMaxValue(0, 0.002);
    EXPECT_EQ(u"m", FMeter.Labels().UnitPrefix);
    EXPECT_EQ(u"1.5", FMeter.Labels().Texts[3]);
    EXPECT_EQ(1, FMeter.Position());
}

TEST_F(AnameterTest, AMovedNeedleRepaintsOnlyItsNeighbourhood)
{
    FMeter.SetValue(0.2);
    // Taking the picture settles earlier painting, so the rectangle read below stems from the move
    // from 0.2 to 0.7 alone.
    FMeter.Snapshot();
    FMeter.SetValue(0.7);
    const TRect pending = FMeter.PendingUpdateRect();
    EXPECT_FALSE(pending == TRect{});
    EXPECT_LT(pending.Width() * pending.Height(), 150 * 128);
    const QImage moved = FMeter.Snapshot();
    // A second dial painted at 0.7 from the start is the reference: a repaint limited to the
    // rectangle must leave no trace of the needle at 0.2.
    TAnameter fresh;
    fresh.BGColors = FMeter.BGColors;
    fresh.resize(150, 128);
    fresh.SetMinMaxValue(0, 1);
    fresh.RenderFace();
    fresh.SetValue(0.7);
    EXPECT_EQ(fresh.Snapshot(), moved);
    // The needle lies over the face: the tip differs from the background.
    const TPoint onNeedle = PolarPoint(FMeter.Geometry(), FMeter.NeedleAngleNow(), 0.2);
    const QRgb needle = moved.pixel(onNeedle.X, onNeedle.Y);
    EXPECT_GE(qBlue(needle), 128); // one of the shades of blue
    EXPECT_EQ(0, qRed(needle) + qGreen(needle));
}

} // namespace
} // namespace kelvara
