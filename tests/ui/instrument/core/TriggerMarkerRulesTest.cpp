/*
 * Checks the arithmetic that places, draws and drags a trigger marker, first through plain
 * functions and then as whole drags against a fake device. The bounds and pixel tests use a scale
 * on which row = 300 - 200 x ratio, so a level of 0.5 lies at row 200 and a hysteresis of 0.1 is
 * 20 rows long. The fixture tests go from Press through Update to Release or Escape, read the
 * result back from the raw device values, and count the change notices to see how often a drag
 * wrote.
 */
#include "ui/instrument/core/TriggerMarkerRules.h"

#include "platform/rtl/Exception.h"
#include "ui/instrument/core/MarkerTriggerFake.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace kelvara {
namespace {

using test::TChangeLog;
using test::TFakeDevice;

using test::Fine;

// A vertical scale whose channel range spans rows 300 (low) to 100 (high).
constexpr TRangePixels Range{300, 100};

// Level2 and Hysteresis2 keep their defaults; a case that needs a second edge sets them
// afterwards.
TMarkerValues Edge(TTriggerKind kind, double level, double hysteresis)
{
    TMarkerValues values;
    values.Kind = kind;
    values.Level = level;
    values.Hysteresis = hysteresis;
    return values;
}

TEST(TriggerMarkerRulesTest, KindTables)
{
    using enum TTriggerKind;
    struct TCase
    {
        TTriggerKind Kind;
        std::int32_t Columns;
        TTriggerKind Opposite;
    };
    for (const TCase &c : {TCase{tkRisingEdge, 3, tkFallingEdge},
                           TCase{tkFallingEdge, 3, tkRisingEdge},
                           TCase{tkInWindow, 3, tkOutWindow},
                           TCase{tkAnyEdge, 3, tkAnyEdge},
                           TCase{tkEnterWindow, 3, tkExitWindow},
                           TCase{tkPulsePositive, 5, tkPulseNegative},
                           TCase{tkPulseWidthEither, 3, tkPulseWidthEither},
                           TCase{tkRuntPulseNegative, 3, tkRuntPulsePositive},
                           TCase{tkRuntPulseEither, 3, tkRuntPulseEither},
                           TCase{tkPeriodFalling, 7, tkPeriodRising}}) {
        EXPECT_EQ(MarkerColumnCount(c.Kind), c.Columns) << static_cast<int>(c.Kind);
        EXPECT_EQ(OppositeKind(c.Kind), c.Opposite) << static_cast<int>(c.Kind);
        // Flipping has to be its own inverse, so each row is tested in both directions. A kind
        // without a counterpart, such as tkAnyEdge, maps to itself.
        EXPECT_EQ(OppositeKind(c.Opposite), c.Kind) << static_cast<int>(c.Kind);
    }
    // A band below runs from the level down by the hysteresis: a rising edge at 0.5 with 0.1
    // covers 0.4 to 0.5, a falling one 0.5 to 0.6.
    EXPECT_TRUE(BandBelowFirst(tkRisingEdge));
    EXPECT_FALSE(BandBelowFirst(tkFallingEdge));
    EXPECT_TRUE(BandBelowSecond(tkEnterWindow));
    EXPECT_TRUE(HasSecondEdge(tkRuntPulseEither));
    EXPECT_FALSE(HasWindowMarks(tkRuntPulseEither));
}

TEST(TriggerMarkerRulesTest, ChannelRangeOnTheScale)
{
    // No source range: the bars, exchanged for a negative probe gain.
    TRangePixels r = ChannelRangePixels(300, 100, false, std::nullopt, 0, 1);
    EXPECT_DOUBLE_EQ(r.B, 300);
    EXPECT_DOUBLE_EQ(r.E, 100);
    r = ChannelRangePixels(300, 100, true, std::nullopt, 0, 1);
    EXPECT_DOUBLE_EQ(r.B, 100);
    EXPECT_DOUBLE_EQ(r.E, 300);
    // The scale shows -10 .. 10, the channel spans -5 .. 5.
    r = ChannelRangePixels(300, 100, false, TSourceRange{-5, 5}, -10, 10);
    // 20 units over 200 rows make 10 rows per unit. -5 lies 5 units above the low end, 300 - 50 =
    // 250, and 5 lies 15 units above it, 300 - 150 = 150.
    EXPECT_DOUBLE_EQ(r.B, 250);
    EXPECT_DOUBLE_EQ(r.E, 150);
    // A scale of no span keeps its bars.
    r = ChannelRangePixels(300, 100, false, TSourceRange{-5, 5}, 2, 2);
    EXPECT_DOUBLE_EQ(r.B, 300);
    EXPECT_DOUBLE_EQ(r.E, 100);
}

TEST(TriggerMarkerRulesTest, PixelToRatioUsesTheMarkersOrigin)
{
    // Marker top at row 197: client row 23 is scale row 220, ratio 0.4.
    const TRatioHit hit = PixelToRatio(23, Range, 197);
    EXPECT_NEAR(hit.Ratio, 0.4, 1e-12);
    // The tolerance is 2.5 pixels expressed as a share of the 200 rows, 0.0125, which is the value
    // the hover and press tests pass in.
    EXPECT_DOUBLE_EQ(hit.Tolerance, 2.5 / 200);
    // No pixel span: ratio 1, only an exact hit.
    const TRatioHit none = PixelToRatio(5, TRangePixels{100, 100}, 0);
    EXPECT_DOUBLE_EQ(none.Ratio, 1);
    EXPECT_DOUBLE_EQ(none.Tolerance, 0);
}

TEST(TriggerMarkerRulesTest, BoundsFollowTheSpanOfTheKind)
{
    using enum TTriggerKind;
    struct TCase
    {
        TMarkerValues Values;
        bool Vertical;
        bool Inverted;
        TMarkerBounds Expected;
        // Cases that leave this out use the vertical range; the inverted and the horizontal case
        // give {100, 300}, where pixels grow with the ratio.
        TRangePixels Pixels = Range;
    };
    // A window spans from level to level and ignores the hysteresis: 0.2 is row 260 and 0.7 is row
    // 160, so the top is 157 and the height 100 + 8 = 108.
    TMarkerValues window = Edge(tkInWindow, 0.2, 0.05);
    window.Level2 = 0.7;
    TMarkerValues runt = Edge(tkRuntPulseEither, 0.5, 0.1);
    runt.Level2 = 0.9; // outside the first band: the bounds follow level 1 only
    // Bounds are left, top, width, height. For the rising edge the level is row 200 and the band
    // edge 0.4 is row 220, so the top is 200 - 3 = 197 and the height 20 + 8 = 28. The falling
    // band reaches up to row 180, hence 177. Widths are three pixels per column: 3, 7 and 5
    // columns give 9, 21 and 15. The horizontal marker covers 180 to 200, starts at 177 and is 27
    // long, one less than the vertical 28.
    for (const TCase &c : {
             TCase{Edge(tkRisingEdge, 0.5, 0.1), true, false, {7, 197, 9, 28}},
             TCase{Edge(tkFallingEdge, 0.5, 0.1), true, false, {7, 177, 9, 28}},
             TCase{Edge(tkPeriodRising, 0.5, 0.1), true, false, {7, 197, 21, 28}},
             TCase{Edge(tkPulsePositive, 0.5, 0.1), true, false, {7, 177, 15, 28}},
             // A negative probe gain: the range's ends exchanged, the band above the level.
             TCase{Edge(tkRisingEdge, 0.5, 0.1), true, true, {7, 177, 9, 28}, {100, 300}},
             TCase{window, true, false, {7, 157, 9, 108}},
             TCase{runt, true, false, {7, 197, 9, 28}},
             // Horizontal: columns grow to the right, Top kept.
             TCase{Edge(tkRisingEdge, 0.5, 0.1), false, false, {177, 4, 27, 9}, {100, 300}},
         }) {
        // The last argument is the position across the scale. It comes back unchanged, as the left
        // edge (7) or, for a horizontal marker, as the top (4).
        EXPECT_EQ(MarkerBoundsFor(c.Values, c.Pixels, c.Vertical, c.Inverted, c.Vertical ? 7 : 4),
                  c.Expected)
            << static_cast<int>(c.Values.Kind) << c.Vertical << c.Inverted;
    }
    // Values that give no finite pixel never reach a conversion unchecked.
    EXPECT_THROW(
        (void)MarkerBoundsFor(
            Edge(tkRisingEdge, std::numeric_limits<double>::quiet_NaN(), 0), Range, true, false, 0),
        EInvalidOp);
}

TEST(TriggerMarkerRulesTest, SymbolStrokesOfARisingEdge)
{
    using enum TTriggerKind;
    using enum TSymbolOpKind;
    // Marker 9 wide with its top at row 197: p0 = 300 - 197.
    const std::vector<TSymbolOp> ops =
        SymbolOps(Edge(tkRisingEdge, 0.5, 0.1), 0, 9, 3, 103, -200, true);
    // With p0 = 103 and a span of -200 the level is at 103 - 100 = 3 and the band edge at 103 - 80
    // = 23. The stroke enters on the lower row, climbs at x = 4 and leaves on the upper row, three
    // pixels to each side.
    const std::vector<TSymbolOp> expected{
        {Move3d, 1, 23, true}, {Line3d, 4, 23, false}, {Line3d, 4, 3, false}, {Line3d, 7, 3, true}};
    EXPECT_EQ(ops, expected);
}

TEST(TriggerMarkerRulesTest, SymbolStrokesOfWindowsAndSecondEdges)
{
    using enum TTriggerKind;
    using enum TSymbolOpKind;
    TMarkerValues enter = Edge(tkEnterWindow, 0.2, 0.1);
    enter.Level2 = 0.25;
    enter.Hysteresis2 = 0.1; // 0.15 .. 0.25 overlaps 0.2 .. 0.3
    std::vector<TSymbolOp> ops = SymbolOps(enter, 0, 9, 3, 100, -100, true);
    // The assertion stops the test here, because the checks below index the first four entries.
    ASSERT_GE(ops.size(), 4U);
    EXPECT_EQ(ops[0].Kind, DottedPen);
    // The bands share 0.2 to 0.25, which is rows 80 and 75 on this scale. That part is drawn
    // dotted before the solid pen comes back.
    EXPECT_EQ(ops[1], (TSymbolOp{MoveEx, 4, 75, false}));
    EXPECT_EQ(ops[2], (TSymbolOp{LineEx, 4, 80, false}));
    EXPECT_EQ(ops[3].Kind, SolidPen);
    // Both kinds of switch are counted together, so a colour that is set but not reset changes the
    // total.
    EXPECT_EQ(std::count_if(ops.begin(),
                            ops.end(),
                            [](const TSymbolOp &op) {
                                return op.Kind == AlternateColors || op.Kind == DefaultColors;
                            }),
              2);
    // On paper there are no colour switches; apart from the overlap nothing changes either.
    ops = SymbolOps(enter, 0, 9, 3, 100, -100, false);
    EXPECT_EQ(std::count_if(ops.begin(),
                            ops.end(),
                            [](const TSymbolOp &op) { return op.Kind == AlternateColors; }),
              0);

    TMarkerValues in = Edge(tkInWindow, 0.8, 0);
    in.Level2 = 0.2;
    ops = SymbolOps(in, 0, 9, 3, 100, -100, true);
    // The levels are rows 20 and 80. A Triangle carries two rows instead of a column and a row:
    // the level and a row four pixels further inside. The connecting line runs between those inner
    // rows, 24 and 76.
    const std::vector<TSymbolOp> expected{{SolidBrush, 0, 0, false},
                                          {Triangle, 20, 24, false},
                                          {Triangle, 80, 76, false},
                                          {Move3d, 4, 24, false},
                                          {Line3d, 4, 76, false}};
    EXPECT_EQ(ops, expected);
}

TEST(TriggerMarkerRulesTest, HoverAndPressTargets)
{
    using enum TTriggerKind;
    const TMarkerValues rising = Edge(tkRisingEdge, 0.5, 0.1);
    // The handles are the level 0.5 and the band edge 0.4. 0.41 is 0.01 from the edge and so
    // within 0.0125, while 0.45 is 0.05 away from both.
    EXPECT_TRUE(HoverHitsValue(rising, {0.41, 0.0125}));
    EXPECT_FALSE(HoverHitsValue(rising, {0.45, 0.0125}));
    // Weights come in the order level, hysteresis, level 2, hysteresis 2, with trailing zeros left
    // off, and tell how far each value moves with the pointer. At the band edge, -1 enlarges the
    // hysteresis as the pointer goes down. At the level, {1, 1} raises both values so that the far
    // edge stays at 0.4. Between them, {1} shifts the whole band.
    EXPECT_EQ(DragWeights(rising, {0.40, 0.0125}), (std::vector<double>{0, -1}));
    EXPECT_EQ(DragWeights(rising, {0.50, 0.0125}), (std::vector<double>{1, 1}));
    EXPECT_EQ(DragWeights(rising, {0.45, 0.0125}), (std::vector<double>{1}));

    TMarkerValues runt = Edge(tkRuntPulseEither, 0.5, 0.1);
    runt.Level2 = 0.9;
    // Hovering near the second level splits; pressing there moves level 1.
    EXPECT_TRUE(HoverHitsValue(runt, {0.9, 0.0125}));
    EXPECT_EQ(DragWeights(runt, {0.9, 0.0125}), (std::vector<double>{1}));

    TMarkerValues exit = Edge(tkExitWindow, 0.3, 0.1);
    exit.Level2 = 0.7;
    exit.Hysteresis2 = 0.1;
    // The bands are 0.2 to 0.3 and 0.7 to 0.8. The outer edge at 0.8 changes the second
    // hysteresis, a press inside a band moves that band's level, and 0.5, between the levels,
    // moves both and so keeps their distance.
    EXPECT_EQ(DragWeights(exit, {0.8, 0.0125}), (std::vector<double>{0, 0, 0, 1}));
    EXPECT_EQ(DragWeights(exit, {0.25, 0.0125}), (std::vector<double>{1}));
    EXPECT_EQ(DragWeights(exit, {0.75, 0.0125}), (std::vector<double>{0, 0, 1}));
    EXPECT_EQ(DragWeights(exit, {0.5, 0.0125}), (std::vector<double>{1, 0, 1}));

    TMarkerValues any = Edge(tkAnyEdge, 0.5, 0.1);
    any.Hysteresis2 = 0.05;
    // The second band hangs below level 1 here, so its edge is 0.5 - 0.05 = 0.45 and a move down
    // enlarges it.
    EXPECT_EQ(DragWeights(any, {0.45, 0.0125}), (std::vector<double>{0, 0, 0, -1}));
}

TEST(TriggerMarkerRulesTest, PrintLayout)
{
    // 100 wide: 5 off each side, 90 left, 89 odd, pen Round(89 x 0.9 / 3) = 27.
    const TPrintLayout layout = PrintLayoutFor(10, 100, 3);
    EXPECT_EQ(layout.AbsoluteLeft, 15);
    EXPECT_EQ(layout.Width, 89);
    EXPECT_EQ(layout.PenWidth, 27);
    // Too small for the rule: still one pixel.
    EXPECT_EQ(PrintLayoutFor(0, 2, 7).PenWidth, 1);
}

TEST(TriggerMarkerRulesTest, MenuChannelsAndClicks)
{
    // Mask 0b1011 has bits 0, 1 and 3. The marker's own channel 1 is left out, so 0 and 3 remain.
    // With a single channel there is no other, even if every bit is set.
    EXPECT_EQ(OtherSourceChannels(4, 1, 0b1011), (std::vector<std::int32_t>{0, 3}));
    EXPECT_TRUE(OtherSourceChannels(1, 0, -1).empty());
    EXPECT_TRUE(OtherSourceChannels(2, 0, 0b01).empty());
    EXPECT_EQ(ClickKind(true, false, false), TMarkerClick::FlipKeepBand);
    EXPECT_EQ(ClickKind(false, true, false), TMarkerClick::FlipKeepLevel);
    // Both modifiers together act like a plain click.
    EXPECT_EQ(ClickKind(true, true, false), TMarkerClick::ToggleWindow);
    EXPECT_EQ(ClickKind(false, false, false), TMarkerClick::ToggleWindow);
}

using TNotifyingSettings = test::TNotifyingTriggerSettings;

// Next channel-trigger settings on a fake device, with a log of the change notices.
class TriggerMarkerDragTest : public ::testing::Test
{
protected:
    using enum TTriggerKind;
    TriggerMarkerDragTest()
    {
        Device.Values[0] = Device.Values[1] = -1;
        Set(tkRisingEdge, 0.5, 0.1);
        // The starting values go straight into the device before the handler is added, so the log
        // holds just what a test causes.
        Settings->AddChangeHandler(Changes.Handler());
    }
    // Changes is declared after Settings and is destroyed before it, so the handler has to go
    // first; otherwise Settings would be left with a handler into a dead log.
    ~TriggerMarkerDragTest() override { Settings->RemoveChangeHandler(Changes.Handler()); }

