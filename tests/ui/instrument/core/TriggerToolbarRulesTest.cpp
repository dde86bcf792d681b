/*
 * Tests the rules behind the trigger toolbar and a knob that holds a value: stepping ratio
 * settings, swapping time-outs, giving sources their shortcuts, the texts on the items, and the
 * knob's limits, mouse input and geometry. The step, time-out, shortcut and geometry tests need no
 * fixture. The item text and knob tests run in fixtures that fill the global text tables and empty
 * them again, since those tables outlive a single test. The knob fixture records callbacks in
 * lists, so tests can check the order and number of notices as well as the values.
 */
#include "ui/instrument/core/TriggerToolbarRules.h"

#include "StepSettingsFake.h"
#include "common/ShortCutRoutines.h"
#include "instruments/trigger/TChannelTriggerSettings.h"
#include "instruments/trigger/TInstrumentTriggerSettings.h"
#include "instruments/trigger/TriggerTexts.h"
#include "support/CatalogueTexts.h"
#include "ui/instrument/core/ScopeActionRules.h"
#include "ui/instrument/core/TValueControlModel.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara {
namespace {

using test::TStepSettingsFake;

constexpr std::int64_t Ratio(double value)
{
    // The cast cuts toward zero, so the result can lie just below the exact share of the full
    // range.
    return static_cast<std::int64_t>(value * static_cast<double>(FullRatio));
}

class TriggerToolbarRulesTest : public ::testing::Test
{
protected:
    TriggerToolbarRulesTest() { test::FillTextTablesFromCatalogue(); }
    ~TriggerToolbarRulesTest() override
    {
        UITexts = TJXIDWideStrings();
        EnglishTexts = TJXIDWideStrings();
    }
};

TEST(TriggerStepTest, StepsGoToWholeMultiplesOfTheStepWithinTheRange)
{
    struct Case
    {
        const char *Name;
        std::int64_t From;
        std::int64_t Step;
        bool Up;
        std::int64_t To;
    };
    // The level step is not an exact fortieth of the range: 40 steps end 16 units short. 0.99 is
    // about 39.6 steps and goes up to 40; one more press clamps to the full range. 0.51 is about
    // 20.4 steps, so down gives 20 and up gives 21. One half plus 50 units lies 58 units above
    // step 20 but counts as step 20, otherwise the press would move by just those 58 units.
    const std::vector<Case> cases{
        {"0.99 up: 40 level steps, 16 units short of the full range",
         Ratio(0.99),
         LevelStep,
         true,
         FullRatio - 16},
        {"from 40 steps up: clamped to the full range", FullRatio - 16, LevelStep, true, FullRatio},
        {"0.5 + 50 units counts as 20 steps: down to 19",
         FullRatio / 2 + 50,
         LevelStep,
         false,
         19 * LevelStep},
        {"0.51 down: 20 steps, 8 units below one half",
         Ratio(0.51),
         LevelStep,
         false,
         20 * LevelStep},
        {"0.51 up: 21 steps", Ratio(0.51), LevelStep, true, 21 * LevelStep},
        {"0.0125 down: 0", Ratio(0.0125), LevelStep, false, 0},
        {"0 down stays at 0", 0, LevelStep, false, 0},
        {"pre-trigger 50 % up by 5 %", FullRatio / 2, PreSamplesStep, true, 11 * PreSamplesStep},
        {"pre-trigger 97 % up: clamped", Ratio(0.97), PreSamplesStep, true, FullRatio},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(PercentageStep(c.From, c.Step, c.Up), c.To);
    }
    // Ties the case names to the constants: half as many steps miss half as many units, 8 instead
    // of 16.
    EXPECT_EQ(20 * LevelStep, FullRatio / 2 - 8);
}

TEST(TriggerStepTest, AStepIsOfferedWhileTheValueCanMoveThatWay)
{
    struct Case
    {
        const char *Name;
        std::int64_t Level;
        bool Down;
        bool Up;
    };
    const std::vector<Case> cases{{"at 0", 0, false, true},
                                  {"in between", FullRatio / 2, true, true},
                                  {"at the full range", FullRatio, true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TStepSettingsFake fake;
        fake.Value(channel_trigger_index::Level) = c.Level;
        EXPECT_EQ(PercentageStepEnabled(*fake.Settings, channel_trigger_index::Level, false),
                  c.Down);
        EXPECT_EQ(PercentageStepEnabled(*fake.Settings, channel_trigger_index::Level, true), c.Up);
    }
    TStepSettingsFake unreadable;
    unreadable.Value(channel_trigger_index::Level) = FullRatio / 2;
    // 11 is the index of the level. With its read refused there is no value to judge, so no step
    // is offered, although one half leaves room both ways.
    unreadable.RefuseGet.insert(11);
    EXPECT_FALSE(PercentageStepEnabled(*unreadable.Settings, channel_trigger_index::Level, true));
    TStepSettingsFake readOnly;
    // Every bit except the level's stays writable, so the refusal comes from this setting alone.
    readOnly.SetWritable(~SettingBit(11));
    EXPECT_FALSE(PercentageStepEnabled(*readOnly.Settings, channel_trigger_index::Level, true));
}

TEST(TriggerTimeOutTest, TheButtonOfTheTimeOutInForceReturnsToTheRememberedOne)
{
    constexpr std::int64_t second = TimeOutSecond;
    // Infinite is a negative time-out, which leaves 0 as a value of its own.
    constexpr std::int64_t infinite = -TimeOutSecond;
    struct Press
    {
        std::int64_t Own;
        std::int64_t Written;
        std::int64_t Remembered;
    };
    struct Case
    {
        const char *Name;
        std::int64_t Start;
        std::vector<Press> Presses;
    };
    const std::vector<Case> cases{
        {"1 s in force, nothing remembered", second, {{second, 0, second}, {second, second, 0}}},
        {"0.3 s in force, infinite twice",
         3 * second / 10,
         {{infinite, infinite, 3 * second / 10}, {infinite, 3 * second / 10, infinite}}},
        {"the buttons share the memory", second, {{0, 0, second}, {infinite, infinite, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        std::int64_t current = c.Start;
        // The memory is passed by reference and lives through all presses of a case. It starts at
        // 0, so with nothing remembered the first return goes to a time-out of 0.
        std::int64_t backup = 0;
        for (const Press &press : c.Presses) {
            // If the button's time-out is not in force, it is written; if it is, the remembered
            // one is written. Either way the value just replaced is remembered. From 0.3 s,
            // infinite writes infinite and remembers 0.3 s; pressed again, it writes 0.3 s and
            // remembers infinite.
            current = TimeOutExchange(current, press.Own, backup);
            EXPECT_EQ(current, press.Written);
            EXPECT_EQ(backup, press.Remembered);
        }
    }
}

TEST(TriggerSourceShortCutTest, TheChannelsTakeAltAndTheirDigitThenTheirModifiers)
{
    const std::vector<std::u16string> expected{u"Alt+1",
                                               u"Ctrl+Alt+2",
                                               u"Shift+Alt+3",
                                               u"Ctrl+Shift+Alt+4",
                                               u"Alt+5",
                                               u"Ctrl+Alt+6",
                                               u"Shift+Alt+7",
                                               u"Ctrl+Shift+Alt+8"};
    for (std::int32_t n = 0; n < 9; ++n) {
        SCOPED_TRACE(n);
        // The low two bits of n choose the modifiers, bit 0 for Ctrl and bit 1 for Shift: n = 5
        // gives Ctrl+Alt+6, n = 7 takes both. At n = 8 there is no shortcut, and adding modifiers
        // must leave it at 0.
        const TShortCut shortCut = ShortCutWithModifiers(TriggerSourceShortCut(0, n), n);
        if (n < 8) {
            EXPECT_EQ(TextToShortCut(expected[static_cast<std::size_t>(n)]), shortCut);
        } else {
            EXPECT_EQ(shortCut, 0);
        }
    }
    // A shortcut that is already set wins over the one derived from the index.
    EXPECT_EQ(TriggerSourceShortCut(ShortCutOf('Q', 0), 10), ShortCutOf('Q', 0));
    // The hysteresis keys read and take modifiers like any other.
    EXPECT_EQ(ShortCutWithModifiers(ShortCutOf(vkBracketLeft, 0), 1), TextToShortCut(u"Ctrl+["));
    EXPECT_EQ(ShortCutToText(ShortCutOf(vkBracketRight, 0)), u"]");
}

TEST_F(TriggerToolbarRulesTest, TheItemsShowTimeOutPreTriggerAndSources)
{
    EXPECT_EQ(TimeOutItemText(-TimeOutSecond), u"Infinite");
    EXPECT_EQ(TimeOutItemText(TimeOutSecond / 10), u"100 ms");
    EXPECT_EQ(TimeOutItemText(std::nullopt), u"-");
    EXPECT_EQ(PreSamplesItemText(FullRatio / 8), u"12.5 %");
    EXPECT_EQ(PreSamplesItemText(FullRatio / 2), u"50 %");
    // Texts have at most two decimals and drop trailing zeros, hence 12.5 and 50 above.
    EXPECT_EQ(PreSamplesItemText(FullRatio / 3), u"33.33 %");
    EXPECT_EQ(PreSamplesItemText(std::nullopt), u"-");
    EXPECT_EQ(SourceLabelValue(u"(Ch1 or Ch2)"), u"Ch1 or Ch2");
    // Empty brackets are what UsedTriggerSourcesText gives without inputs; the label turns them
    // into a word.
    EXPECT_EQ(SourceLabelValue(u"()"), u"None");
    EXPECT_EQ(TitledCaption(0x10028B, u"50 %"), u"Pre-trigger:\n\r50 %");
}

TEST_F(TriggerToolbarRulesTest, WithoutTriggerInputsTheSourcesComeFromTheMasks)
{
    TStepSettingsFake fake;
    fake.Value(instrument_trigger_index::SourceOR) = 3;
    EXPECT_EQ(TriggerItemSourcesText(nullptr, *fake.Settings), TriggerSourcesText(3, 0));
    // With these reads refused there is no mask left to describe, so the text is the dash that
    // also stands for an unknown time-out.
    fake.RefuseGet = {6, 7};
    EXPECT_EQ(TriggerItemSourcesText(nullptr, *fake.Settings), u"-");
    EXPECT_EQ(UsedTriggerSourcesText(nullptr), u"()");
}

class ValueControlTest : public ::testing::Test
{
protected:
    ValueControlTest()
    {
        test::FillTextTablesFromCatalogue();
        // The three callbacks write into one list, which keeps their order relative to each other.
        // The hint text is copied when the callback runs, because a later change would alter it.
        Knob.OnValueChanged = [this] { Events.push_back("value"); };
        Knob.OnMinValueChanged = [this] { Events.push_back("min"); };
        Knob.OnMaxValueChanged = [this] { Events.push_back("max"); };
        Knob.OnRepaint = [this] { ++Repaints; };
        Knob.OnShowValueHint = [this] { Hints.push_back(Knob.HintText()); };
    }
    ~ValueControlTest() override
    {
        UITexts = TJXIDWideStrings();
        EnglishTexts = TJXIDWideStrings();
    }

    TSpinButtonModel Knob;
    std::vector<std::string> Events;
    std::vector<WideString> Hints;
    int Repaints = 0;
};

TEST_F(ValueControlTest, TheSettersClampAndAnnounceInTheirOrder)
{
    Knob.SetValue(2);
    EXPECT_EQ(Knob.Value(), 1.0);
    EXPECT_EQ(Events, std::vector<std::string>{"value"});
    EXPECT_EQ(Repaints, 1);
    // The value held, or one that clamps to it: nothing.
    Knob.SetValue(1);
    Knob.SetValue(5);
    EXPECT_EQ(Events.size(), 1U);
    EXPECT_EQ(Repaints, 1);

    Events.clear();
    Knob.SetValue(0.5);
    Events.clear();
    Knob.SetMinValue(2);
    // A minimum above the maximum first pushes the maximum and then the value to 2, and announces
    // itself last. SetMaxValue below mirrors this, so listeners hear of the property they set
    // after its consequences.
    EXPECT_EQ(Events, (std::vector<std::string>{"max", "value", "min"}));
    EXPECT_EQ(Knob.MaxValue(), 2.0);
    EXPECT_EQ(Knob.Value(), 2.0);
    Events.clear();
    Knob.SetMaxValue(-1);
    EXPECT_EQ(Events, (std::vector<std::string>{"min", "value", "max"}));
    EXPECT_EQ(Knob.MinValue(), -1.0);
    EXPECT_EQ(Knob.Value(), -1.0);
    // An empty range has its value at the minimum: no division by zero.
    EXPECT_EQ(Knob.Ratio(), 0.0);
    EXPECT_EQ(Knob.HintText().substr(0, 5), u"0.00%");
}

TEST_F(ValueControlTest, DragAndWheelChangeTheValueAndShowTheHintForTheUser)
{
    Knob.MouseDown(5, 30);
    Knob.MouseMove(true, 5);
    // Up means a smaller y: 25 pixels up raise the value to 0.75, and the next 35 reach the
    // maximum, where it stops.
    EXPECT_DOUBLE_EQ(Knob.Value(), 0.75);
    Knob.MouseMove(true, -30);
    EXPECT_EQ(Knob.Value(), 1.0);
    // Without the left button the pointer moves alone.
    Knob.MouseMove(false, 30);
    EXPECT_EQ(Knob.Value(), 1.0);
    EXPECT_FALSE(Knob.MouseUp(true, 5, -30));
    // The two drag moves gave one hint each; the move without the button and the release gave
    // none.
    EXPECT_EQ(Hints.size(), 2U);

    Knob.SetValue(0.5);
    Hints.clear();
    Knob.MouseWheel(120);
    // One wheel step of 120 moves the value by 2 % of the range.
    EXPECT_DOUBLE_EQ(Knob.Value(), 0.52);
    ASSERT_EQ(Hints.size(), 1U);
    EXPECT_EQ(Hints[0].substr(0, Hints[0].find(u'|')), u"52.00%");
    EXPECT_FALSE(Knob.Manipulating());
    Knob.MouseWheel(-120);
    EXPECT_DOUBLE_EQ(Knob.Value(), 0.5);

    // A change from program code shows the hint only with hmAllways.
    Hints.clear();
    Knob.SetValue(0.25);
    EXPECT_TRUE(Hints.empty());
    Knob.HintMode = THintMode::hmAllways;
    Knob.SetValue(0.3);
    EXPECT_EQ(Hints.size(), 1U);
    // This mode silences the hint for the user's own changes too, as the wheel shows.
    Knob.HintMode = THintMode::hmNone;
    Knob.MouseWheel(120);
    EXPECT_EQ(Hints.size(), 1U);
}

TEST_F(ValueControlTest, OnlyALeftClickOnThePixelOfThePressAsksForTheMenu)
{
    struct Case
    {
        const char *Name;
        bool Left;
        std::int32_t X;
        std::int32_t Y;
        bool Menu;
    };
    const std::vector<Case> cases{{"same pixel", true, 7, 9, true},
                                  {"one pixel away", true, 8, 9, false},
                                  {"right button", false, 7, 9, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Knob.MouseDown(7, 9);
        // MouseUp returns whether the menu is wanted. The press ends whatever the answer, so the
        // next case does not begin in the middle of one.
        EXPECT_EQ(Knob.MouseUp(c.Left, c.X, c.Y), c.Menu);
        EXPECT_FALSE(Knob.Manipulating());
    }
}

TEST(KnobGeometryTest, ThePointerTurnsClockwiseFromLowerLeftToLowerRight)
{
    const TKnobGeometry knob = KnobGeometryOf(24, 24);
    EXPECT_EQ(knob.Center, (TPoint{12, 12}));
    EXPECT_EQ(knob.Radius, 10);
    // Rows grow downwards. At ratio 0 the pointer is 45 degrees below the horizontal, where a
    // radius of 10 gives 7.07 each way, so it ends at 12 - 7 and 12 + 7. One half points straight
    // up to 12 - 10 = 2, and the whole sweep is 270 degrees.
    EXPECT_EQ(KnobPointerEnd(knob, 0), (TPoint{5, 19}));
    EXPECT_EQ(KnobPointerEnd(knob, 0.5), (TPoint{12, 2}));
    EXPECT_EQ(KnobPointerEnd(knob, 1), (TPoint{19, 19}));
}

} // namespace
} // namespace kelvara
