/*
 * Runs the actions that step or switch scope settings and checks what they write, whether they are
 * enabled and what they trace. Most tests work on the demonstration instrument: they put a start
 * value into the next settings, execute an action and read the setting back, and some also measure
 * a block to see that the data follow. The remaining tests attach actions to a fake channel, whose
 * raw values and log of reads can be inspected. Usage statistics are global and must exist while
 * actions execute, because the traces are read from them.
 */
#include "DemoScopeActionsFixture.h"
#include "ScopeActionFakes.h"
#include "common/SeriesRoutines.h"
#include "instruments/SettingsFakes.h"
#include "instruments/valid/TimeBase.h"
#include "ui/instrument/SettingIndexNames.h"
#include "ui/instrument/TActionScopeAutoRangingToggle.h"
#include "ui/instrument/TActionScopeTimePerDiv.h"
#include "ui/instrument/TCustomActionScopeCoupling.h"
#include "ui/instrument/TCustomActionScopeDataSize.h"
#include "ui/instrument/TCustomActionScopeProbeSettings.h"
#include "ui/instrument/TCustomActionScopeRange.h"
#include "ui/instrument/TCustomActionScopeSampleFrequency.h"

#include <cmath>
#include <gtest/gtest.h>

namespace kelvara {
namespace {

class StepActionsTest : public test::DemoScopeActionsFixture
{
protected:
    // ChannelAction dereferences ChannelList, so the channel actions are made before a test body
    // runs.
    StepActionsTest() { MakeChannelActions(); }

