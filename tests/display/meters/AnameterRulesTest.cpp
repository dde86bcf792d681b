#include "display/meters/AnameterRules.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>

namespace kelvara {
namespace {

constexpr double Pi = std::numbers::pi;
constexpr TColor Red = 0x0000FF;
constexpr TColor Green = 0x008000;

TMeterAngles DefaultDial()
{
    return LimitMeterAngles(-Pi / 4, 3 * Pi / 2);
}

TEST(AnameterRulesTest, AnglesOutsideTheirLimitsAreReplaced)
{
    const struct
    {
        double Start, Sweep, WantStart, WantSweep;
    } cases[] = {
        {-2, 7, 3 * Pi / 2, Pi / 2},
        {-Pi / 2, Pi, 3 * Pi / 2, Pi},
        {3 * Pi / 2, 2 * Pi, 3 * Pi / 2, 2 * Pi},
        {0, 1, 0, Pi / 2},
        {-Pi / 4, 3 * Pi / 2, -Pi / 4, 3 * Pi / 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Start);
        const TMeterAngles angles = LimitMeterAngles(c.Start, c.Sweep);
        EXPECT_DOUBLE_EQ(c.WantStart, angles.Start);
        EXPECT_DOUBLE_EQ(c.WantSweep, angles.Sweep);
    }
}

TEST(AnameterRulesTest, DialsKeepTheirAspectAndHub)
{
    const TAnameterLayout layout = CalculateAnameterLayout(DefaultDial(), {});
    EXPECT_EQ(150, layout.MinWidth);
    EXPECT_EQ(128, layout.MinHeight);
    EXPECT_DOUBLE_EQ(0.5, layout.HubXScale);
    EXPECT_NEAR(0.586, layout.HubYScale, 0.001);
    // At its minimum size the hub stands where it was laid out, and the scale is unchanged.
    const TAnameterGeometry geometry = GeometryForSize(layout, 150, 128);
    EXPECT_EQ((TPoint{75, 75}), geometry.Hub);
    EXPECT_EQ(150, geometry.S);
    EXPECT_EQ(300, GeometryForSize(layout, 300, 256).S);

    // A quarter dial from the left up to the top: taller than wide is not possible, the
    // right and down extents shrink to their least.
    const TAnameterLayout quarter = CalculateAnameterLayout(LimitMeterAngles(0, Pi / 2), {});
    EXPECT_EQ(150, quarter.MinWidth);
    EXPECT_EQ(150, quarter.MinHeight);
    EXPECT_NEAR(75.0 / 90, quarter.HubXScale, 1e-9);
    EXPECT_NEAR(75.0 / 90, quarter.HubYScale, 1e-9);
}

TEST(AnameterRulesTest, AutoLabelsShareTheirPrefix)
{
    const struct
    {
        double Min, Max;
        bool AutoPrefix, AutoPrefixUnit;
        std::vector<WideString> Texts;
        WideString Prefix;
    } cases[] = {
        {0, 0.002, true, true, {u"0", u"0.5", u"1", u"1.5", u"2"}, u"m"},
        {-2000, 0, true, true, {u"-2", u"-1.5", u"-1", u"-0.5", u"0"}, u"k"},
        {1000, 5000, true, true, {u"1", u"2", u"3", u"4", u"5"}, u"k"},
        {-1, 1, true, true, {u"-1", u"-0.5", u"0", u"0.5", u"1"}, u""},
        // Ends in different groups: no common prefix.
        {0.001, 1.001, true, true, {u"0.001", u"0.251", u"0.501", u"0.751", u"1"}, u""},
        // Each label with its own prefix.
        {0, 2000, true, false, {u"0", u"500", u"1k", u"1.5k", u"2k"}, u""},
        {0, 1, true, false, {u"0", u"250m", u"500m", u"750m", u"1"}, u""},
        {0, 1234.5, true, false, {u"0", u"309", u"617", u"926", u"1.23k"}, u""},
        {0, 0.002, false, false, {u"0", u"0.0005", u"0.001", u"0.0015", u"0.002"}, u""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Max);
        const TAnameterLabels labels =
            CalculateAutoLabels(c.Min, c.Max, c.AutoPrefix, c.AutoPrefixUnit, DefaultDial());
        EXPECT_EQ(c.Texts, labels.Texts);
        EXPECT_EQ(c.Prefix, labels.UnitPrefix);
    }
    const TAnameterLabels labels = CalculateAutoLabels(0, 1, true, true, DefaultDial());
    const double step = 3 * Pi / 2 / 5;
    ASSERT_EQ(5u, labels.Angles.size());
    EXPECT_DOUBLE_EQ(-Pi / 4 + step / 2, labels.Angles[0]);
    EXPECT_DOUBLE_EQ(-Pi / 4 + 4.5 * step, labels.Angles[4]);
    ASSERT_EQ(4u, labels.SubAngles.size());
    EXPECT_DOUBLE_EQ(labels.Angles[1] + step / 2, labels.SubAngles[1]);
    ASSERT_EQ(8u, labels.SubSubAngles.size());
    EXPECT_DOUBLE_EQ(labels.Angles[0] + 3 * step / 4, labels.SubSubAngles[1]);
}

TEST(AnameterRulesTest, NeedlePositionsAndSmallMoves)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        double Value, Min, Max, Pos;
    } cases[] = {
        {nan, 0, 1, 0},
        {-5, 0, 1, 0},
        {5, 0, 1, 1},
        {0.25, 0, 1, 0.25},
        {3, -1, 7, 0.5},
        // An empty range keeps the needle at the minimum.
        {2, 2, 2, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Value);
        EXPECT_DOUBLE_EQ(c.Pos, NeedlePosition(c.Value, c.Min, c.Max));
    }
    EXPECT_FALSE(NeedleMoves(0.5, 0.501));
    EXPECT_TRUE(NeedleMoves(0.5, 0.504));
    EXPECT_TRUE(NeedleMoves(0.5, 0.496));
    // From the first label to the last.
    const TMeterAngles dial = DefaultDial();
    EXPECT_DOUBLE_EQ(CalculateAutoLabels(0, 1, true, true, dial).Angles[0],
                     NeedleAngle(0, dial, 5));
    EXPECT_DOUBLE_EQ(CalculateAutoLabels(0, 1, true, true, dial).Angles[4],
                     NeedleAngle(1, dial, 5));
}

