/*
 * Checks the geometry of the trigger symbol: its columns and rectangle, the strokes and triangles
 * of the kinds, the dimension marks, and where the rows of controls sit beside it. The expected
 * pixels come from one setup, height 200 with nothing below, and are written out as whole numbers
 * with fractions cut off. The last test works from a settings object instead, because the minimum
 * height depends on its kind, its auto flag and its conditions.
 */
#include "ui/instrument/core/TriggerDiagram.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

// Height 200 with no space below: R from 20 to 180; T 20, B 180, M 100, E1 73, E2 126.
constexpr std::int32_t Left = 100;

// Columns start one pixel inside Left and lie 3 apart, the column width passed in. The rectangle
// is as wide as all columns together: three columns give 100 + 3 * 3 = 109 as right edge, seven
// give 121.
TEST(TriggerDiagram, ColumnsAndRectangle)
{
    using enum TTriggerKind;
    struct TCase
    {
        TTriggerKind Kind;
        std::vector<std::int32_t> X;
    };
    const TCase cases[] = {
        {tkRisingEdge, {101, 104, 107}},
        {tkPulsePositive, {101, 104, 107, 110, 113}},
        {tkPeriodFalling, {101, 104, 107, 110, 113, 116, 119}},
    };
    for (const TCase &c : cases) {
        const TTriggerDiagram d = TriggerDiagram(c.Kind, Left, 200, 0, 3, false);
        EXPECT_EQ(d.X, c.X) << int(c.Kind);
        EXPECT_EQ(d.R, (TRect{Left, 20, Left + static_cast<std::int32_t>(c.X.size()) * 3, 180}));
    }
}

TEST(TriggerDiagram, StrokesOfTheKinds)
{
    using enum TTriggerKind;
    struct TCase
    {
        TTriggerKind Kind;
        std::vector<TTriggerStroke> Strokes;
        std::vector<TTriggerTriangle> Triangles;
    };
    // A stroke is a list of points and two flags, which are false where a case leaves them out.
    // The window line stops 4 short of T and B, at 24 and 176, to leave room for the triangles;
    // tkInWindow and tkOutWindow have the same numbers swapped, which turns the triangles round.
    // tkRuntPulseEither has neither strokes nor triangles.
    const TCase cases[] = {
        // A rising edge climbs from B to T, a falling edge drops.
        {tkRisingEdge, {{{{101, 180}, {104, 180}, {104, 20}, {107, 20}}, true, true}}, {}},
        {tkFallingEdge, {{{{101, 20}, {104, 20}, {104, 180}, {107, 180}}, true, true}}, {}},
        {tkInWindow, {{{{104, 24}, {104, 176}}}}, {{20, 24}, {180, 176}}},
        {tkOutWindow, {{{{104, 24}, {104, 176}}}}, {{24, 20}, {176, 180}}},
        {tkAnyEdge,
         {{{{101, 20}, {104, 20}, {104, 180}, {101, 180}}, true, true},
          {{{105, 100}, {107, 100}}, false, true}},
         {}},
        // Into the middle third from above and from below.
        {tkEnterWindow,
         {{{{101, 20}, {104, 20}, {104, 73}, {107, 73}}, true, true},
          {{{101, 180}, {104, 180}, {104, 126}, {107, 126}}, true, true}},
         {}},
        {tkExitWindow,
         {{{{101, 73}, {104, 73}, {104, 20}, {107, 20}}, true, true},
          {{{101, 126}, {104, 126}, {104, 180}, {107, 180}}, true, true}},
         {}},
        {tkPulseNegative,
         {{{{101, 20}, {104, 20}, {104, 180}, {110, 180}, {110, 20}, {113, 20}}, true, true}},
         {}},
        {tkPeriodRising,
         {{{{101, 180},
            {104, 180},
            {104, 20},
            {110, 20},
            {110, 180},
            {116, 180},
            {116, 20},
            {119, 20}},
           true,
           true}},
         {}},
        {tkRuntPulseEither, {}, {}},
    };
    for (const TCase &c : cases) {
        const TTriggerDiagram d = TriggerDiagram(c.Kind, Left, 200, 0, 3, false);
        EXPECT_EQ(d.Strokes, c.Strokes) << int(c.Kind);
        EXPECT_EQ(d.Triangles, c.Triangles) << int(c.Kind);
        // The window mark belongs to entering and leaving a window; tkInWindow and tkOutWindow do
        // without it.
        EXPECT_EQ(d.WindowMark.has_value(), c.Kind == tkEnterWindow || c.Kind == tkExitWindow);
    }
}