    void Set(TTriggerKind kind, double level, double hysteresis)
    {
        // The device holds the kind as one set bit, not as its number. Level (11) and hysteresis
        // (12) are whole counts of 1 / Fine, cut off toward zero.
        Device.Values[9] = std::int64_t{1} << static_cast<int>(kind);
        Device.Values[11] = static_cast<std::int64_t>(level * Fine);
        Device.Values[12] = static_cast<std::int64_t>(hysteresis * Fine);
    }
    double Value(int index) const { return static_cast<double>(Device.Values[index]) / Fine; }

    TFakeDevice Device;
    // Settings is made from Device, so Device must stay declared above it: it is then built first
    // and destroyed last.
    TOwned<TNotifyingSettings> Settings = Device.MakeSettings<TNotifyingSettings>();
    TChangeLog Changes;
    TTriggerMarkerDrag Drag;
};

TEST_F(TriggerMarkerDragTest, DraggingTheBandEdgePastTheLevelPushesTheLevel)
{
    Drag.Press(*Settings, {0.4, 0.0125});
    EXPECT_TRUE(Drag.IsClick());
    EXPECT_TRUE(Drag.Update(*Settings, 0.55, 1.0));
    EXPECT_FALSE(Drag.IsClick());
    // Moving the edge from 0.4 to 0.55 would make the hysteresis 0.1 - 0.15 = -0.05. It stops at
    // 0.001 instead and the level gives way to 0.55 + 0.001, both in one notice.
    EXPECT_NEAR(Value(12), 0.001, 1e-12);
    EXPECT_NEAR(Value(11), 0.551, 1e-12);
    EXPECT_EQ(Changes.Masks.size(), 1U);
    // Back down: the band grows again from the pushed level.
    Drag.Release(*Settings, 0.45);
    EXPECT_FALSE(Drag.Dragging());
    // The level does not return to its value at the press: 0.551 stays, and the hysteresis becomes
    // 0.551 - 0.45 = 0.101.
    EXPECT_NEAR(Value(11), 0.551, 1e-12);
    EXPECT_NEAR(Value(12), 0.101, 1e-12);
}

TEST_F(TriggerMarkerDragTest, WritesAtMostEveryFifthOfASecondAndAtTheRelease)
{
    Drag.Press(*Settings, {0.45, 0.0125});
    std::vector<double> writes;
    // The steps run from 10.05 s to 11 s. A write at 10.05 and then one every 0.2 s make five at
    // most.
    for (int step = 1; step <= 20; ++step) {
        const double now = 10 + step * 0.05;
        if (Drag.Update(*Settings, 0.45 + step * 0.001, now)) {
            writes.push_back(now);
        }
    }
    for (std::size_t i = 1; i < writes.size(); ++i) {
        EXPECT_GT(writes[i] - writes[i - 1], 0.2 - 1e-9);
    }
    EXPECT_LE(writes.size(), 5U);
    EXPECT_EQ(Changes.Masks.size(), writes.size());
    Drag.Release(*Settings, 0.47);
    // Release takes no time and writes whatever the interval, so the final position is not lost to
    // the rate limit.
    EXPECT_EQ(Changes.Masks.size(), writes.size() + 1);
    // The press was inside the band, so just the level moves: 0.5 + (0.47 - 0.45) = 0.52.
    EXPECT_NEAR(Value(11), 0.52, 1e-12);
    EXPECT_NEAR(Value(12), 0.1, 1e-12);
}

TEST_F(TriggerMarkerDragTest, EscRestoresThePressInOneNotice)
{
    using enum TTriggerKind;
    Drag.Press(*Settings, {0.5, 0.0125});
    ASSERT_TRUE(Drag.Update(*Settings, 0.6, 1.0));
    // The kind changes outside the drag, yet Escape restores it together with the level and the
    // hysteresis.
    Settings->SetKind(tkFallingEdge);
    Changes.Masks.clear();
    EXPECT_TRUE(Drag.Escape(*Settings));
    EXPECT_EQ(Changes.Masks.size(), 1U);
    EXPECT_EQ(Settings->GetKind(), tkRisingEdge);
    EXPECT_NEAR(Value(11), 0.5, 1e-12);
    EXPECT_NEAR(Value(12), 0.1, 1e-12);
    EXPECT_FALSE(Drag.Dragging());
    // The first Escape ended the drag, so a second one has nothing to restore and reports false.
    EXPECT_FALSE(Drag.Escape(*Settings));
}

TEST_F(TriggerMarkerDragTest, CtrlClickKeepsTheBandShiftClickTheLevel)
{
    using enum TTriggerKind;
    TTriggerMarkerDrag::FlipKind(*Settings, tkRisingEdge, true);
    EXPECT_EQ(Settings->GetKind(), tkFallingEdge);
    // The rising band covers 0.4 to 0.5, below its level. A falling band lies above its level, so
    // the level has to drop to 0.4 for the same band to stay covered.
    EXPECT_NEAR(Settings->GetLevel(), 0.4, 1e-12);
    EXPECT_NEAR(Settings->GetHysteresis(), 0.1, 1e-12);
    EXPECT_EQ(Changes.Masks.size(), 1U);

    Settings->SetKind(tkRisingEdge);
    Settings->SetLevel(0.5);
    TTriggerMarkerDrag::FlipKind(*Settings, tkRisingEdge, false);
    EXPECT_EQ(Settings->GetKind(), tkFallingEdge);
    // Here the level stays, and the band changes over to its other side.
    EXPECT_NEAR(Settings->GetLevel(), 0.5, 1e-12);
}

} // namespace
} // namespace kelvara