TEST(AnameterRulesTest, NeedleAndItsEraseSquares)
{
    const TAnameterGeometry geometry;
    // Straight up.
    const auto triangles = NeedleTriangles(geometry, Pi / 2);
    EXPECT_EQ((TPoint{75, 15}), triangles[0][0]);
    EXPECT_EQ((TPoint{75, 75 - 15}), triangles[6][0]);
    // The tail reaches behind the hub, one corner on each side.
    EXPECT_GT(triangles[0][1].Y, 75);
    EXPECT_GT(triangles[0][2].Y, 75);
    EXPECT_EQ(150, triangles[0][1].X + triangles[0][2].X);
    EXPECT_NE(triangles[0][1].X, triangles[0][2].X);
    const auto squares = NeedleEraseSquares(geometry, Pi / 2);
    // Half side Round(0.11 × 150 / 2) = 8, centred from behind the hub to the tip.
    EXPECT_EQ((TRect{67, 82, 84, 99}), squares[0]);
    EXPECT_EQ((TRect{67, 7, 84, 24}), squares[5]);
    // Every corner of every layer lies in one of the squares.
    for (const auto &triangle : triangles) {
        for (const TPoint p : triangle) {
            bool covered = false;
            for (const TRect &r : squares) {
                covered =
                    covered || (p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom);
            }
            EXPECT_TRUE(covered) << p.X << "," << p.Y;
        }
    }
}

