/*
 * Checks the rules behind the trigger input panel as plain functions: input IDs to source bits,
 * seconds to text and back, the time-out buttons and their enabling, the source item, and the
 * layout with the diagram drawn over it. A time-out of -1 stands for infinite and 0 for triggering
 * at once, and that convention runs through the stepping, the controls and the active paths. The
 * diagram takes its coordinates from a finished layout, so a change to the layout moves both.
 */
#include "ui/instrument/core/TriggerInputRules.h"

#include <cmath>
#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(TriggerInputRulesTest, SpecialInputIdentifiersGiveTheirSourceBit)
{
    struct TCase
    {
        std::uint32_t ID;
        int Bit; // -1: no bit
    };
    // 0x1200001 gives the same bit as 0x200001, so the extra 0x1000000 is ignored, while the extra
    // 0x2000000 in 0x2200001 leads to no bit at all.
    for (const TCase c : {TCase{0x200000, 60},
                          TCase{0x200001, 58},
                          TCase{0x200002, 59},
                          TCase{0x300100, 63},
                          TCase{0x300200, 61},
                          TCase{0x300300, 57},
                          TCase{0x1200001, 58},
                          TCase{0x2200001, -1},
                          TCase{0x200003, -1},
                          TCase{0, -1}}) {
        SCOPED_TRACE(c.ID);
        // The 1 must be 64 bits wide, since the shifts go up to 63. The condition also keeps -1
        // from being used as a shift count.
        EXPECT_EQ(TriggerInputIDToFlag(c.ID), c.Bit < 0 ? 0 : std::uint64_t{1} << c.Bit);
    }
}

TEST(TriggerInputRulesTest, SecondsTextsAndTheirReading)
{
    EXPECT_EQ(TriggerSecondsText(0.1), u"100 ms");
    EXPECT_EQ(TriggerSecondsText(0.25), u"250 ms");
    EXPECT_EQ(TriggerSecondsText(10), u"10 s");
    struct TCase
    {
        std::u16string_view Text;
        std::optional<double> Value;
    };
    // The space before the unit is optional, as in 1.5s. 1e400 exceeds the range of a double and
    // counts as unreadable, not as infinite.
    for (const TCase &c : {TCase{u"2 ms", 0.002},
                           TCase{u"1.5s", 1.5},
                           TCase{u"20 µs", 20e-6},
                           TCase{u"abc", std::nullopt},
                           TCase{u"1e400", std::nullopt},
                           TCase{u"", std::nullopt}}) {
        SCOPED_TRACE(WideToUtf8(WideString(c.Text)));
        const std::optional<double> value = ReadTriggerSeconds(c.Text);
        // Ends the test on a mismatch, so that the dereferencing below cannot meet an empty
        // expected value.
        ASSERT_EQ(value.has_value(), c.Value.has_value());
        if (value) {
            EXPECT_NEAR(*value, *c.Value, 1e-15);
        }
    }
}

TEST(TriggerInputRulesTest, TheTimeOutButtonsWalkTheDecades)
{
    // Down from 0.1: 0.01, then 0; up from 0: 0.01, 0.1, 1, 10, then no more.
    EXPECT_DOUBLE_EQ(TimeOutStepDown(0.1), 0.01);
    EXPECT_EQ(TimeOutStepDown(0.01), 0);
    // Stepping down from infinite enters the scale at its top, 10. A value above the top, such as
    // 25, also comes down to 10.
    EXPECT_EQ(TimeOutStepDown(-1), 10);
    EXPECT_EQ(TimeOutStepDown(25), 10);
    EXPECT_DOUBLE_EQ(TimeOutStepDown(10), 1);
    double t = 0;
    for (double expected : {0.01, 0.1, 1.0, 10.0}) {
        // Each result is fed back in, so the steps must still hit the next decade when the value
        // carries a small rounding error.
        const std::optional<double> up = TimeOutStepUp(t);
        ASSERT_TRUE(up.has_value());
        EXPECT_DOUBLE_EQ(*up, expected);
        t = *up;
    }
    EXPECT_FALSE(TimeOutStepUp(10).has_value());
    // Infinite has nothing above it, just like 10, so there is no step up.
    EXPECT_FALSE(TimeOutStepUp(-1).has_value());
    // From a value between decades each button skips one.
    EXPECT_DOUBLE_EQ(*TimeOutStepUp(0.05), 1);
    EXPECT_DOUBLE_EQ(TimeOutStepDown(0.05), 0.001);
}

TEST(TriggerInputRulesTest, TimeOutControlsFollowBindingAndValue)
{
    // Without a binding the 0.1 passed in is ignored: nothing can be edited and no text is
    // offered.
    const TTimeOutControls unbound = TimeOutControls(false, 0.1, false);
    EXPECT_FALSE(unbound.EditEnabled || unbound.DownEnabled || unbound.UpEnabled);
    EXPECT_FALSE(unbound.Text.has_value());

    const TTimeOutControls zero = TimeOutControls(true, 0, true);
    EXPECT_TRUE(zero.EditEnabled);
    // The buttons follow the step rules: nothing lies below 0, and from 10 TimeOutStepUp gives no
    // value.
    EXPECT_FALSE(zero.DownEnabled);
    EXPECT_TRUE(zero.UpEnabled);
    EXPECT_EQ(zero.Text, WideString(u"0 s"));

    const TTimeOutControls ten = TimeOutControls(true, 10, true);
    EXPECT_FALSE(ten.UpEnabled);
    EXPECT_TRUE(ten.DownEnabled);

    // An infinite time-out has no number to show, so the text is empty and the edit is off while
    // the check box is ticked.
    const TTimeOutControls infinite = TimeOutControls(true, -1, false);
    EXPECT_FALSE(infinite.EditEnabled);
    EXPECT_TRUE(infinite.InfiniteChecked);
    EXPECT_FALSE(infinite.InfiniteEnabled);
    EXPECT_FALSE(infinite.Text.has_value());
}

