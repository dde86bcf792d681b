/*
 * Runs simulated oscilloscopes under one coupler on a manually advanced clock and checks that they
 * start, trigger and deliver together. A settings change makes a scope report to the coupler,
 * which acts once the scopes it holds have reported, settles a common trigger moment and arms its
 * own timer. When that timer expires the scopes deliver, and each block lands in the recording
 * sink connected to channel 0. Two helper classes disturb a delivery from inside, one by running
 * an action and one by throwing. Tests must advance the loop, if only by 0 ms, before they read
 * the settled trigger moment.
 */
#include "DemoScopeTestSupport.h"
#include "instruments/demo/TDemoCoupler.h"
#include "instruments/settings/ControlInterface.h"
#include "platform/rtl/Exception.h"

#include <functional>
#include <gtest/gtest.h>

namespace kelvara::test {
namespace {

namespace ins = instrument_index;
namespace tri = instrument_trigger_index;
namespace cti = channel_trigger_index;

constexpr std::uint64_t StartBit = 1u << 3;
constexpr std::uint64_t StopBit = 1u << 4;

// A recording sink that can act when a block arrives.
class TActingSink : public TRecordingSink
{
public:
    // Set by a test before the run; it fires on a notification whose top bit is set, not on other
    // changes.
    std::function<void()> OnBlock;

protected:
    void SourceChanged(ISource *aSource, std::uint32_t dwChanges) override
    {
        // Recording comes first, so the block that sets off the action is already counted when the
        // action disturbs the scope.
        TRecordingSink::SourceChanged(aSource, dwChanges);
        if ((dwChanges & 0x80000000u) != 0 && OnBlock) {
            // Running the action from a local keeps the callable alive even if the action assigns
            // a new OnBlock.
            const std::function<void()> action = std::move(OnBlock);
            action();
        }
    }
};

// A demonstration oscilloscope whose first delivery raises.
class TFailingDemoHW final : public TDemoHW
{
public:
    using TDemoHW::TDemoHW;

    // Both counter and switch: at 0 the next delivery throws, and from 1 on deliveries go through
    // to the base class.
    std::int32_t Failures = 0;

    void TriggerAt(double aTime) override
    {
        // The count goes up before the throw, otherwise every later delivery would fail too.
        // Throwing ahead of the base call means the sink gets nothing for this block.
        if (Failures == 0) {
            ++Failures;
            throw Exception(std::string_view("delivery failed"));
        }
        TDemoHW::TriggerAt(aTime);
    }
};

// Demonstration CS31 oscilloscopes on the manual loop, coupled by one coupler. Each
// measures a 125 Hz sine on channel 0 that rises through the trigger level 2 ms after a
// start: 10000 samples at 1 MHz, no pre-trigger part.
struct DemoCouplerTest : DemoScopeFixture
{
    // Must stay declared before CouplerRef, which is initialised from it. The raw pointer reaches
    // members of the class and is valid only while a reference is held.
    TDemoCoupler *Coupler = new TDemoCoupler();
    TComPtr<IDemoCoupler> CouplerRef{Coupler};
    // Scopes, Holds and Blocks grow together in AddScope, so one index means the same instrument
    // in all three. Holds keeps the references behind the raw Scopes pointers.
    std::vector<TDemoHW *> Scopes;
    std::vector<TComPtr<IInterface>> Holds;
    std::vector<TActingSink *> Blocks;

    // Scopes are detached while Holds still keeps them alive, then released, and the coupler goes
    // last. A scope that a test has already detached has no coupler and is skipped.
    ~DemoCouplerTest() override
    {
        for (TDemoHW *scope : Scopes) {
            if (scope->GetCoupler()) {
                scope->SetCoupler(nullptr);
            }
        }
        Holds.clear();
        CouplerRef = nullptr;
    }