TEST(AnameterRulesTest, BandsOverlapAndGradeBetweenColours)
{
    const TMeterAngles dial = DefaultDial();
    const double share = dial.Sweep / 4;
    const std::vector<TPie> pies = BandPies({Red, Green, Green, Green, Red}, dial, 150);
    // Two gradients of Round(150 / 150 × 100 / 5) = 20 pies and two plain bands.
    ASSERT_EQ(42u, pies.size());
    EXPECT_EQ(Red, pies[0].Color);
    EXPECT_DOUBLE_EQ(dial.Start, pies[0].Start);
    EXPECT_EQ(ColorFromRGB(255 - 242, 122, 0), pies[19].Color); // 19/20 of the way
    EXPECT_EQ(Green, pies[20].Color);
    EXPECT_DOUBLE_EQ(dial.Start + share, pies[20].Start);
    EXPECT_DOUBLE_EQ((dial.Start + 2 * share * 1.01) * 1.02, pies[20].End);
    EXPECT_EQ(Green, pies[21].Color);
    EXPECT_EQ(Green, pies[22].Color);
    EXPECT_EQ(ColorFromRGB(242, 6, 0), pies[41].Color);
    // The last band ends at the end of the sweep without overlap.
    EXPECT_DOUBLE_EQ(dial.Start + dial.Sweep, pies[41].End);
    // Neighbouring gradient pies overlap by half a step.
    const double d = (dial.Start + share * 1.01 - dial.Start) / 20;
    EXPECT_NEAR(pies[0].Start + 1.5 * d, pies[0].End, 1e-12);

    // Without colours one gradient from green to red; with one colour a single pie.
    const std::vector<TPie> plain = BandPies({}, dial, 150);
    ASSERT_EQ(100u, plain.size());
    EXPECT_EQ(Green, plain.front().Color);
    ASSERT_EQ(1u, BandPies({Red}, dial, 150).size());
}

TEST(AnameterRulesTest, PiesTurnIntoQtAngles)
{
    // From the left edge clockwise up to the top: Qt draws from 90° counter-clockwise 90°.
    const TQtPieAngles quarter = QtPieAngles({0, Pi / 2, 0});
    EXPECT_EQ(90 * 16, quarter.Start);
    EXPECT_EQ(90 * 16, quarter.Span);
    const TQtPieAngles bottom = QtPieAngles({Pi, 3 * Pi / 2, 0});
    EXPECT_EQ(-90 * 16, bottom.Start);
    EXPECT_EQ(90 * 16, bottom.Span);
}

TEST(AnameterRulesTest, FaceSizesFollowTheScale)
{
    const TAnameterGeometry small;
    TAnameterGeometry large;
    large.S = 300;
    const std::vector<WideString> longLabels{u"-0.5", u"0"};
    const std::vector<WideString> shortLabels{u"0", u"1"};
    EXPECT_EQ(6, LabelFontSize(small, longLabels, 3 * Pi / 2));
    EXPECT_EQ(12, LabelFontSize(large, longLabels, 3 * Pi / 2));
    EXPECT_EQ(8, LabelFontSize(small, shortLabels, 3 * Pi / 2));
    EXPECT_EQ(6, LabelFontSize(small, shortLabels, Pi / 2));
    EXPECT_EQ((std::vector<std::size_t>{0, 2, 4}), DrawnLabels(5, Pi / 2));
    EXPECT_EQ(5u, DrawnLabels(5, Pi).size());
    EXPECT_EQ(18, UnitFontSize(small, 1, Pi / 2));
    EXPECT_EQ(16, UnitFontSize(small, 2, Pi / 2)); // (5 + 5) × 1.6
    EXPECT_EQ(1, UnitFontSize(small, 3, 3 * Pi / 2));
    // Ticks: five major, four medium and eight small ones, the small ones one pixel wide.
    const auto ticks = FaceTicks(small, CalculateAutoLabels(0, 1, true, true, DefaultDial()));
    ASSERT_EQ(17u, ticks.size());
    EXPECT_EQ(1, ticks[0].Width);
    EXPECT_EQ(1, ticks[16].Width);
    EXPECT_EQ(3, FaceTicks(large, CalculateAutoLabels(0, 1, true, true, DefaultDial()))[0].Width);
}

TEST(AnameterRulesTest, LayersShadeFromHalfToFull)
{
    const auto colors = LayerColors(0xFF0000);
    EXPECT_EQ(0x800000u, colors[0]);
    EXPECT_EQ(0xFF0000u, colors[6]);
    const auto discs = HubDiscs({});
    EXPECT_NEAR(15, discs[0].Width(), 1);
    EXPECT_LT(discs[6].Width(), discs[0].Width());
}

} // namespace
} // namespace kelvara