    template <class T>
    T &ScopeAction(const char *name)
    {
        return Action<T>(ScopeList, name);
    }
    template <class T>
    T &ChannelAction(const char *name)
    {
        // Names in the list count channels from 0, while the traces count from 1: the action
        // "Ch0_..." traces as "Ch1". The temporary string lives until the call returns, so its
        // c_str stays valid during the lookup.
        return Action<T>(*ChannelList, (std::string("Ch0_") + name).c_str());
    }
    std::int64_t Next(TSettingIndex index) { return Value(Instrument(), index); }
    std::int64_t NextChannel(TSettingIndex index, std::int32_t c = 0)
    {
        return Value(ChannelSettings(c), index);
    }
    // A list setting is read with one variable for both directions: it carries the position in and
    // the entry out. With position 1 the call returns the second entry of the list.
    template <class S>
    std::int64_t Entry(S &settings, TSettingIndex list, std::int64_t position)
    {
        std::int64_t value = position;
        EXPECT_GE(settings.Get(list, value), 0);
        return value;
    }
};

TEST_F(StepActionsTest, RangeUpWritesTheNextListedRangeAndTheDataFollow)
{
    auto &up = ChannelAction<TActionScopeRangeUp>("TActionScopeRangeUp");
    auto &down = ChannelAction<TActionScopeRangeDown>("TActionScopeRangeDown");
    // Automatic ranging goes off first, so that the range is set by the test and the action alone.
    ASSERT_EQ(ChannelSettings(0).Put(chn::AutoRanging, 0), S_OK);
    TChannelSettings &channel = ChannelSettings(0);
    // Ranges are listed from low to high, so position 0 leaves nothing to step down to.
    ASSERT_EQ(channel.Put(chn::Range, Entry(channel, chn::Ranges, 0)), S_OK);
    EXPECT_FALSE(down.isEnabled());
    EXPECT_TRUE(up.isEnabled());
    const std::int64_t next = Entry(channel, chn::Ranges, 1);

    test::TRecordingSink *sink = Connect(0);
    EXPECT_TRUE(up.Execute());
    EXPECT_EQ(NextChannel(chn::Range), next);
    EXPECT_TRUE(down.isEnabled());
    // One measurement is requested and the test's loop is moved forward to let it finish, so the
    // block was measured with the new range.
    Scope->SetMeasureCount(1);
    Loop.AdvanceTime(5000);
    ASSERT_FALSE(sink->Entries.empty());
    double low = 0;
    double high = 0;
    GetChannelValueRange(*Scope->GetChannel(0)->GetCurrentChannelSettings(), low, high);
    EXPECT_NEAR(high, static_cast<double>(next) / FixedScale(FixedRangeBits), 1e-6);

    // At the highest range nothing is written or traced.
    const std::int64_t count = NextChannel(chn::RangeCount);
    ASSERT_EQ(channel.Put(chn::Range, Entry(channel, chn::Ranges, count - 1)), S_OK);
    EXPECT_FALSE(up.isEnabled());
    // At the end of the list Execute still returns true, so its result does not tell whether a
    // step was made. The unchanged range and the single trace from the first step do.
    EXPECT_TRUE(up.Execute());
    EXPECT_EQ(NextChannel(chn::Range), Entry(channel, chn::Ranges, count - 1));
    EXPECT_EQ(Traces(), std::vector<WideString>{Prefix + u"Ch1.RangeUp"});
}

TEST_F(StepActionsTest, ShortCutsReachTheirChannel)
{
    // The second channel gets its own action manager in the same Managers, so one shortcut query
    // has to find the right channel among both.
    TOwnActionManager second(nullptr, Managers);
    CreateChannelActions(second, Scope->GetChannel(1).Get());
    for (std::int32_t c : {0, 1}) {
        ASSERT_EQ(ChannelSettings(c).Put(chn::AutoRanging, 0), S_OK);
        ASSERT_EQ(ChannelSettings(c).Put(chn::Range, Entry(ChannelSettings(c), chn::Ranges, 2)),
                  S_OK);
    }
    const std::int64_t lower = Entry(ChannelSettings(0), chn::Ranges, 1);
    // vkF1 + 4 is F5. Alone it steps channel 0 down, and with Ctrl it steps channel 1. Both start
    // at position 2, and after the first key the other channel is checked to be untouched.
    EXPECT_TRUE(Managers.IsShortCut(ShortCutOf(vkF1 + 4, 0)));
    EXPECT_EQ(NextChannel(chn::Range, 0), lower);
    EXPECT_EQ(NextChannel(chn::Range, 1), Entry(ChannelSettings(1), chn::Ranges, 2));
    EXPECT_TRUE(Managers.IsShortCut(ShortCutOf(vkF1 + 4, scCtrl)));
    EXPECT_EQ(NextChannel(chn::Range, 1), lower);
}

TEST_F(StepActionsTest, SampleFrequencyUpWritesTheNextListedFrequency)
{
    auto &up = ScopeAction<TActionScopeSampleFrequencyUp>("TActionScopeSampleFrequencyUp");
    TInstrumentSettings &next = Instrument();
    // Frequencies are listed from high to low, the reverse of the ranges, so a step up goes from
    // position 2 to position 1.
    ASSERT_EQ(next.Put(ins::SampleFrequency, Entry(next, ins::SampleFrequencies, 2)), S_OK);
    EXPECT_TRUE(up.isEnabled());
    EXPECT_TRUE(up.Execute());
    EXPECT_EQ(Next(ins::SampleFrequency), Entry(next, ins::SampleFrequencies, 1));
    EXPECT_EQ(Traces(), std::vector<WideString>{Prefix + u"SampleFrequencyUp"});
}

TEST_F(StepActionsTest, RecordLengthStepsShareTheMemoryOfTheInstrument)
{
    auto &up = ScopeAction<TActionScopeDataSizeUp>("TActionScopeDataSizeUp");
    auto &down = ScopeAction<TActionScopeDataSizeDown>("TActionScopeDataSizeDown");
    const std::int64_t maximum = Next(ins::DataSizeMax);
    // Starts one step below the maximum, so the step up can pass it; the expectation therefore
    // limits the result to the maximum.
    const std::int64_t start = NextLengthStep(maximum, false);
    ASSERT_EQ(Instrument().Put(ins::DataSize, start), S_OK);
    ASSERT_LT(NextLengthStep(start, true), maximum * 2);
    EXPECT_TRUE(up.Execute());
    EXPECT_EQ(Next(ins::DataSize), std::min(NextLengthStep(start, true), maximum));
    EXPECT_TRUE(down.Execute());
    EXPECT_EQ(Next(ins::DataSize), start);

    // The following blocks have the new length.
    test::TRecordingSink *sink = Connect(0);
    // From 1000 the next 1-2-5 step is 2000, which gives a fixed number to compare the measured
    // block with.
    ASSERT_EQ(Instrument().Put(ins::DataSize, 1000), S_OK);
    EXPECT_TRUE(up.Execute());
    const std::int64_t length = Next(ins::DataSize);
    EXPECT_EQ(length, 2000);
    Scope->SetMeasureCount(1);
    Loop.AdvanceTime(5000);
    ASSERT_FALSE(sink->Entries.empty());
    const auto array = sink->Entries.back().Data->GetArray();
    // Both bounds belong to the array, hence the + 1.
    EXPECT_EQ(array->GetHigh() - array->GetLow() + 1, length);
}

TEST_F(StepActionsTest, TimeResolutionReachesHandlersInOneNotification)
{
    auto &up = ScopeAction<TActionScopeTimeResolutionUp>("TActionScopeTimeResolutionUp");
    TInstrumentSettings &next = Instrument();
    ASSERT_EQ(next.Put(ins::Mode, 2), S_OK);
    ASSERT_EQ(next.Put(ins::SampleFrequency, Entry(next, ins::SampleFrequencies, 2)), S_OK);
    ASSERT_EQ(next.Put(ins::DataSize, 1000), S_OK);
    // The frequency is used as its raw fixed-point number. The scale is the same before and after
    // the step, so it drops out of the comparison.
    const double before =
        static_cast<double>(Next(ins::DataSize)) / static_cast<double>(Next(ins::SampleFrequency));
    test::TChangeLog log;
    next.AddChangeHandler(log.Handler());
    EXPECT_TRUE(up.isEnabled());
    EXPECT_TRUE(up.Execute());
    // The log is a local variable, so its handler is removed before the settings can outlive it.
    next.RemoveChangeHandler(log.Handler());
    ASSERT_EQ(log.Masks.size(), 1u);
    // Both bits have to be in the one mask: a handler must not see the new frequency together with
    // the old record length.
    EXPECT_EQ(log.Masks[0] & (SettingBit(12) | SettingBit(15)), SettingBit(12) | SettingBit(15));
    EXPECT_EQ(Next(ins::SampleFrequency), Entry(next, ins::SampleFrequencies, 1));
    const double after =
        static_cast<double>(Next(ins::DataSize)) / static_cast<double>(Next(ins::SampleFrequency));
    // The frequency goes up and the record length grows with it, so the duration stays the same.
    // The tolerance of a thousandth leaves room for rounding to whole samples.
    EXPECT_NEAR(after, before, before * 1e-3);
    EXPECT_EQ(Traces(), std::vector<WideString>{Prefix + u"TimeResolutionUp"});
}

TEST_F(StepActionsTest, TimePerDivisionLimitsAndStreamMode)
{
    auto &down = ScopeAction<TActionScopeTimePerDivDown>("TActionScopeTimePerDivDown");
    auto &up = ScopeAction<TActionScopeTimePerDivUp>("TActionScopeTimePerDivUp");
    TInstrumentSettings &next = Instrument();
    // Position 0 holds the highest frequency. The shortest time per division is 10 divided by it,
    // so 1 GHz would give 10 ns.
    const double fmax = static_cast<double>(Entry(next, ins::SampleFrequencies, 0))
                        / FixedScale(FixedFrequencyBits);
    EXPECT_DOUBLE_EQ(down.TimePerDivMin(), 10 / fmax);
    // The record length counted here is capped at 100000, so a larger memory does not raise the
    // limit above 10000.
    EXPECT_DOUBLE_EQ(up.TimePerDivMax(),
                     static_cast<double>(std::min<std::int64_t>(Next(ins::DataSizeMax), 100000))
                         / 10);
    EXPECT_TRUE(down.isVisible());
    EXPECT_TRUE(up.isVisible());

    // Mode 2 is set before the step because the actions are disabled in mode 1, as the end of the
    // test shows.
    ASSERT_EQ(next.Put(ins::Mode, 2), S_OK);
    ASSERT_EQ(next.Put(ins::SampleFrequency, FixedFromDouble(1e6, FixedFrequencyBits).value()),
              S_OK);
    ASSERT_EQ(next.Put(ins::DataSize, 1000), S_OK);
    EXPECT_TRUE(down.isEnabled());
    EXPECT_TRUE(up.isEnabled());
    EXPECT_TRUE(up.Execute());
    const double timePerDiv = static_cast<double>(Next(ins::DataSize))
                              / FixedToDouble(Next(ins::SampleFrequency), FixedFrequencyBits) / 10;
    // 1000 samples at 1 MHz last 1 ms, or 100 µs for each of ten divisions. The next step is 200
    // µs, checked to within one percent.
    EXPECT_NEAR(timePerDiv, 2e-4, 2e-6);
    EXPECT_EQ(Traces(), std::vector<WideString>{Prefix + u"TimePerDivUp"});

    ASSERT_EQ(next.Put(ins::Mode, 1), S_OK);
    EXPECT_FALSE(down.isEnabled());
    EXPECT_FALSE(up.isEnabled());
}

TEST_F(StepActionsTest, AutoRangingToggledFromOnTracesFalse)
{
    auto &toggle = ChannelAction<TActionScopeAutoRangingToggle>("TActionScopeAutoRangingToggle");
    ASSERT_EQ(ChannelSettings(0).Put(chn::AutoRanging, 1), S_OK);
    // The check mark and the image already follow the write to the setting, before the action has
    // been executed.
    EXPECT_TRUE(toggle.isChecked());
    EXPECT_EQ(toggle.ImageIndex, 1);
    EXPECT_TRUE(toggle.Execute());
    EXPECT_EQ(NextChannel(chn::AutoRanging), 0);
    EXPECT_FALSE(toggle.isChecked());
    EXPECT_EQ(toggle.ImageIndex, 0);
    // The trace gives the state after the toggle, not the one it started from.
    EXPECT_EQ(Traces(), std::vector<WideString>{Prefix + u"Ch1.AutoRanging = False"});
}

TEST_F(StepActionsTest, DCAndACSwitchTheChannelAndTheToggleFollows)
{
    auto &dc = ChannelAction<TActionScopeCouplingDC>("TActionScopeCouplingDC");
    auto &ac = ChannelAction<TActionScopeCouplingAC>("TActionScopeCouplingAC");
    auto &toggle = ChannelAction<TActionScopeCouplingDCACToggle>("TActionScopeCouplingDCACToggle");
    EXPECT_TRUE(ac.Execute());
    // Coupling 2 is AC V and 1 is DC V. The toggle shows image 13 for AC and 15 for DC, and
    // follows changes made by the other two actions.
    EXPECT_EQ(NextChannel(chn::Coupling), 2);
    EXPECT_TRUE(ac.isChecked());
    EXPECT_FALSE(dc.isChecked());
    EXPECT_EQ(toggle.ImageIndex, 13);
    EXPECT_TRUE(dc.Execute());
    EXPECT_EQ(NextChannel(chn::Coupling), 1);
    EXPECT_EQ(toggle.ImageIndex, 15);
    EXPECT_TRUE(toggle.Execute());
    EXPECT_EQ(NextChannel(chn::Coupling), 2);
    // The toggle traces the coupling it arrives at, in the same words as the separate actions, so
    // its trace looks like that of the AC action.
    EXPECT_EQ(Traces(),
              (std::vector<WideString>{Prefix + u"Ch1.Coupling = ACV",
                                       Prefix + u"Ch1.Coupling = DCV",
                                       Prefix + u"Ch1.Coupling = ACV"}));
}

TEST_F(StepActionsTest, TheDemonstrationHasNoSafeGround)
{
    EXPECT_FALSE(
        ChannelAction<TActionScopeSafeGroundEnabledToggle>("TActionScopeSafeGroundEnabledToggle")
            .isVisible());
}

TEST_F(StepActionsTest, ProbeGainInvertChecksANegativeGainAndMakesItPositive)
{
    auto &invert = ChannelAction<TActionScopeProbeGainInvert>("TActionScopeProbeGainInvert");
    EXPECT_TRUE(invert.isVisible());
    IChannel &channel = *Scope->GetChannel(0);
    // A negative gain means inverted. The gain is set on the channel itself, so the check mark
    // shows that the action follows the channel.
    channel.SetProbeGain(-10);
    EXPECT_TRUE(invert.isChecked());
    EXPECT_TRUE(invert.Execute());
    EXPECT_DOUBLE_EQ(channel.GetProbeGain(), 10);
    EXPECT_FALSE(invert.isChecked());
    EXPECT_EQ(Traces(), std::vector<WideString>{Prefix + u"Ch1.ProbeGainInvert = False"});

    // Without a probe-gain interface the action hides; it leaves the channel's handlers.
    const TComPtr<test::TFakeChannel> fake(new test::TFakeChannel());
    invert.SetScopeHW(fake.Get());
    EXPECT_FALSE(invert.isVisible());
    EXPECT_FALSE(invert.isChecked());
    // The action is now attached to the fake, so a negative gain on its former channel must not
    // check it.
    channel.SetProbeGain(-1);
    EXPECT_FALSE(invert.isChecked());
    invert.SetScopeHW(nullptr);
    EXPECT_TRUE(invert.isVisible());
}

// Channel actions on a fake channel whose every setting can be written: the coupling
// buttons keep the ampere unit.
class ChannelSwitchActionsTest : public ::testing::Test
{
protected:
    // Executing an action writes a trace into the global statistics, so they are created before
    // the test body and freed after it.
    ChannelSwitchActionsTest() { CreateUsageStatistics(u"test"); }
    ~ChannelSwitchActionsTest() override { FreeUsageStatistics(); }
    std::vector<WideString> Traces()
    {
        std::vector<WideString> texts;
        for (const WideString &line : GlobalUsageStatistics().Traces()) {
            // Keeps the text behind the second bar, so "a|b|Coupling = DCA" gives "Coupling =
            // DCA". With fewer than two bars the search ends in npos, npos + 1 is 0, and the whole
            // line is kept.
            texts.push_back(line.substr(line.find(u'|', line.find(u'|') + 1) + 1));
        }
        return texts;
    }
    TComPtr<test::TFakeChannel> Channel{new test::TFakeChannel()};
};

TEST_F(ChannelSwitchActionsTest, DCOnAmpereKeepsAmpereAndTheToggleSwaps)
{
    TActionScopeCouplingDC dc;
    TActionScopeCouplingDCACToggle toggle;
    dc.SetScopeHW(Channel.Get());
    toggle.SetScopeHW(Channel.Get());
    // Value 7 is the coupling, and 8 is AC ampere. DC must turn it into 4, DC ampere, and not into
    // 1, which would change the unit to volts; the toggle then goes back to 8.
    Channel->NextDevice.Values[7] = 8;
    EXPECT_TRUE(dc.Execute());
    EXPECT_EQ(Channel->NextDevice.Values[7], 4);
    EXPECT_TRUE(toggle.Execute());
    EXPECT_EQ(Channel->NextDevice.Values[7], 8);
    EXPECT_EQ(Traces(), (std::vector<WideString>{u"Coupling = DCA", u"Coupling = ACA"}));
}

// A change outside an action's watched settings leaves its enabled state alone and reads
// nothing.
TEST_F(ChannelSwitchActionsTest, ChangesOutsideTheWatchMaskReadNothing)
{
    // Action i is tested with row i of the masks below, so a new action needs its row at the same
    // position.
    std::vector<std::unique_ptr<TCustomActionScopeNext>> actions;
    actions.push_back(std::make_unique<TActionScopeRangeDown>());
    actions.push_back(std::make_unique<TActionScopeRangeUp>());
    actions.push_back(std::make_unique<TActionScopeResolutionDown>());
    actions.push_back(std::make_unique<TActionScopeResolutionUp>());
    actions.push_back(std::make_unique<TActionScopeSampleFrequencyDown>());
    actions.push_back(std::make_unique<TActionScopeSampleFrequencyUp>());
    actions.push_back(std::make_unique<TActionScopeDataSizeDown>());
    actions.push_back(std::make_unique<TActionScopeDataSizeUp>());
    actions.push_back(std::make_unique<TActionScopeTimeResolutionDown>());
    actions.push_back(std::make_unique<TActionScopeTimeResolutionUp>());
    actions.push_back(std::make_unique<TActionScopeTimePerDivDown>());
    actions.push_back(std::make_unique<TActionScopeTimePerDivUp>());
    struct TCase
    {
        std::uint64_t Outside;
        std::uint64_t Inside;
    };
    // What counts as outside differs per action: bit 15 is outside for the sample frequency steps
    // but inside for DataSizeUp and TimeResolutionDown.
    const TCase masks[] = {
        {SettingBit(12), SettingBit(8)},
        {SettingBit(12), SettingBit(9)},
        {SettingBit(8), SettingBit(17)},
        {SettingBit(8), SettingBit(19)},
        {SettingBit(15), SettingBit(13)},
        {SettingBit(15), SettingBit(14)},
        {SettingBit(12), SettingBit(16)},
        {SettingBit(12), SettingBit(15)},
        {SettingBit(16), SettingBit(15)},
        {SettingBit(5), SettingBit(13)},
        {SettingBit(20), SettingBit(5)},
        {SettingBit(20), SettingBit(12)},
    };
    for (std::size_t i = 0; i < actions.size(); ++i) {
        TCustomActionScopeNext &action = *actions[i];
        SCOPED_TRACE(action.ClassName());
        action.SetScopeHW(Channel.Get());
        // Enabled by hand, since the fake's missing lists would make any fresh evaluation give
        // false. If it is still true after the outside change, nothing was evaluated.
        action.SetEnabled(true);
        // Attaching may read settings too, so the log is emptied right before the change under
        // test.
        Channel->NextDevice.Log.clear();
        Channel->Next->Changed(TSettingMask::FromBits(masks[i].Outside));
        EXPECT_TRUE(Channel->NextDevice.Log.empty());
        EXPECT_TRUE(action.EnabledWanted());
        // The fake has no lists: inside the mask a step is impossible.
        Channel->Next->Changed(TSettingMask::FromBits(masks[i].Inside));
        EXPECT_FALSE(Channel->NextDevice.Log.empty());
        EXPECT_FALSE(action.EnabledWanted());
        // All actions share the one channel. Detaching this one keeps its reads out of the log
        // when the next action is tested.
        action.SetScopeHW(nullptr);
    }
}

} // namespace
} // namespace kelvara