TEST(TriggerInputRulesTest, TheSourceItemFollowsTheUsedInputs)
{
    // Item 0 means no input, items 1 to n a single input, and n + 1 a combination. With three
    // inputs the second alone gives 2 and two together give 4. A true first argument forces the
    // combination item, which is 0 + 1 = 1 when there are no inputs.
    EXPECT_EQ(TriggerSourceItem(false, {false, false, false}), 0);
    EXPECT_EQ(TriggerSourceItem(false, {false, true, false}), 2);
    EXPECT_EQ(TriggerSourceItem(false, {true, true, false}), 4);
    EXPECT_EQ(TriggerSourceItem(true, {false, true, false}), 4);
    EXPECT_EQ(TriggerSourceItem(true, {}), 1);
}

TEST(TriggerInputRulesTest, TheColumnOfTheWidestNamePlacesThePanels)
{
    // The name width of 120 shifts the columns by 30 against the narrow layout below: 38 instead
    // of 8 and 366 instead of 336, with 328 between them in both.
    const TTriggerInputLayout wide = TriggerInputLayout(120, 3, 17, true);
    EXPECT_EQ(wide.TimeOut.Left, 38);
    EXPECT_EQ(wide.Force.Left, 38);
    EXPECT_EQ(wide.Delay.Left, 366);
    // Check boxes and panels end on one vertical line.
    EXPECT_EQ(wide.TimeOut.Right, 148);
    EXPECT_EQ(wide.Rows[0].CheckBox.Right, 148);
    // Rows 18 apart below the force panel; odd rows' buttons staggered by 30.
    EXPECT_EQ(wide.Rows[0].Label.Top, 136);
    EXPECT_EQ(wide.Rows[1].Label.Top, 154);
    EXPECT_EQ(wide.Rows[1].KindButton.Left - wide.Rows[0].KindButton.Left, 30);
    // The delay panel centred on the rows.
    EXPECT_EQ(wide.Delay.Top, (8 + wide.Rows[2].CheckBox.Bottom + 10) / 2 - 43);
    EXPECT_EQ(wide.MinWidth, wide.Delay.Right + 25);
    // 126 + 54 + 20 = 200; each row adds its 18.
    EXPECT_EQ(wide.MinHeight, 126 + 3 * 18 + 20);

    // Narrow names keep the designed column; 30 rows count as 20 for the height; without
    // the delay panel the width ends just after its place.
    const TTriggerInputLayout many = TriggerInputLayout(40, 30, 17, false);
    EXPECT_EQ(many.TimeOut.Left, 8);
    EXPECT_EQ(many.Delay.Left, 336);
    EXPECT_EQ(many.MinHeight, 126 + 20 * 18 + 20);
    // 336 + 5: the place of the delay panel stays reserved in the columns although the panel is
    // missing.
    EXPECT_EQ(many.MinWidth, 341);
}

TEST(TriggerInputRulesTest, ActivePathsFollowTimeOutAndCheckBoxes)
{
    const TTriggerInputLayout layout = TriggerInputLayout(90, 2, 17, true);
    // With time-out 0 the trigger does not wait for an input, so the force and row paths are
    // inactive although both boxes are ticked.
    const TTriggerInputDiagram atOnce = TriggerInputDiagram(layout, 0, {true, true}, true);
    EXPECT_TRUE(atOnce.TimeOut.Active);
    EXPECT_FALSE(atOnce.Force.Active);
    EXPECT_FALSE(atOnce.Rows[0].Active || atOnce.Rows[1].Active);
    EXPECT_TRUE(atOnce.Delay.Active);

    // With an infinite time-out its own path is dead, the force path is live, and each row follows
    // its check box.
    const TTriggerInputDiagram waiting = TriggerInputDiagram(layout, -1, {false, true}, false);
    EXPECT_FALSE(waiting.TimeOut.Active);
    EXPECT_TRUE(waiting.Force.Active);
    EXPECT_FALSE(waiting.Rows[0].Active);
    EXPECT_TRUE(waiting.Rows[1].Active);
    // Without the delay panel the arrow ends at its place.
    EXPECT_EQ(waiting.Delay.To.X, layout.Delay.Left);
    EXPECT_EQ(waiting.Delay.From.X, layout.Delay.Left - 100);
    // The line starts at half the height of the check box, in whole pixels.
    EXPECT_EQ(waiting.Rows[1].From,
              (TPoint{118, (layout.Rows[1].CheckBox.Top + layout.Rows[1].CheckBox.Bottom) / 2}));
    // The gate is 100 wide and reaches from 8 to 10 below the last row, so it grows with the
    // number of rows.
    EXPECT_EQ(waiting.Gate,
              (TRect{layout.Rows[0].CheckBox.Left + 80,
                     8,
                     layout.Rows[0].CheckBox.Left + 180,
                     layout.Rows[1].CheckBox.Bottom + 10}));
}

} // namespace
} // namespace kelvara