TEST(TriggerDiagram, DimensionMarks)
{
    using enum TTriggerKind;
    const TTriggerDiagram any = TriggerDiagram(tkAnyEdge, Left, 200, 0, 3, false);
    // With any edge the level sits in the middle, so one arrow comes from each end to M at 100.
    EXPECT_EQ(any.Arrows, (std::vector<TTriggerArrow>{{20, 100}, {180, 100}}));
    EXPECT_EQ(any.Ticks, (std::vector<std::int32_t>{20, 100, 180}));
    const TTriggerDiagram enter = TriggerDiagram(tkEnterWindow, Left, 200, 0, 3, false);
    // Ticks mark both ends and both borders of the middle third: 20 + 160 / 3 = 73 and 20 + 320 /
    // 3 = 126.
    EXPECT_EQ(enter.Ticks, (std::vector<std::int32_t>{20, 73, 126, 180}));
    const TTriggerDiagram runt = TriggerDiagram(tkRuntPulsePositive, Left, 200, 0, 3, false);
    EXPECT_EQ(runt.Arrows, (std::vector<TTriggerArrow>{{20, 180}}));
    EXPECT_EQ(runt.Ticks, (std::vector<std::int32_t>{20, 180}));
    EXPECT_TRUE(TriggerDiagram(tkRisingEdge, Left, 200, 0, 3, true).Ticks.empty());
}

TEST(TriggerDiagram, MinimumHeightAndRowPlaces)
{
    using enum TTriggerKind;
    using enum TTriggerCondition;
    TTriggerProperties props;
    props.SetHasAutoLevel(true);
    const TTriggerControlSizes sizes;
    props.SetKind(tkRisingEdge);
    EXPECT_EQ(TriggerMinimumSymbolHeight(props, sizes), 180);
    props.SetKind(tkAnyEdge);
    // The 40 is the 20 left free above and below the rectangle. Rows of this kind lie a quarter of
    // the rectangle apart, so 8 * 23 gives each quarter 46, twice 23.
    EXPECT_EQ(TriggerMinimumSymbolHeight(props, sizes), 8 * 23 + 40);
    // Falling edge with its auto check box and both condition times below.
    props.SetKind(tkFallingEdge);
    // Offering the condition is enough to reserve room for its times; none is selected here.
    props.SetConditions({tcInside});
    EXPECT_EQ(TriggerSpaceBelow(props, sizes), 19 + 39 + 23 + 23);
    // The minimum height includes the space below the symbol: 104 + 46 + 16 + 40 = 206.
    EXPECT_EQ(TriggerMinimumSymbolHeight(props, sizes), 104 + 2 * 23 + 16 + 40);

    struct TCase
    {
        // An empty optional means that the kind has no such row, which differs from a row at 0.
        TTriggerKind Kind;
        std::optional<std::int32_t> Level1, Level2, Hysteresis1, HysteresisLevel1, LockTop;
    };
    // T 20, B 180, M 100, Q1 60, Q3 140, E1 73, E2 126, S1 46, S2 153.
    const TCase cases[] = {
        {tkRisingEdge, 20, {}, 100, 180, {}},
        {tkFallingEdge, 180, {}, 100, 20, {}},
        {tkAnyEdge, 100, {}, 60, 20, 68},
        {tkInWindow, 20, 180, {}, {}, {}},
        {tkRuntPulsePositive, 20, 180, 140, 100, {}},
        {tkRuntPulseNegative, 20, 180, 60, 100, {}},
        {tkEnterWindow, 73, 126, 46, 20, 90},
        {tkExitWindow, 20, 180, 46, 73, 90},
    };
    for (const TCase &c : cases) {
        const TTriggerRowPlaces p = TriggerRowPlaces(c.Kind, 0, 200, 0, sizes);
        EXPECT_EQ(p.Level1, c.Level1) << int(c.Kind);
        EXPECT_EQ(p.Level2, c.Level2) << int(c.Kind);
        EXPECT_EQ(p.Hysteresis1, c.Hysteresis1) << int(c.Kind);
        EXPECT_EQ(p.HysteresisLevel1, c.HysteresisLevel1) << int(c.Kind);
        EXPECT_EQ(p.LockTop, c.LockTop) << int(c.Kind);
        // The condition row hangs below the rectangle's bottom at 180 and is the same for all
        // these kinds.
        EXPECT_EQ(p.ConditionTop, 180 + 10 + 18);
    }
}

} // namespace
} // namespace kelvara
