/*
 * Checks the trigger settings object: how levels, hystereses and hysteresis levels move each
 * other, how values step, print and read, when a change is announced, and which explanation and
 * panels follow from kind and input. Most tests share a fixture object whose OnChanged callback
 * counts into FChanges, and a test that checks the count resets it first. Levels and hystereses
 * are fractions, so 0.5 prints as 50 %, and times are in seconds. Several tables run through that
 * one object, so a case keeps what the case before it left unless it sets the value itself.
 */
#include "ui/instrument/core/TTriggerProperties.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kelvara {
namespace {

// Turns on all kinds, both levels and both hystereses, so a test on FProps finds one of them
// switched off only where it does so itself. Conditions and the auto flags stay as a new object
// has them; tests that need them set them.
class TriggerPropertiesTest : public ::testing::Test
{
protected:
    TriggerPropertiesTest()
    {
        // Installed before the other setters run, so FChanges may already be above 0 when a test
        // body starts. The callback captures this, which holds as long as FProps remains a member
        // of the fixture.
        FProps.OnChanged = [this] { ++FChanges; };
        FProps.SetKinds(TTriggerKinds::All());
        FProps.SetHasLevel(true);
        FProps.SetHasLevel2(true);
        FProps.SetHasHysteresis(true);
        FProps.SetHasHysteresis2(true);
    }