    // Makes the new scope the current one first, because the Channel, Instrument and Trigger
    // helpers take no scope argument. The coupler is attached last, after the settings and the
    // sink are in place, so this preparation happens outside the coupled run.
    template <class T = TDemoHW>
    T *AddScope()
    {
        T *scope = CreateObject<T>(WideString(u"CS31"));
        Holds.push_back(scope->Self());
        Scopes.push_back(scope);
        Scope = scope;
        Channel(0).SetSignalTypeDemo(TDemoSignalKind::dkSine);
        Channel(0).SetFrequencyDemo(125);
        Channel(0).SetAmplitudeDemo(2);
        Channel(0).SetOffsetDemo(0);
        // The period at 125 Hz is 8 ms, so a quarter period moves the rising zero crossing by 2
        // ms.
        Channel(0).SetPhaseDemo(-0.25);
        EXPECT_EQ(ChannelSettings(0).Put(channel_index::AutoRanging, 0), S_OK);
        EXPECT_EQ(ChannelSettings(0).Put(channel_index::Range, *FixedFromDouble(4, FixedRangeBits)),
                  S_OK);
        EXPECT_EQ(Instrument().Put(ins::SampleFrequency, *FixedFromDouble(1e6, FixedFrequencyBits)),
                  S_OK);
        EXPECT_EQ(Instrument().Put(ins::DataSize, 10000), S_OK);
        EXPECT_EQ(Trigger().Put(tri::PreSamples, 0), S_OK);
        EXPECT_EQ(LevelOf(scope).Put(cti::Level, *FixedFromDouble(0.5, FixedFineBits)), S_OK);
        EXPECT_EQ(LevelOf(scope).Put(cti::Hysteresis, *FixedFromDouble(0.01, FixedFineBits)), S_OK);
        auto *sink = CreateObject<TActingSink>();
        sink->Clock = &Loop;
        Sinks.emplace_back(sink);
        EXPECT_GE(sink->ConnectSource(Query<ISource>(scope->ChannelObject(0)->Self()).Get()), 0);
        Blocks.push_back(sink);
        scope->SetCoupler(Coupler);
        return scope;
    }
    static TCachedSettings &LevelOf(TDemoHW *scope)
    {
        return *scope->DemoChannel(0)->Trigger()->SettingsObject(TSettingsGroup::sgNext);
    }
    // The default group holds settings still to be taken over; sgCur reaches those in force.
    static TInstrumentSettings &Settings(TDemoHW *scope,
                                         TSettingsGroup group = TSettingsGroup::sgNext)
    {
        return *scope->InstrumentSettingsObject(group);
    }
    static TCachedSettings &TriggerOf(TDemoHW *scope)
    {
        return *scope->Trigger()->SettingsObject(TSettingsGroup::sgNext);
    }
    // A count of -1 measures until stopped. The coupled start comes with the last scope's count,
    // and advancing by 0 ms lets pending work run without moving the clock. A failed ASSERT leaves
    // only this helper, not the calling test.
    void StartAll(std::int64_t count)
    {
        for (TDemoHW *scope : Scopes) {
            ASSERT_EQ(Settings(scope).Put(ins::MeasureCount, count), S_OK);
        }
        Loop.AdvanceTime(0);
    }
    std::size_t Delivered(std::size_t i) const { return Blocks[i]->Entries.size(); }
};

TEST_F(DemoCouplerTest, StartsWhenEveryInstrumentReportedItAndDeliversTogether)
{
    TDemoHW *a = AddScope();
    TDemoHW *b = AddScope();
    Loop.AdvanceTime(5);
    ASSERT_EQ(Settings(a).Put(ins::MeasureCount, 1), S_OK);
    // One report of two is not enough, so nothing is armed yet. The second comes at 5 + 3 = 8 ms,
    // and that becomes the start for both, 0.008 s.
    EXPECT_FALSE(Coupler->Timer().Enabled());
    EXPECT_EQ(a->GetStartTime(), 0);
    Loop.AdvanceTime(3);
    ASSERT_EQ(Settings(b).Put(ins::MeasureCount, 1), S_OK);
    EXPECT_DOUBLE_EQ(a->GetStartTime(), 0.008);
    EXPECT_DOUBLE_EQ(b->GetStartTime(), 0.008);
    EXPECT_TRUE(Coupler->Timer().Enabled());
    // The trigger moment is settled once the instruments have taken their settings over.
    Loop.AdvanceTime(0);
    EXPECT_NEAR(Coupler->TriggerTime(), 0.010, 1e-9);
    EXPECT_FALSE(a->Timer().Enabled() || b->Timer().Enabled());
    // 2 ms to the trigger, 10 ms of record, 10 ms to compute it and 30 ms to spare.
    ASSERT_TRUE(Coupler->Timer().Enabled());
    EXPECT_EQ(Coupler->Timer().Interval(), 52);
    // Armed at 8 ms for 52 ms, the timer is due at 60 ms. Stopping 1 ms short shows that neither
    // scope delivers early.
    Loop.AdvanceTime(51);
    EXPECT_EQ(Delivered(0) + Delivered(1), 0u);
    Loop.AdvanceTime(1);
    ASSERT_EQ(Delivered(0), 1u);
    ASSERT_EQ(Delivered(1), 1u);
    EXPECT_EQ(Blocks[0]->Entries[0].Time, 60);
    EXPECT_EQ(Blocks[1]->Entries[0].Time, 60);
    EXPECT_DOUBLE_EQ(a->GetTriggerTime(), b->GetTriggerTime());
    // One measurement each: both report the end, which leaves the coupler idle.
    EXPECT_FALSE(Coupler->Timer().Enabled());
    Loop.AdvanceTime(1000);
    EXPECT_EQ(Delivered(0), 1u);
    EXPECT_EQ(Delivered(1), 1u);
}

TEST_F(DemoCouplerTest, ContinuousBlocksTriggerAtOneMoment)
{
    TDemoHW *a = AddScope();
    TDemoHW *b = AddScope();
    Loop.AdvanceTime(1);
    StartAll(-1);
    std::size_t events = 0;
    // Steps of 1 ms expose any delivery where one scope runs ahead of the other.
    for (int ms = 0; ms < 1000; ++ms) {
        const std::size_t before = Delivered(0);
        Loop.AdvanceTime(1);
        ASSERT_EQ(Delivered(0), Delivered(1)) << ms;
        if (Delivered(0) != before) {
            ++events;
            EXPECT_EQ(Blocks[0]->Entries.back().Time, Blocks[1]->Entries.back().Time);
            EXPECT_EQ(a->GetTriggerTime(), b->GetTriggerTime());
            EXPECT_EQ(a->GetStartTime(), b->GetStartTime());
            EXPECT_GT(a->GetTriggerTime(), 0);
        }
    }
    EXPECT_GE(events, 15u);
    // Equality here means that no single step brought two blocks.
    EXPECT_EQ(Delivered(0), events);
}

TEST_F(DemoCouplerTest, StreamBlocksFollowEachOther)
{
    for (int i = 0; i < 2; ++i) {
        TDemoHW *scope = AddScope();
        ASSERT_EQ(Settings(scope).Put(ins::Mode, 1), S_OK);
        ASSERT_EQ(
            Settings(scope).Put(ins::SampleFrequency, *FixedFromDouble(1000, FixedFrequencyBits)),
            S_OK);
        // 500 samples at 1000 Hz last 500 ms, which is both the timer interval and the distance
        // between block starts, so the stream has no gaps.
        ASSERT_EQ(Settings(scope).Put(ins::DataSize, 500), S_OK);
    }
    Loop.AdvanceTime(7);
    StartAll(-1);
    EXPECT_DOUBLE_EQ(Coupler->StartTime(), 0.007);
    EXPECT_EQ(Coupler->Timer().Interval(), 500);
    double previous = Coupler->StartTime();
    for (int block = 1; block <= 4; ++block) {
        Loop.AdvanceTime(500);
        ASSERT_EQ(Delivered(0), static_cast<std::size_t>(block));
        ASSERT_EQ(Delivered(1), static_cast<std::size_t>(block));
        EXPECT_DOUBLE_EQ(Coupler->StartTime() - previous, 0.5) << block;
        EXPECT_EQ(Scopes[1]->GetStartTime(), Coupler->StartTime());
        previous = Coupler->StartTime();
    }
}

TEST_F(DemoCouplerTest, ForcedTriggerArmsForItsMoment)
{
    for (int i = 0; i < 2; ++i) {
        TDemoHW *scope = AddScope();
        // A level near the top of the 4 V range is out of reach for a sine of amplitude 2, and
        // with the time-out at -1 no trigger comes by itself.
        ASSERT_EQ(LevelOf(scope).Put(cti::Level, *FixedFromDouble(0.99, FixedFineBits)), S_OK);
        ASSERT_EQ(TriggerOf(scope).Put(tri::TimeOut, -1), S_OK);
    }
    Loop.AdvanceTime(5);
    StartAll(1);
    // Nobody triggers: the timer stays off and every instrument learns it.
    EXPECT_LT(Coupler->TriggerTime(), 0);
    EXPECT_FALSE(Coupler->Timer().Enabled());
    EXPECT_LT(Scopes[0]->GetTriggerTime(), 0);
    EXPECT_LT(Scopes[1]->GetTriggerTime(), 0);
    Loop.AdvanceTime(100);
    Scopes[1]->ForceTrigger();
    EXPECT_DOUBLE_EQ(Coupler->TriggerTime(), 0.105);
    ASSERT_TRUE(Coupler->Timer().Enabled());
    // The forced moment is now, 5 + 100 = 105 ms, so the 2 ms wait drops out: 10 + 10 + 30 = 50.
    EXPECT_EQ(Coupler->Timer().Interval(), 50);
    // A later moment changes nothing; an earlier one re-arms.
    Coupler->NewTriggerTime(0.2, /*bForced=*/true);
    EXPECT_DOUBLE_EQ(Coupler->TriggerTime(), 0.105);
    Loop.AdvanceTime(20);
    // The clock stands at 125 ms. The earlier moment plus the same 50 ms gives 150 ms, only 25 ms
    // away, so the least wait applies.
    Coupler->NewTriggerTime(0.100, /*bForced=*/true);
    EXPECT_DOUBLE_EQ(Coupler->TriggerTime(), 0.100);
    // 5 ms after now, at least the control interval of 33 ms.
    EXPECT_EQ(Coupler->Timer().Interval(), 33);
    Loop.AdvanceTime(32);
    EXPECT_EQ(Delivered(0), 0u);
    Loop.AdvanceTime(1);
    EXPECT_EQ(Delivered(0), 1u);
    EXPECT_EQ(Delivered(1), 1u);
    EXPECT_EQ(Blocks[0]->Entries[0].Time, Blocks[1]->Entries[0].Time);
}

TEST_F(DemoCouplerTest, CommonStopWinsOverAStartInTheSameReport)
{
    AddScope();
    AddScope();
    StartAll(-1);
    ASSERT_TRUE(Coupler->Timer().Enabled());
    // Raises the change on the current settings directly, so a test can combine bits and choose
    // which scope reports first.
    const auto report = [&](std::size_t i, std::uint64_t bits) {
        Settings(Scopes[i], TSettingsGroup::sgCur).Changed(TSettingMask::FromBits(bits));
    };
    report(0, StartBit | StopBit);
    EXPECT_TRUE(Coupler->Timer().Enabled());
    report(1, StartBit | StopBit);
    EXPECT_FALSE(Coupler->Timer().Enabled());
    // The reported events are used up: a start of one alone does nothing.
    report(1, StartBit);
    EXPECT_FALSE(Coupler->Timer().Enabled());
    // Had scope 0's earlier start been kept, the report just before would have completed the pair.
    // It takes this fresh one to restart the run.
    report(0, StartBit);
    Loop.AdvanceTime(0);
    EXPECT_TRUE(Coupler->Timer().Enabled());
}

TEST_F(DemoCouplerTest, ControlIntervalIsTheLeastWait)
{
    TDemoHW *a = AddScope();
    AddScope();
    // Only one scope asks for 200 ms, yet it governs the shared timer because it exceeds the 52 ms
    // the measurement needs.
    Query<IControl>(a->Self())->GetControlSettings()->SetInterval(200);
    StartAll(1);
    EXPECT_EQ(Coupler->Timer().Interval(), 200);
}

TEST_F(DemoCouplerTest, ReportsStayWithTheirInstrumentsWhenOneLeaves)
{
    TDemoHW *a = AddScope();
    TDemoHW *b = AddScope();
    TDemoHW *c = AddScope();
    ASSERT_EQ(Settings(c).Put(ins::MeasureCount, 1), S_OK);
    // Removing the first scope moves the other two up one place. The report already made by c has
    // to move with it, or b's report below would not complete the set.
    a->SetCoupler(nullptr);
    EXPECT_EQ(Coupler->InstrumentCount(), 2);
    EXPECT_FALSE(Coupler->Timer().Enabled());
    ASSERT_EQ(Settings(b).Put(ins::MeasureCount, 1), S_OK);
    Loop.AdvanceTime(0);
    EXPECT_TRUE(Coupler->Timer().Enabled());
    // Adding twice changes nothing.
    Coupler->Add(b);
    EXPECT_EQ(Coupler->InstrumentCount(), 2);
}

TEST_F(DemoCouplerTest, InstrumentHidingInItsDeliveryLeavesTheOthersServed)
{
    TDemoHW *a = AddScope();
    TDemoHW *b = AddScope();
    // The scope leaves the coupler while the coupler is still handing out this block, before b has
    // had its turn.
    Blocks[0]->OnBlock = [a] { a->Hide(); };
    StartAll(-1);
    // 60 ms covers the first delivery at 52 ms but not a second one.
    Loop.AdvanceTime(60);
    EXPECT_EQ(Delivered(0), 1u);
    EXPECT_EQ(Delivered(1), 1u);
    EXPECT_EQ(Coupler->InstrumentCount(), 1);
    // The remaining instrument goes on measuring through the coupler.
    Loop.AdvanceTime(500);
    EXPECT_GT(Delivered(1), 3u);
    EXPECT_EQ(Delivered(0), 1u);
    EXPECT_EQ(b->GetCoupler().Get(), static_cast<IDemoCoupler *>(Coupler));
}

TEST_F(DemoCouplerTest, FailingDeliveryLeavesTheRunGoing)
{
    // The first instrument's first delivery fails before it delivers anything.
    auto *failing = AddScope<TFailingDemoHW>();
    AddScope();
    StartAll(-1);
    Loop.AdvanceTime(60);
    EXPECT_EQ(failing->Failures, 1);
    EXPECT_EQ(Delivered(0), 0u);
    EXPECT_EQ(Delivered(1), 1u);
    ASSERT_TRUE(Coupler->Timer().Enabled());
    Loop.AdvanceTime(500);
    EXPECT_GT(Delivered(1), 3u);
    // The lag stays at exactly the one lost block, so the failing scope rejoins the common rhythm.
    EXPECT_EQ(Delivered(0) + 1, Delivered(1));
}

} // namespace
} // namespace kelvara::test
