/*
 * Checks colour scaling, the points computed for markers, an OR gate and arrows, and the
 * conversion between shortcuts and their texts. The shape tests compare geometry in whole pixels
 * and draw nothing, so they need no screen. Each test passes its own input and depends on no other
 * test.
 */
#include "common/ColorRoutines.h"
#include "common/ShapeRoutines.h"
#include "common/ShortCutRoutines.h"
#include "platform/rtl/Exception.h"

#include <cmath>
#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(ColorRoutinesTest, ScalesChannelsRoundingHalvesToEven)
{
    EXPECT_EQ(ScaleColor(clWhite, 0.5), ColorFromRGB(128, 128, 128));
    EXPECT_EQ(ScaleColor(ColorFromRGB(5, 3, 200), 0.5), ColorFromRGB(2, 2, 100));
    EXPECT_EQ(ScaleColor(ColorFromRGB(10, 20, 30), 0), clBlack);
    // The limit works on each channel by itself: 50, 100 and 25 become 60, 100 and 60.
    EXPECT_EQ(ScaleColorAtLeast(ColorFromRGB(100, 200, 50), 0.5, ColorFromRGB(60, 60, 60)),
              ColorFromRGB(60, 100, 60));
    // The factor must lie from 0 to 1. NaN is reported with an exception type of its own.
    EXPECT_THROW(ScaleColor(clWhite, 1.01), ERangeError);
    EXPECT_THROW(ScaleColor(clWhite, -0.01), ERangeError);
    EXPECT_THROW(ScaleColor(clWhite, std::nan("")), EInvalidOp);
}

TEST(ShapeRoutinesTest, MarkerGeometryOfEachShape)
{
    using TKind = TMarkerGeometry::TKind;
    const TPoint c{100, 50};
    // 0 and 10 lie just outside the shape numbers and give nothing to draw.
    EXPECT_EQ(MarkerGeometry(0, c, 9).Kind, TKind::None);
    EXPECT_EQ(MarkerGeometry(10, c, 9).Kind, TKind::None);

    // The radius is half the size, cut to a whole number: 9 gives 4. Polygons repeat their first
    // point at the end to close the outline.
    const TMarkerGeometry triangle = MarkerGeometry(1, c, 9); // radius 4
    EXPECT_EQ(triangle.Kind, TKind::Polygon);
    // 0.8660254 * 4 = 3.46 rounds to 3.
    EXPECT_EQ(triangle.Points, (std::vector<TPoint>{{100, 47}, {104, 53}, {96, 53}, {100, 47}}));
    const TMarkerGeometry star = MarkerGeometry(3, c, 20);
    // Ten corners and the closing point.
    ASSERT_EQ(star.Points.size(), 11u);
    EXPECT_EQ(star.Points[2], (TPoint{110, 47})); // (9.51, -3.09)
    EXPECT_EQ(MarkerGeometry(7, c, 4).Points,
              (std::vector<TPoint>{{98, 48}, {102, 48}, {102, 52}, {98, 52}, {98, 48}}));
    // Size 1 has radius 0: every point is the centre.
    for (const TPoint &p : MarkerGeometry(4, c, 1).Points) {
        EXPECT_EQ(p, c);
    }
    const TMarkerGeometry circle = MarkerGeometry(5, c, 7);
    EXPECT_EQ(circle.Kind, TKind::Ellipse);
    // Size 7 gives radius 3, so the bounds reach 3 to each side of the centre.
    EXPECT_EQ(circle.Bounds, (TRect{97, 47, 103, 53}));
    const TMarkerGeometry cross = MarkerGeometry(8, c, 4);
    ASSERT_EQ(cross.Kind, TKind::Lines);
    // With radius 2 the line starts at 98, 48 but ends at 103, 53, one pixel beyond 102, 52. The
    // other line and both strokes of the plus also run one pixel past the radius at their far end.
    EXPECT_EQ(cross.Lines[0], std::make_pair(TPoint{98, 48}, TPoint{103, 53}));
    EXPECT_EQ(cross.Lines[1], std::make_pair(TPoint{102, 48}, TPoint{97, 53}));
    const TMarkerGeometry plus = MarkerGeometry(9, c, 4);
    EXPECT_EQ(plus.Lines[0], std::make_pair(TPoint{100, 48}, TPoint{100, 53}));
    EXPECT_EQ(plus.Lines[1], std::make_pair(TPoint{98, 50}, TPoint{103, 50}));
}

TEST(ShapeRoutinesTest, OrGateOutlineTruncatesDivisions)
{
    // Two thirds of 70 is 46.67 and half of 31 is 15.5; the outline has 46 and 15, where rounding
    // would give 47 and 16.
    const auto p = OrGateSymbolPoints({0, 0, 70, 31});
    const std::array<TPoint, 10> expected = {TPoint{0, 0},
                                             {10, 10},
                                             {10, 20},
                                             {0, 31},
                                             {35, 31},
                                             {46, 31},
                                             {70, 15},
                                             {46, 0},
                                             {35, 0},
                                             {0, 0}};
    EXPECT_EQ(p, expected);
}