    TTriggerProperties FProps;
    int FChanges = 0;
};

// No kind is set at first, so the opening checks rely on the kind a new object starts with, one
// that puts the hysteresis level below the level: 0.6 - 0.1 = 0.5.
TEST_F(TriggerPropertiesTest, HysteresisLevelFollowsTheKindAndMovesTheLevelFromTheWrongSide)
{
    using enum TTriggerKind;
    using enum TTriggerValue;
    FProps.SetLevel(0.6);
    FProps.SetHysteresis(0.1);
    EXPECT_DOUBLE_EQ(FProps.HysteresisLevel(), 0.5);
    FChanges = 0;
    // 0.7 lies above the level of 0.6, the side where this kind can have no hysteresis level. The
    // level is pulled up to 0.7 and the hysteresis shrinks to 0 instead of turning negative.
    FProps.SetHysteresisLevel(0.7);
    EXPECT_DOUBLE_EQ(FProps.Level(), 0.7);
    EXPECT_EQ(FProps.Hysteresis(), 0);
    // Level and hysteresis both changed, yet listeners hear of it once.
    EXPECT_EQ(FChanges, 1);
    // On the right side only the hysteresis moves.
    FProps.SetHysteresisLevel(0.4);
    EXPECT_DOUBLE_EQ(FProps.Hysteresis(), 0.3);
    EXPECT_DOUBLE_EQ(FProps.Level(), 0.7);

    struct TCase
    {
        TTriggerKind Kind;
        double Level1, Level2, Hysteresis1, Hysteresis2;
        double HysteresisLevel1, HysteresisLevel2;
    };
    // The sign and the base level depend on the kind. A falling edge adds: 0.6 + 0.1 = 0.7. A
    // positive runt takes its first hysteresis level from level 2: 0.2 + 0.1 = 0.3. Any edge uses
    // level 1 twice, 0.6 + 0.1 = 0.7 and 0.6 - 0.2 = 0.4. Entering a window goes outwards from
    // both levels, 0.6 + 0.1 and 0.2 - 0.1. In the last case 0.05 - 0.1 and 0.2 + 0.9 leave the
    // range and end at 0 and 1.
    const TCase cases[] = {
        {tkFallingEdge, 0.6, 0.2, 0.1, 0.1, 0.7, 0.3},
        {tkRuntPulsePositive, 0.6, 0.2, 0.1, 0.1, 0.3, 0.3},
        {tkAnyEdge, 0.6, 0.2, 0.1, 0.2, 0.7, 0.4},
        {tkEnterWindow, 0.6, 0.2, 0.1, 0.1, 0.7, 0.1},
        {tkRisingEdge, 0.05, 0.2, 0.1, 0.9, 0, 1}, // clamped
    };
    for (const TCase &c : cases) {
        // The kind comes first and all four values follow, so nothing from the case before reaches
        // the results.
        FProps.SetKind(c.Kind);
        FProps.SetLevel(c.Level1);
        FProps.SetLevel2(c.Level2);
        FProps.SetHysteresis(c.Hysteresis1);
        FProps.SetHysteresis2(c.Hysteresis2);
        EXPECT_NEAR(FProps.HysteresisLevel(), c.HysteresisLevel1, 1e-12) << int(c.Kind);
        EXPECT_NEAR(FProps.HysteresisLevel2(), c.HysteresisLevel2, 1e-12) << int(c.Kind);
    }
    // Any edge: a second hysteresis level above the level lifts the level.
    FProps.SetKind(tkAnyEdge);
    FProps.SetLevel(0.5);
    // For this kind the second hysteresis level belongs below the level, so 0.8 against a level of
    // 0.5 is on the wrong side.
    FProps.SetHysteresisLevel2(0.8);
    EXPECT_DOUBLE_EQ(FProps.Level(), 0.8);
    EXPECT_EQ(FProps.Hysteresis2(), 0);
}

TEST_F(TriggerPropertiesTest, StepsOnTheirGrids)
{
    using enum TTriggerKind;
    using enum TTriggerValue;
    struct TCase
    {
        TTriggerValue Which;
        double From;
        bool Up;
        double To;
    };
    // Levels step to the next multiple of 0.025 and not by a fixed distance: 0.51 goes up to
    // 0.525, not to 0.535. A hysteresis stops at 0 and 1, whereas a level may step past 1.
    const TCase cases[] = {
        {Level, 0.5, true, 0.525},   {Level, 0.51, true, 0.525}, {Level, 0.5, false, 0.475},
        {Level, 1.0, true, 1.025},   // the settings object clamps levels, not the steps
        {Hysteresis, 0.995, true, 1}, {Hysteresis, 0.0, false, 0},
    };
    for (const TCase &c : cases) {
        // The table holds just Level and Hysteresis; a case with another value would be set and
        // read as a hysteresis here.
        if (c.Which == Level) {
            FProps.SetLevel(c.From);
        } else {
            FProps.SetHysteresis(c.From);
        }
        FProps.Step(c.Which, c.Up);
        const double result = c.Which == Level ? FProps.Level() : FProps.Hysteresis();
        EXPECT_NEAR(result, c.To, 1e-12) << static_cast<int>(c.Which) << " " << c.From;
    }
    // A hysteresis level steps on the level grid and is set as hysteresis level.
    FProps.SetKind(tkRisingEdge);
    FProps.SetLevel(0.6);
    FProps.SetHysteresis(0.11);
    // The hysteresis level starts at 0.6 - 0.11 = 0.49, off the grid, and the next grid point
    // below is 0.475. The level stays, so the hysteresis has to grow to 0.125.
    FProps.Step(HysteresisLevel, false);
    EXPECT_NEAR(FProps.HysteresisLevel(), 0.475, 1e-12);
}

TEST_F(TriggerPropertiesTest, TextsAndTheirReading)
{
    using enum TTriggerValue;
    FProps.SetLevel(0.5);
    EXPECT_EQ(FProps.Text(Level), u"50.00 %");
    EXPECT_TRUE(FProps.ReadText(Level, u"60 %"));
    EXPECT_DOUBLE_EQ(FProps.Level(), 0.6);

    FProps.SetLevelMode(TTriggerLevelMode::tlmAbsolute);
    // The range maps the fraction linearly: -10 + 0.75 * 20 = 5 V, and back (5 + 10) / 20 = 0.75.
    FProps.SetRange(-10, 10, u"V");
    FProps.SetLevel(0.75);
    EXPECT_EQ(FProps.Text(Level), u"5 V");
    // Moves the level away first, so that the reading below has to bring 0.75 back itself.
    FProps.SetLevel(0);
    EXPECT_TRUE(FProps.ReadText(Level, u"5 V"));
    EXPECT_DOUBLE_EQ(FProps.Level(), 0.75);
    // Hystereses stay in percent.
    FProps.SetHysteresis(0.1);
    EXPECT_EQ(FProps.Text(Hysteresis), u"10.00 %");

    FProps.SetConditionTime(0.001);
    EXPECT_EQ(FProps.Text(ConditionTime), u"1 ms");
    EXPECT_TRUE(FProps.ReadText(ConditionTime, u"2 ms"));
    EXPECT_DOUBLE_EQ(FProps.ConditionTime(), 0.002);

    // What does not read, or reads as no finite number, changes nothing.
    FChanges = 0;
    // 1e400 is beyond the largest double, so it has the form of a number but gives no finite
    // value.
    for (const std::u16string_view text : {u"abc", u"", u"1e400 V"}) {
        EXPECT_FALSE(FProps.ReadText(Level, text));
    }
    EXPECT_FALSE(FProps.ReadText(Hysteresis, u"1e400 %"));
    EXPECT_FALSE(FProps.ReadText(ConditionTime, u"1e400 s"));
    // A range without span reads no level.
    FProps.SetRange(3, 3, u"V");
    EXPECT_FALSE(FProps.ReadText(Level, u"3 V"));
    // Dividing by an infinite span would turn 3 V into level 0, a plausible but wrong value, so
    // the level must still be 0.75 at the end.
    FProps.SetRange(0, std::numeric_limits<double>::infinity(), u"V");
    EXPECT_FALSE(FProps.ReadText(Level, u"3 V"));
    // Covers the two SetRange calls as well, which therefore must not announce anything.
    EXPECT_EQ(FChanges, 0);
    EXPECT_DOUBLE_EQ(FProps.Level(), 0.75);
}

TEST_F(TriggerPropertiesTest, SettersActOnlyOnDifferentValuesAndCollectChangesInABracket)
{
    using enum TTriggerKind;
    using enum TTriggerCondition;
    FProps.SetLevel(0.5);
    FChanges = 0;
    FProps.SetLevel(0.5);
    EXPECT_EQ(FChanges, 0);
    // NaN compares unequal even to itself, so the second call also counts as a different value and
    // both are announced.
    FProps.SetLevel(std::nan(""));
    FProps.SetLevel(std::nan(""));
    EXPECT_EQ(FChanges, 2);
    // Display-only setters announce nothing.
    FProps.SetLevelMode(TTriggerLevelMode::tlmAbsolute);
    FProps.SetRange(0, 5, u"A");
    FProps.SetHasAutoLevel(true);
    FProps.SetID(7);
    FProps.SetKinds({tkRisingEdge});
    EXPECT_EQ(FChanges, 2);

    FChanges = 0;
    // Brackets nest: the inner EndUpdate stays silent, and the outer one sends a single
    // announcement for all setters called in between.
    FProps.BeginUpdate();
    FProps.BeginUpdate();
    FProps.SetLevel(0.3);
    FProps.SetHysteresis(0.2);
    FProps.SetConditions({tcNone, tcLongerThan});
    FProps.SetCondition(tcLongerThan);
    FProps.EndUpdate();
    EXPECT_EQ(FChanges, 0);
    FProps.EndUpdate();
    EXPECT_EQ(FChanges, 1);
    // A bracket in which nothing changed announces nothing on closing.
    FProps.BeginUpdate();
    FProps.EndUpdate();
    EXPECT_EQ(FChanges, 1);
}

TEST_F(TriggerPropertiesTest, PeriodExplanationFrequencyAndCaptions)
{
    using enum TTriggerKind;
    using enum TTriggerCondition;
    FProps.SetKind(tkPeriodRising);
    FProps.SetConditions({tcShorterThan, tcLongerThan, tcInside, tcOutside});
    FProps.SetCondition(tcLongerThan);
    FProps.SetConditionTime(0.001);
    // The argument picks the first (false) or second (true) condition time. The frequency is the
    // reciprocal, 1 / 0.001 s = 1 kHz, and the second text is empty because tcLongerThan uses one
    // time.
    EXPECT_EQ(FProps.FrequencyText(false), u"(1 kHz)");
    EXPECT_EQ(FProps.FrequencyText(true), u"");
    // The text key is built from numbers for kind and condition, here 13 for tkPeriodRising and 2
    // for tcLongerThan, so renumbering either enumeration would change the keys.
    EXPECT_EQ(FProps.Explanation(), (TTriggerExplanation{0x100475, "TK13_TC2", 0}));
    EXPECT_EQ(FProps.ConditionTimeCaptionSuffix(false), u" (\u0394t)");
    EXPECT_EQ(FProps.ConditionTimeCaptionSuffix(true), u"");
    FProps.SetCondition(tcOutside);
    // tcOutside uses two times, so the second one now gets a caption suffix of its own.
    EXPECT_EQ(FProps.ConditionTimeCaptionSuffix(true), u" (t2)");
    // No frequency for other kinds.
    FProps.SetKind(tkPulsePositive);
    EXPECT_EQ(FProps.FrequencyText(false), u"");
}

TEST_F(TriggerPropertiesTest, ExplanationsOfAllInputs)
{
    using enum TTriggerKind;
    using enum TTriggerCondition;
    struct TCase
    {
        const char *Name;
        TTriggerKinds Kinds;
        std::uint32_t ID;
        TTriggerKind Kind;
        TTriggerConditions Conditions;
        bool Digital;
        TTriggerExplanation Expected;
    };
    // Without kinds the key comes from the input ID in decimal, without its top byte: 0xFF200001
    // becomes 0x200001, which is 2097153, and 0x123 becomes 291. ID 0 gives an empty key. An input
    // without level adds _DIGITAL to the key.
    const TCase cases[] = {
        {"no kinds", {}, 0xFF200001, tkRisingEdge, {}, false, {0x1003C6, "TIID2097153", 0}},
        {"no kinds, unknown", {}, 0x123, tkRisingEdge, {}, false, {0, "TIID291", 0}},
        {"no kinds, no id", {}, 0, tkRisingEdge, {}, false, {0, "", 0}},
        {"digital rising", {tkRisingEdge}, 0, tkRisingEdge, {}, true,
         {0x1003C3, "TK0_TC0_DIGITAL", 0}},
        {"digital window", {tkInWindow}, 0, tkInWindow, {}, true, {0, "TK2_TC0_DIGITAL", 0}},
        {"window", {tkInWindow}, 0, tkInWindow, {}, false, {0x1003B0, "TK2_TC0", 714}},
        // Without conditions on offer the condition counts as none.
        {"pulse", {tkPulsePositive}, 0, tkPulsePositive, {}, false, {0, "TK7_TC0", 716}},
        {"pulse inside", {tkPulsePositive}, 0, tkPulsePositive, {tcInside}, false,
         {0x100427, "TK7_TC3", 716}},
    };
    for (const TCase &c : cases) {
        // A new object for each case, since the fixture has settings that these cases must not
        // inherit.
        TTriggerProperties props;
        props.SetKinds(c.Kinds);
        props.SetID(c.ID);
        props.SetKind(c.Kind);
        props.SetConditions(c.Conditions);
        // Set in all cases, even where tcInside is not on offer; those expect TC0, which shows
        // that the offered set decides.
        props.SetCondition(tcInside);
        props.SetHasLevel(!c.Digital);
        EXPECT_EQ(props.Explanation(), c.Expected) << c.Name;
    }
}

TEST_F(TriggerPropertiesTest, PanelsFollowKindAndInput)
{
    using enum TTriggerKind;
    using enum TTriggerCondition;
    using enum TTriggerValue;
    struct TCase
    {
        TTriggerKind Kind;
        bool Level2, Hysteresis1, Hysteresis2;
    };
    // Hysteresis1 also stands for the hysteresis level and the auto hysteresis panel, which appear
    // with it. The lock ties two hystereses together and so needs both.
    const TCase cases[] = {
        {tkRisingEdge, false, true, false},       {tkInWindow, true, false, false},
        {tkAnyEdge, false, true, true},           {tkEnterWindow, true, true, true},
        {tkPulseWidthEither, true, false, false}, {tkRuntPulseEither, true, true, true},
        {tkPeriodFalling, false, true, false},
    };
    FProps.SetHasAutoLevel(true);
    FProps.SetHasAutoHysteresis(true);
    for (const TCase &c : cases) {
        FProps.SetKind(c.Kind);
        const TTriggerPanels p = FProps.Panels();
        EXPECT_TRUE(p.Level1);
        EXPECT_EQ(p.Level2, c.Level2) << int(c.Kind);
        EXPECT_EQ(p.Hysteresis1, c.Hysteresis1) << int(c.Kind);
        EXPECT_EQ(p.HysteresisLevel1, c.Hysteresis1) << int(c.Kind);
        EXPECT_EQ(p.Hysteresis2, c.Hysteresis2) << int(c.Kind);
        EXPECT_EQ(p.Lock, c.Hysteresis1 && c.Hysteresis2) << int(c.Kind);
        EXPECT_TRUE(p.AutoLevel);
        EXPECT_EQ(p.AutoHysteresis, c.Hysteresis1) << int(c.Kind);
    }
    // What the input lacks stays hidden, whatever the kind.
    FProps.SetKind(tkEnterWindow);
    FProps.SetHasHysteresis2(false);
    // The auto level flag is still on, but without a level its panel goes too.
    FProps.SetHasLevel(false);
    TTriggerPanels p = FProps.Panels();
    EXPECT_FALSE(p.Hysteresis2);
    EXPECT_FALSE(p.Lock);
    EXPECT_FALSE(p.Level1);
    EXPECT_FALSE(p.AutoLevel);
    EXPECT_FALSE(p.Condition);
    // The test offers conditions without selecting one. tcShorterThan brings the first time panel
    // but not the second.
    FProps.SetConditions({tcNone, tcShorterThan});
    p = FProps.Panels();
    EXPECT_TRUE(p.Condition);
    EXPECT_TRUE(p.ConditionTime1);
    EXPECT_FALSE(p.ConditionTime2);
}

TEST(TriggerKindTables, ListOrderAndOpposites)
{
    using enum TTriggerKind;
    // The result follows a fixed list order and not the order written here.
    EXPECT_EQ(KindsInListOrder({tkPeriodFalling, tkAnyEdge, tkInWindow, tkFallingEdge}),
              (std::vector<TTriggerKind>{tkFallingEdge, tkAnyEdge, tkInWindow, tkPeriodFalling}));
    // Double-click opposites pair up; the symmetrical kinds keep themselves.
    for (std::size_t i = 0; i < 15; ++i) {
        const auto kind = static_cast<TTriggerKind>(i);
        EXPECT_EQ(TriggerKindInfo(TriggerKindInfo(kind).Opposite).Opposite, kind) << i;
    }
    EXPECT_EQ(TriggerKindInfo(tkRisingEdge).Opposite, tkFallingEdge);
    EXPECT_EQ(TriggerKindInfo(tkAnyEdge).Opposite, tkAnyEdge);
}

} // namespace
} // namespace kelvara
