/*
 * Runs the automatic set-up on a demonstration oscilloscope and judges it by the blocks that reach
 * a recording sink and by the settings it leaves. MakeSetup comes first in each test; the test
 * then prepares signals and channels, calls Start and lets time pass by advancing the loop.
 * Validated, Bounds and PostTrigger turn settings and blocks into frequencies and volts that can
 * be compared. The tests cover one-shot and continuous runs as well as runs that are refused,
 * cancelled or cut short.
 */
#include "DemoScopeTestSupport.h"
#include "instruments/valid/TAutoSetup.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <utility>

namespace kelvara::test {
namespace {

// A demonstration oscilloscope with an automatic set-up on it, counting the set-up's
// change notifications.
struct AutoSetupDemoTest : DemoScopeFixture
{
    TComPtr<IInstrument> Ins;
    std::unique_ptr<TAutoSetup> Setup;
    // A run adds two, one at its start and one at its end, however it ends. A Start that is
    // refused adds none.
    int ChangedCount = 0;

    // Expects no set-up or scope from before: a test that calls it again must first take down the
    // old ones, as the loop over the signals does.
    void MakeSetup()
    {
        MakeScope(u"CS31");
        Ins = Query<IInstrument>(ScopeHold);
        Setup = std::make_unique<TAutoSetup>();
        Setup->OnChanged = TNotifyEvent(this, &AutoSetupDemoTest::Changed);
        Setup->SetInstrument(Ins.Get());
    }
    ~AutoSetupDemoTest() override
    {
        // The set-up goes first, while the instrument it works on still exists. The scope itself
        // belongs to the base fixture, whose destructor runs after this one.
        Setup.reset();
        Ins = nullptr;
    }
    void Changed(TObject *sender)
    {
        EXPECT_EQ(sender, Setup.get());
        ++ChangedCount;
    }
    // Runs the loop until the set-up ends (at most `ms` of the loop's time).
    void RunWhileBusy(std::int64_t ms = 20000)
    {
        // The loop also ends when the time is used up, so callers have to check Busy afterwards.
        for (std::int64_t t = 0; t < ms && Setup->Busy(); t += 10) {
            Loop.AdvanceTime(10);
        }
    }
    IInstrumentTriggerSettings &NextTrigger()
    {
        // The member keeps the settings object alive for the returned reference. The next call
        // replaces it, so the reference is meant for immediate use.
        trigger = Query<IInstrumentTrigger>(Ins)->GetNextTriggerSettings();
        return *trigger;
    }
    IChannelTriggerSettings &ChannelTrigger(std::int32_t c)
    {
        // One member serves all channels, so a reference for one channel must not be kept across a
        // call for another.
        channelTrigger = Query<IChannelTrigger>(Ins->GetChannel(c))->GetNextTriggerSettings();
        return *channelTrigger;
    }
    // The sample frequency the instrument makes of `frequency`.
    double Validated(double frequency)
    {
        // The instrument may round a frequency, so the value is set, read back and then restored.
        // Call this before Start, because it writes to the settings that a running set-up uses.
        const double before = Instrument().GetSampleFrequency();
        Instrument().SetSampleFrequency(frequency);
        const double result = Instrument().GetSampleFrequency();
        Instrument().SetSampleFrequency(before);
        EXPECT_EQ(Instrument().GetSampleFrequency(), before);
        return result;
    }
    // The channel's value bounds.
    std::pair<double, double> Bounds(std::int32_t c)
    {
        // Trigger level and hysteresis are fractions of the span between these bounds. With bounds
        // of -4 and 4, a level of 0.5 is 0 V and a hysteresis of 0.25 is 2 V.
        const TComPtr<ISource> source = Query<ISource>(Ins->GetChannel(c));
        return {source->GetMinVal(), source->GetMaxVal()};
    }
    static std::vector<double> PostTrigger(IJXData *data)
    {
        auto numeric = Query<IJXDataNumeric>(data);
        std::vector<double> values;
        // Starts at index 0, the trigger point, and leaves out samples at negative indices.
        // GetHigh is the last valid index, hence the "<=".
        for (std::int64_t i = 0; i <= data->GetArray()->GetHigh(); ++i) {
            values.push_back(numeric->GetValue(i));
        }
        return values;
    }

private:
    TComPtr<IInstrumentTriggerSettings> trigger;
    TComPtr<IChannelTriggerSettings> channelTrigger;
};

struct TBlock
{
    double SampleFrequency;
    std::int64_t Length;
};

TBlock BlockOf(IJXData *data)
{
    // The step between two samples is the inverse of the sample frequency: a step of 1e-6 gives
    // 1e6.
    return {1 / GetLinearBase(data)->GetDelta(), data->GetArray()->GetLength()};
}

bool Is(const TBlock &block, double frequency, std::int64_t length)
{
    // The frequency comes from a division and may differ by one part in a million; the length has
    // to match exactly.
    return std::abs(block.SampleFrequency - frequency) < 1e-6 * frequency && block.Length == length;
}

TEST_F(AutoSetupDemoTest, OneShotTwoStepSetsUpSineAndPulseTrain)
{
    struct TCase
    {
        const char *Name;
        bool Pulses;
    };
    for (const TCase c :
         {TCase{"sine of 1 kHz around 0 V", false}, TCase{"pulse train 0 .. 5 V", true}}) {
        SCOPED_TRACE(c.Name);
        MakeSetup();
        // Declared outside the branch so that it lasts for the whole run. It stays empty for the
        // pulse train, which the demonstration channel makes itself.
        TGenerator generator;
        if (c.Pulses) {
            Channel(0).SetSignalTypeDemo(TDemoSignalKind::dkBlock);
            Channel(0).SetFrequencyDemo(1000);
            // An amplitude of 2.5 around an offset of 2.5 gives pulses from 0 to 5 V.
            Channel(0).SetAmplitudeDemo(2.5);
            Channel(0).SetOffsetDemo(2.5);
        } else {
            generator = FeedChannelFromGenerator(u"CS31", 2, 1000);
        }
        // The blocks of the two amplitude steps are recognised later by these frequencies, so they
        // must be the ones the instrument really uses.
        const double f1 = Validated(TAutoSetup::Amplitude1SampleFrequency);
        const double f2 = Validated(TAutoSetup::Amplitude2SampleFrequency);
        TRecordingSink *sink = Connect(0);
        ASSERT_FALSE(ChannelSettings(1).GetEnabled());

        Setup->Start(/*bAutoStop=*/true);
        EXPECT_TRUE(Setup->Busy());
        EXPECT_EQ(ChangedCount, 1);
        RunWhileBusy();
        ASSERT_FALSE(Setup->Busy());
        EXPECT_EQ(ChangedCount, 2);

        // Amplitude 1, amplitude 2 (three unchanged blocks at least), then the time base.
        std::vector<TBlock> blocks;
        for (const auto &entry : sink->Entries) {
            blocks.push_back(BlockOf(entry.Data.Get()));
        }
        std::size_t b = 0;
        // The steps come strictly one after the other, so counting from the front until a block no
        // longer fits finds where each step ends.
        while (b < blocks.size() && Is(blocks[b], f1, 1000)) {
            ++b;
        }
        EXPECT_GE(b, 3u);
        const std::size_t second = b;
        while (b < blocks.size() && Is(blocks[b], f2, 1000)) {
            ++b;
        }
        EXPECT_GE(b - second, 3u);
        // Starting both at 0 does not distort the result, because the sine crosses 0 V and the
        // pulses rest on it.
        double min = 0;
        double max = 0;
        for (std::size_t a = second; a < b; ++a) {
            for (double v : PostTrigger(sink->Entries[a].Data.Get())) {
                min = std::min(min, v);
                max = std::max(max, v);
            }
        }
        // Asks for at least four blocks of the time base step, so that the checks below have
        // something to look at.
        ASSERT_LT(b + 3, blocks.size());
        // Once the time base is being sought, no block may go back to the settings of an amplitude
        // step.
        for (std::size_t t = b; t < blocks.size(); ++t) {
            EXPECT_FALSE(Is(blocks[t], f1, 1000) || Is(blocks[t], f2, 1000)) << t;
        }

        // The range settled on the signal; the last blocks used it.
        const double range = ChannelSettings(0).GetRange();
        // A peak of 2 V ends in range 4 and one of 5 V in range 8.
        EXPECT_EQ(range, c.Pulses ? 8 : 4);
        EXPECT_FALSE(ChannelSettings(0).GetAutoRanging());
        const auto [lo, hi] = Bounds(0);
        const double span = hi - lo;
        const double level = lo + ChannelTrigger(0).GetLevel() * span;
        const double hysteresis = ChannelTrigger(0).GetHysteresis() * span;
        if (c.Pulses) {
            // A pulse train gets its level near the top: for 0 to 5 V that is 4.25 V, with a
            // hysteresis of 3.5 V.
            EXPECT_NEAR(level, min + 0.85 * (max - min), 0.01 * span);
            EXPECT_NEAR(hysteresis, 0.7 * (max - min), 0.01 * span);
        } else {
            // A sine gets its level in the middle of the range and 0.35 of its peak-to-peak value
            // as hysteresis, which is 1.4 V for 4 V.
            EXPECT_NEAR(ChannelTrigger(0).GetLevel(), 0.5, 1e-6);
            EXPECT_NEAR(hysteresis, 0.35 * (max - min), 0.01 * span);
        }
        // Two to five trigger events after the trigger point of the last block.
        const std::int32_t events = autosetup::CountTriggerEvents(
            PostTrigger(sink->Entries.back().Data.Get()), true, level, hysteresis);
        // At 1 kHz this means that the part of the record after the trigger point lasts roughly 2
        // to 5 ms.
        EXPECT_GE(events, 2);
        EXPECT_LE(events, 5);

        // The set-up started the measurement, so it stopped it.
        Loop.AdvanceTime(500);
        // The count is taken after a pause, so a block still on its way is not mistaken for a
        // measurement that goes on.
        const std::size_t count = sink->Entries.size();
        Loop.AdvanceTime(500);
        EXPECT_EQ(sink->Entries.size(), count);

        // Takes everything down for the next signal, in the order of the destructor: the set-up,
        // then the sinks, then the references to the scope. The count restarts because each pass
        // expects 1 and 2.
        Setup.reset();
        for (auto &s : Sinks) {
            (void)s->DisconnectSources();
        }
        Sinks.clear();
        Ins = nullptr;
        ScopeHold = nullptr;
        ChangedCount = 0;
    }
}

TEST_F(AutoSetupDemoTest, WithoutAnEnabledChannelNothingStarts)
{
    MakeSetup();
    for (std::int32_t c = 0; c < Scope->GetChannelCount(); ++c) {
        ChannelSettings(c).SetEnabled(false);
        ASSERT_FALSE(ChannelSettings(c).GetEnabled());
    }
    const double frequency = Instrument().GetSampleFrequency();
    Setup->Start(true);
    EXPECT_FALSE(Setup->Busy());
    EXPECT_EQ(ChangedCount, 0);
    // A refused start must leave the settings alone and, as the count of 0 below shows, must not
    // begin a measurement.
    EXPECT_EQ(Instrument().GetSampleFrequency(), frequency);
    Loop.AdvanceTime(1000);
    std::int64_t measuring = 0;
    ASSERT_EQ(Instrument(TSettingsGroup::sgCur).Get(instrument_index::MeasureCount, measuring),
              S_OK);
    EXPECT_EQ(measuring, 0);
}

TEST_F(AutoSetupDemoTest, ATriggerSourceChangedByTheUserStopsTheSetUp)
{
    MakeSetup();
    const TGenerator generator = FeedChannelFromGenerator(u"CS31", 2, 1000);
    const double f1 = Validated(TAutoSetup::Amplitude1SampleFrequency);
    // No sink is connected in this test, so the channel is enabled by hand; without an enabled
    // channel Start would do nothing.
    ChannelSettings(0).SetEnabled(true);
    Setup->Start(true);
    Loop.AdvanceTime(250);
    ASSERT_TRUE(Setup->Busy());
    // The source is a bit mask: 2 stands for the second channel and 3 for the first two. The
    // change is made while the set-up runs and does not come from it.
    NextTrigger().SetSourceOR(2);
    Loop.AdvanceTime(250);
    EXPECT_FALSE(Setup->Busy());
    EXPECT_EQ(ChangedCount, 2);
    // What was set so far stays.
    EXPECT_EQ(Instrument().GetSampleFrequency(), f1);
    // 1000 is the record length of the amplitude steps, so the set-up was stopped there and,
    // unlike after Cancel, nothing was put back.
    EXPECT_EQ(Instrument().GetDataSize(), 1000);
    EXPECT_EQ(NextTrigger().GetSourceOR(), 2);
}

TEST_F(AutoSetupDemoTest, CancelGivesBackWhatTheSetUpTouched)
{
    MakeSetup();
    const TGenerator generator = FeedChannelFromGenerator(u"CS31", 2, 1000);
    // The second channel gets a signal of its own, 0.6 V peak to peak, for the run after the
    // cancelled one.
    Channel(1).SetAmplitudeDemo(0.3);
    Channel(1).SetFrequencyDemo(2000);
    Channel(1).SetOffsetDemo(0);
    Connect(0);
    Connect(1);
    Instrument().SetSampleFrequency(1e6);
    Instrument().SetDataSize(2000);
    NextTrigger().SetSourceOR(3);
    NextTrigger().SetTimeOut(0.5);
    ChannelTrigger(0).SetLevel(0.3);
    ChannelTrigger(0).SetHysteresis(0.05);
    ChannelSettings(0).SetAutoRanging(false);
    ChannelSettings(0).SetRange(8);
    ChannelSettings(1).SetAutoRanging(false);
    ChannelSettings(1).SetRange(20);
    // Automatic ranging is switched on after the range is set, so the saved state holds range 20
    // together with automatic ranging.
    ChannelSettings(1).SetAutoRanging(true);
    struct TState
    {
        double SampleFrequency;
        std::int64_t DataSize;
        std::int64_t SourceOR, SourceAND;
        double TimeOut, Level, Hysteresis, Range0, Range1;
        bool Auto0, Auto1;
        // Compares the doubles exactly, so Cancel has to restore the very same values and not just
        // close ones.
        bool operator==(const TState &) const = default;
    };
    const auto state = [&] {
        return TState{Instrument().GetSampleFrequency(),
                      Instrument().GetDataSize(),
                      NextTrigger().GetSourceOR(),
                      NextTrigger().GetSourceAND(),
                      NextTrigger().GetTimeOut(),
                      ChannelTrigger(0).GetLevel(),
                      ChannelTrigger(0).GetHysteresis(),
                      ChannelSettings(0).GetRange(),
                      ChannelSettings(1).GetRange(),
                      ChannelSettings(0).GetAutoRanging(),
                      ChannelSettings(1).GetAutoRanging()};
    };
    const TState saved = state();
    ASSERT_EQ(saved.SampleFrequency, 1e6);
    ASSERT_EQ(saved.Range1, 20);

    Setup->Start(true);
    Loop.AdvanceTime(300);
    ASSERT_TRUE(Setup->Busy());
    // Without this check the comparison after Cancel would also pass if the set-up had changed
    // nothing.
    ASSERT_NE(state(), saved);
    Setup->Cancel();
    EXPECT_FALSE(Setup->Busy());
    EXPECT_EQ(ChangedCount, 2);
    EXPECT_TRUE(state() == saved);

    // The next set-up runs on channel 2 and judges its blocks alone: channel 1 keeps its
    // trigger, channel 2 gets one for its own signal.
    NextTrigger().SetSourceOR(2);
    Setup->Start(true);
    RunWhileBusy();
    EXPECT_FALSE(Setup->Busy());
    // Two notifications from the cancelled run and two from this one.
    EXPECT_EQ(ChangedCount, 4);
    EXPECT_EQ(ChannelTrigger(0).GetLevel(), saved.Level);
    EXPECT_EQ(ChannelTrigger(0).GetHysteresis(), saved.Hysteresis);
    EXPECT_EQ(ChannelSettings(1).GetRange(), 0.8);
    EXPECT_NEAR(ChannelTrigger(1).GetLevel(), 0.5, 1e-6);
    const auto [lo, hi] = Bounds(1);
    // An amplitude of 0.3 V is 0.6 V peak to peak, so the hysteresis should be about 0.21 V.
    EXPECT_NEAR(ChannelTrigger(1).GetHysteresis() * (hi - lo), 0.35 * 0.6, 0.02);
}

TEST_F(AutoSetupDemoTest, AContinuousSetUpFollowsTheSignalUntilStopped)
{
    MakeSetup();
    const TGenerator generator = FeedChannelFromGenerator(u"CS31", 2, 1000);
    TRecordingSink *sink = Connect(0);
    // Without automatic stop the set-up stays busy after it has settled, until Stop is called.
    Setup->Start(/*bAutoStop=*/false);
    Loop.AdvanceTime(1500);
    ASSERT_TRUE(Setup->Busy());
    EXPECT_EQ(ChannelSettings(0).GetRange(), 4);
    // A continuous set-up judges with every kind at once and keeps its records short.
    EXPECT_LE(Instrument().GetDataSize() / Instrument().GetSampleFrequency(), 0.5);

    // The signal changes during the run: a peak of 10 V no longer fits range 4, and the set-up has
    // to move to range 20 by itself.
    generator.Settings->SetAmplitude(10);
    generator.Settings->SetFrequency(100);
    Loop.AdvanceTime(4000);
    ASSERT_TRUE(Setup->Busy());
    EXPECT_GT(sink->Entries.size(), 50u);
    EXPECT_EQ(ChannelSettings(0).GetRange(), 20);
    EXPECT_NEAR(ChannelTrigger(0).GetLevel(), 0.5, 0.01);

    Setup->Stop();
    EXPECT_FALSE(Setup->Busy());
    // Adapting to the new signal sends no notifications; the two are those of the start and the
    // stop.
    EXPECT_EQ(ChangedCount, 2);
    Loop.AdvanceTime(500);
    const std::size_t count = sink->Entries.size();
    Loop.AdvanceTime(500);
    EXPECT_EQ(sink->Entries.size(), count);
}

TEST_F(AutoSetupDemoTest, AOneShotSetUpPastItsRecordTimeGivesEverythingBack)
{
    MakeSetup();
    Connect(0);
    const double frequency = Instrument().GetSampleFrequency();
    const std::int64_t length = Instrument().GetDataSize();
    const double timeOut = NextTrigger().GetTimeOut();
    const double level = ChannelTrigger(0).GetLevel();
    // This limit is so small that the search for a time base passes it, and the run ends by
    // restoring the old settings rather than keeping a partial result.
    Setup->SetMeasureTimeMaxOnce(0.01);
    Setup->Start(true);
    RunWhileBusy(60000);
    EXPECT_FALSE(Setup->Busy());
    EXPECT_EQ(ChangedCount, 2);
    EXPECT_EQ(Instrument().GetSampleFrequency(), frequency);
    EXPECT_EQ(Instrument().GetDataSize(), length);
    EXPECT_EQ(NextTrigger().GetTimeOut(), timeOut);
    EXPECT_EQ(ChannelTrigger(0).GetLevel(), level);
    // These are the range and the automatic ranging that the channel has again after the run has
    // been given up.
    EXPECT_EQ(ChannelSettings(0).GetRange(), 80);
    EXPECT_TRUE(ChannelSettings(0).GetAutoRanging());
}

TEST_F(AutoSetupDemoTest, OneStepStrategyJudgesEveryKindAtOnce)
{
    MakeSetup();
    const TGenerator generator = FeedChannelFromGenerator(u"CS31", 2, 1000);
    TRecordingSink *sink = Connect(0);
    Setup->SetSetupStrategy(TSetupStrategy::ssOnce);
    Setup->Start(true);
    RunWhileBusy();
    EXPECT_FALSE(Setup->Busy());
    EXPECT_EQ(ChangedCount, 2);
    EXPECT_EQ(ChannelSettings(0).GetRange(), 4);
    ASSERT_FALSE(sink->Entries.empty());
    const auto [lo, hi] = Bounds(0);
    const double level = lo + ChannelTrigger(0).GetLevel() * (hi - lo);
    const double hysteresis = ChannelTrigger(0).GetHysteresis() * (hi - lo);
    // The sine lies around 0 V, so its middle is the expected level.
    EXPECT_NEAR(level, 0, 0.05);
    // A quarter of the peak-to-peak value.
    EXPECT_NEAR(hysteresis, 1, 0.05);
    const std::int32_t events = autosetup::CountTriggerEvents(
        PostTrigger(sink->Entries.back().Data.Get()), true, level, hysteresis);
    EXPECT_GE(events, 2);
    EXPECT_LE(events, 5);
}

TEST_F(AutoSetupDemoTest, AnInstrumentClosedDuringTheSetUpEndsIt)
{
    MakeSetup();
    ChannelSettings(0).SetEnabled(true);
    Setup->Start(true);
    Loop.AdvanceTime(250);
    ASSERT_TRUE(Setup->Busy());
    // The test lets go of its own reference and then closes the scope under the running set-up.
    // The set-up has to notice this, end with its second notification and drop the instrument.
    Ins = nullptr;
    Scope->Free();
    ScopeHold = nullptr;
    EXPECT_FALSE(Setup->Busy());
    EXPECT_EQ(ChangedCount, 2);
    EXPECT_FALSE(Setup->GetInstrument());
    Loop.AdvanceTime(500);
    // With no instrument left, a new start is refused like one without an enabled channel.
    Setup->Start(true);
    EXPECT_FALSE(Setup->Busy());
}

} // namespace
} // namespace kelvara::test