TEST(ShapeRoutinesTest, ArrowShaftAndHeads)
{
    const TArrowGeometry single = ArrowLineGeometry({0, 0}, {100, 0}, 10, false);
    EXPECT_TRUE(single.HasShaft);
    EXPECT_EQ(single.ShaftFrom, (TPoint{0, 0}));
    // The shaft stops at the base of the head, 10 before the tip, and the head spreads half its
    // length to each side.
    EXPECT_EQ(single.ShaftTo, (TPoint{90, 0}));
    ASSERT_EQ(single.HeadCount, 1);
    EXPECT_EQ(single.Heads[0], (std::array<TPoint, 3>{TPoint{100, 0}, {90, 5}, {90, -5}}));

    const TArrowGeometry both = ArrowLineGeometry({0, 0}, {0, 100}, 10, true);
    EXPECT_EQ(both.ShaftFrom, (TPoint{0, 10}));
    EXPECT_EQ(both.ShaftTo, (TPoint{0, 90}));
    ASSERT_EQ(both.HeadCount, 2);
    // The second head has its tip at the start point and faces away from the shaft.
    EXPECT_EQ(both.Heads[1], (std::array<TPoint, 3>{TPoint{0, 0}, {-5, 10}, {5, 10}}));

    // Shorter than two heads with both ends: only the heads.
    const TArrowGeometry heads = ArrowLineGeometry({0, 0}, {15, 0}, 10, true);
    EXPECT_FALSE(heads.HasShaft);
    EXPECT_EQ(heads.HeadCount, 2);
    // One head takes 10 of the 15, which leaves a shaft of 5; at a length of exactly 10 nothing is
    // left.
    EXPECT_TRUE(ArrowLineGeometry({0, 0}, {15, 0}, 10, false).HasShaft);
    EXPECT_FALSE(ArrowLineGeometry({0, 0}, {10, 0}, 10, false).HasShaft);

    // Equal ends give no direction to point a head in.
    const TArrowGeometry none = ArrowLineGeometry({5, 5}, {5, 5}, 10, true);
    EXPECT_EQ(none.HeadCount, 0);
    EXPECT_FALSE(none.HasShaft);
}

TEST(ShortCutRoutinesTest, TextsAndParsing)
{
    struct TCase
    {
        TShortCut ShortCut;
        const char16_t *Text;
    };
    // The text names modifiers in the order Alt, Ctrl, Shift, whatever order the flags are
    // combined in.
    const TCase cases[] = {{ShortCutOf('A', scCtrl), u"Ctrl+A"},
                           {ShortCutOf('5', scShift | scCtrl), u"Ctrl+Shift+5"},
                           {ShortCutOf(vkF1 + 11, scAlt | scCtrl), u"Alt+Ctrl+F12"},
                           {ShortCutOf(vkDelete, scAlt | scShift | scCtrl), u"Alt+Ctrl+Shift+Del"},
                           {ShortCutOf(vkReturn, 0), u"Enter"},
                           {ShortCutOf(vkPrior, scShift), u"Shift+PgUp"}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.Text));
        EXPECT_EQ(ShortCutToText(c.ShortCut), c.Text);
        EXPECT_EQ(TextToShortCut(c.Text), c.ShortCut);
    }
    // Reading is looser than writing: case and the order of modifiers do not matter.
    EXPECT_EQ(TextToShortCut(u"shift+ctrl+a"), ShortCutOf('A', scCtrl | scShift));
    // Function keys run from F1 to F12 without a leading zero, and a modifier needs a known key
    // after it. Anything else gives 0, the value for no shortcut.
    for (const char16_t *bad : {u"", u"Ctrl+", u"Ctrl+Foo", u"F0", u"F13", u"F05", u"AB", u"+A"}) {
        SCOPED_TRACE(WideToUtf8(bad));
        EXPECT_EQ(TextToShortCut(bad), 0);
    }
    EXPECT_EQ(ShortCutToText(0), u"");
    // A key without a name gives an empty text, not a lone "Ctrl+".
    EXPECT_EQ(ShortCutToText(ShortCutOf(0xFF, scCtrl)), u"");
}

TEST(ShortCutRoutinesTest, AddsModifiers)
{
    const TShortCut ctrlS = ShortCutOf('S', scCtrl);
    // The number is a set of bits: 1 is Ctrl, 2 is Shift, 4 is Alt. They are added to the
    // modifiers already there, so 1 leaves Ctrl+S unchanged. Values outside 0 to 7, or an empty
    // shortcut, give 0.
    EXPECT_EQ(ShortCutWithModifiers(ctrlS, 0), ctrlS);
    EXPECT_EQ(ShortCutWithModifiers(ctrlS, 1), ctrlS);
    EXPECT_EQ(ShortCutWithModifiers(ctrlS, 2), ShortCutOf('S', scCtrl | scShift));
    EXPECT_EQ(ShortCutWithModifiers(ShortCutOf(vkF1, 0), 7),
              ShortCutOf(vkF1, scCtrl | scShift | scAlt));
    EXPECT_EQ(ShortCutWithModifiers(ctrlS, 8), 0);
    EXPECT_EQ(ShortCutWithModifiers(ctrlS, -1), 0);
    EXPECT_EQ(ShortCutWithModifiers(0, 3), 0);
    EXPECT_EQ(ShortCutModifierPrefix(5), u"Alt+Ctrl+");
}

} // namespace
} // namespace kelvara
