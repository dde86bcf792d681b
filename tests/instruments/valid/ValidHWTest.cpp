/*
 * Tests the measuring cycle and the rules for settings of TValidHW through a fake driver that
 * records each operation it is asked for. A test first calls Make with an instrument description,
 * then writes settings in the Next group; a non-zero MeasureCount starts a run. The test plays the
 * device by calling notifications such as MeasurementReady and moves virtual time forward with the
 * manual message loop, which is when delayed starts and connection tests run. Results are read
 * back from the settings groups, from the store, and from the driver's list of calls.
 */
#include "chunkfiles/ChunkTestSupport.h"
#include "instruments/InstrumentTestValues.h"
#include "common/RangeVariant.h"
#include "common/TextTable.h"
#include "instruments/TextTablesFixture.h"
#include "instruments/settings/FixedPoint.h"
#include "instruments/trigger/TriggerTypes.h"
#include "instruments/valid/TValidHW.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "platform/rtl/Exception.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara::test {
namespace {

namespace ins = instrument_index;
namespace ch = channel_index;
namespace tri = instrument_trigger_index;

// One unit in the fixed-point form of the range settings. The ohm ranges use the same scale, so 10
// kOhm is 10000 * Volt.
constexpr std::int64_t Volt = std::int64_t{1} << FixedRangeBits;
using values::Hz;
using values::Cur;
using values::Next;
using values::Device;

// The mask bit of a setting, as used in CanWrite.
constexpr std::int64_t Bit(TSettingIndex index)
{
    return std::int64_t{1} << static_cast<int>(index);
}

// Two channels with ranges 2, 4 and 8 V, block and stream mode.
constexpr char16_t BlockAndStream[] =
    u"[Scope]\nChannelCount=2\nMeasureModes=BLOCK;STREAM\n"
    u"SampleFrequencyMaxBlock=100M\nSampleFrequencyMaxStream=10M\n"
    u"DataSizeMaxBlock=32M\nDataSizeMaxStream=32M\n"
    u"Resolutions=12\n[ChDefault]\nRangesV=2;4;8\n";
// Offers a single mode, which makes the mode setting read-only.
constexpr char16_t BlockOnly[] = u"[Scope]\nChannelCount=1\nMeasureModes=BLOCK\n"
                                 u"SampleFrequencyMaxBlock=100M\nResolutions=12\n"
                                 u"[ChDefault]\nRangesV=2;4;8\n";

// A driver whose operations record their calls; the test plays the device by calling the
// driver notifications while it advances the virtual clock.
class TFakeDriver : public TValidHW
{
public:
    using TValidHW::TValidHW;

    // Adds one entry to StartTimes for each "Start" in Calls, so the two stay in step. Times are
    // those of the virtual clock, or 0 without a current loop.
    void Start() override
    {
        Calls.push_back("Start");
        StartTimes.push_back(HasCurrentMessageLoop() ? CurrentMessageLoop().Milliseconds() : 0);
    }
    bool StopDevice() override
    {
        Calls.push_back("StopDevice");
        return true;
    }
    // Set by the test to tell the driver that the trigger has already come.
    bool IsTriggered() override { return Triggered; }
    void ForceTrigger() override { Calls.push_back("ForceTrigger"); }
    void StartConnectionTest() override { Calls.push_back("StartConnectionTest"); }
    void MeasurementDone() override
    {
        Calls.push_back("MeasurementDone");
        // The flag is reset before the throw, so just one block fails and the next one goes
        // through.
        if (RaiseInMeasurementDone) {
            RaiseInMeasurementDone = false;
            throw Exception(std::string_view("device failed"));
        }
    }
    // Writes by index up to and including last, so the caller must pass a vector with at least
    // last + 1 entries. Every channel is reported as connected.
    void GetConnectionTestResults(std::vector<std::int32_t> &results, std::int32_t last) override
    {
        for (std::int32_t c = 0; c <= last; ++c) {
            results[static_cast<std::size_t>(c)] = static_cast<std::int32_t>(TTriState::tsTrue);
        }
    }
    // Stores the mask as plain bits so that tests can compare it. The position counts like the
    // store: 0 is the instrument and channel c is c + 1.
    void WriteSettings(THWTR kind, TSettingMask mask, std::int32_t position) override
    {
        Written.push_back({kind, mask.Bits(), position});
    }

    // Counts exact matches since the driver was created; nothing resets the list, so the expected
    // numbers add up over a test.
    std::size_t Count(const std::string &call) const
    {
        return static_cast<std::size_t>(std::count(Calls.begin(), Calls.end(), call));
    }

    struct TWrite
    {
        THWTR Kind;
        std::uint64_t Mask;
        std::int32_t Position;
    };
    std::vector<std::string> Calls;
    std::vector<std::int64_t> StartTimes;
    std::vector<TWrite> Written;
    bool Triggered = false;
    bool RaiseInMeasurementDone = false;
};

// The settings changes a settings object reported, one mask per notification.
struct TChangeLog
{
    void Changed(IInterface *, TSettingMask mask) { Masks.push_back(mask.Bits()); }
    TSettingsChangeHandler Handler() { return TSettingsChangeHandler(this, &TChangeLog::Changed); }
    // True if at least one notification carried the setting. The shift binds tighter than the &,
    // so this tests the single bit at index.
    bool Any(TSettingIndex index) const
    {
        return std::any_of(Masks.begin(), Masks.end(), [&](std::uint64_t m) {
            return (m >> static_cast<int>(index) & 1) != 0;
        });
    }
    // Tests clear this between steps to see only the notifications of the next step.
    std::vector<std::uint64_t> Masks;
};

struct ValidHWTest : TextTablesFixture
{
    TManualMessageLoop Loop;
    // Points into the object held by Hold and is null until Make is called, so Make has to come
    // before the accessors below.
    TFakeDriver *HW = nullptr;
    TComPtr<IInterface> Hold;

    // Creates no driver, because each test chooses its own description. The loop is already
    // current when Make runs.
    ValidHWTest()
    {
        RegisterRangeVariantType();
        SetCurrentMessageLoop(&Loop);
    }
    // Drops the driver while its loop is still current; members would otherwise be destroyed only
    // after this body, when the loop is already gone.
    ~ValidHWTest() override
    {
        Hold = nullptr;
        SetCurrentMessageLoop(nullptr);
    }

    // May be called again within a test. Assigning Hold then releases the previous driver, so
    // settings references taken from it must not be used any longer.
    void Make(const char16_t *text = BlockAndStream)
    {
        HW = CreateObject<TFakeDriver>(WideString(text));
        Hold = HW->Self();
    }
    // The default group holds what the next measurement will use; sgCur describes the running one.
    TCachedSettings &Instrument(TSettingsGroup group = TSettingsGroup::sgNext)
    {
        return *HW->InstrumentSettingsObject(group);
    }
    // Counts channels from 0, while the store keeps channel c at position c + 1.
    TCachedSettings &Channel(std::int32_t c, TSettingsGroup group = TSettingsGroup::sgNext)
    {
        return *HW->ChannelObject(c)->ChannelSettingsObject(group);
    }
    TCachedSettings &Trigger(TSettingsGroup group = TSettingsGroup::sgNext)
    {
        return *HW->Trigger()->SettingsObject(group);
    }
    // Get uses its value argument in both directions. For a list setting the preset is the entry
    // wanted, and for the range a preset of -1 asks for the position in the list instead of the
    // range itself.
    static std::int64_t
    Read(TCachedSettings &settings, TSettingIndex index, std::int64_t preset = 0)
    {
        std::int64_t value = preset;
        EXPECT_EQ(settings.Get(index, value), S_OK) << static_cast<int>(index);
        return value;
    }
};

TEST_F(ValidHWTest, RangeListQueriesAndWrites)
{
    Make();
    TCachedSettings &channel = Channel(0);
    // Without a write the largest range is in force.
    EXPECT_EQ(Read(channel, ch::Range), 8 * Volt);
    EXPECT_EQ(Read(channel, ch::RangeCount), 3);
    EXPECT_EQ(Read(channel, ch::Ranges, 1), 4 * Volt);
    // Entries outside the list are refused instead of read out of bounds.
    const std::int64_t frequencies = Read(Instrument(), ins::SampleFrequencyCount);
    EXPECT_EQ(Read(Instrument(), ins::SampleFrequencies, 0), 100000000 * Hz);
    // Covers both sides of the lists: 3 is one past the last of three ranges, the frequency count
    // is one past the last frequency, and the single resolution leaves only entry 0.
    const struct
    {
        TCachedSettings *Settings;
        TSettingIndex Index;
        std::int64_t Entry;
    } outside[] = {
        {&channel, ch::Ranges, -1},
        {&channel, ch::Ranges, 3},
        {&Instrument(), ins::SampleFrequencies, frequencies},
        {&Instrument(), ins::SampleFrequencies, -2},
        {&Instrument(), ins::Resolutions, 1},
    };
    for (const auto &o : outside) {
        // Passes the entry in; after a refusal the same variable must come back as 0 rather than
        // keep the index.
        std::int64_t value = o.Entry;
        EXPECT_EQ(o.Settings->Get(o.Index, value), E_INVALIDARG) << static_cast<int>(o.Index);
        EXPECT_EQ(value, 0);
    }

    // Switched on first, so that the check after the loop shows that writing a range switches it
    // off.
    ASSERT_EQ(channel.Put(ch::AutoRanging, -1), S_OK);
    // A value between two ranges is rounded up with S_FALSE, so 3 V becomes 4 V and 1 V becomes 2
    // V. One above the list is cut to 8 V with S_VALUE_AT_LIMIT. Positions count in half steps:
    // entry i reads as 2 * i, hence 0, 2 and 4.
    const struct
    {
        std::int64_t Written;
        HRESULT Result;
        std::int64_t Stored;
        std::int64_t Position;
    } cases[] = {
        {4 * Volt, S_OK, 4 * Volt, 2},
        {3 * Volt, S_FALSE, 4 * Volt, 2},
        {100 * Volt, S_VALUE_AT_LIMIT, 8 * Volt, 4},
        {1 * Volt, S_FALSE, 2 * Volt, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(channel.Put(ch::Range, c.Written), c.Result) << c.Written;
        EXPECT_EQ(Read(channel, ch::Range), c.Stored);
        EXPECT_EQ(Read(channel, ch::Range, -1), c.Position);
    }
    EXPECT_EQ(Read(channel, ch::AutoRanging), 0);
    // Stored positions between entries: 3 V lies below entry 1.
    HW->Store().Value(1, THWTR::htHW, Next, ch::Range) = 3 * Volt;
    // The store was written behind the back of the cached settings, so the cache has to be dropped
    // before the new value can be read.
    HW->ChannelObject(0)
        ->ChannelSettingsObject(TSettingsGroup::sgNext)
        ->Invalidate(TSettingMask::All());
    // Odd positions lie between entries: 2 V is at 0 and 4 V at 2, so 3 V is at 1.
    EXPECT_EQ(Read(channel, ch::Range, -1), 1);
    // Kept as the settings define it: above every entry reads as 0.
    HW->Store().Value(1, THWTR::htHW, Next, ch::Range) = 9 * Volt;
    HW->ChannelObject(0)
        ->ChannelSettingsObject(TSettingsGroup::sgNext)
        ->Invalidate(TSettingMask::All());
    EXPECT_EQ(Read(channel, ch::Range, -1), 0);
}

// The write permission is checked before the value, so 3 gives E_NOTIMPL at first. Once the bit is
// set, 3 is an invalid mode and 1, the stream mode, is one this instrument does not offer. Writing
// 0 is accepted and leaves block mode, which reads as 2.
TEST_F(ValidHWTest, ModeChecks)
{
    Make(BlockOnly);
    EXPECT_EQ(Instrument().Put(ins::Mode, 3), E_NOTIMPL) << "Mode is not writable with one mode";
    // Grants the permission directly in the store, hence the Invalidate that follows.
    HW->Store().Value(0, THWTR::htHW, Next, ins::CanWrite) |= Bit(ins::Mode);
    HW->InstrumentSettingsObject(TSettingsGroup::sgNext)->Invalidate(TSettingMask::All());
    EXPECT_EQ(Instrument().Put(ins::Mode, 3), E_INVALIDARG);
    EXPECT_EQ(Instrument().Put(ins::Mode, 1), E_NOTIMPL);
    EXPECT_EQ(Instrument().Put(ins::Mode, 0), S_OK);
    EXPECT_EQ(Read(Instrument(), ins::Mode), 2);
}

// One log listens to both the instrument and the channel, so a single empty list proves that
// neither reported anything.
TEST_F(ValidHWTest, FailedChecksStoreAndNotifyNothing)
{
    Make();
    TChangeLog log;
    Instrument().AddChangeHandler(log.Handler());
    Channel(0).AddChangeHandler(log.Handler());
    // -1 stands for an endless run and is allowed; -2 is the first value below it.
    EXPECT_EQ(Instrument().Put(ins::MeasureCount, -2), E_INVALIDARG);
    EXPECT_EQ(Instrument().Put(ins::SampleFrequency, -1), E_INVALIDARG);
    // 17 combines 1 and 16, which other tests write one at a time as couplings.
    EXPECT_EQ(Channel(0).Put(ch::Coupling, 17), E_INVALIDARG);
    EXPECT_TRUE(log.Masks.empty());
    EXPECT_EQ(HW->Count("Start"), 0u);
}

// Follows a run of three from the first start to the final stop. The write of the count starts the
// first measurement, the other two follow on the loop, and the device is stopped once, after the
// last block.
TEST_F(ValidHWTest, MeasureCountRunsTheCycle)
{
    Make();
    TChangeLog current;
    Instrument(TSettingsGroup::sgCur).AddChangeHandler(current.Handler());
    ASSERT_EQ(Instrument().Put(ins::MeasureCount, 3), S_OK);
    EXPECT_EQ(HW->Count("Start"), 1u);
    EXPECT_TRUE(HW->Measuring());
    // The next settings reached the device group.
    EXPECT_EQ(HW->Store().Value(0, THWTR::htHW, Device, ins::DataSize),
              HW->Store().Value(0, THWTR::htHW, Next, ins::DataSize));

    std::vector<std::int64_t> remainingNotifiedAt;
    for (int i = 0; i < 3; ++i) {
        // Cleared before each block, so that Any answers for this block alone.
        current.Masks.clear();
        HW->MeasurementReady();
        if (current.Any(ins::RemainingMeasureCount)) {
            // Reads the count left from the current group, before time moves on. Three blocks give
            // only two notifications, at 1 and at 0.
            remainingNotifiedAt.push_back(
                Read(Instrument(TSettingsGroup::sgCur), ins::MeasureCount));
        }
        // Gives a delayed next start the time to run before the next block is delivered.
        Loop.AdvanceTime(1000);
    }
    EXPECT_EQ(remainingNotifiedAt, (std::vector<std::int64_t>{1, 0}));
    EXPECT_EQ(HW->Count("StopDevice"), 1u);
    EXPECT_EQ(HW->Count("Start"), 3u);
    EXPECT_FALSE(HW->Measuring());
}

// The interval runs from trigger to trigger. The block is ready at 50 ms with 200 ms of samples
// after the trigger, which puts the trigger at -150 ms and the next start at -150 + 500 = 350 ms.
// The clock therefore has to pass 299 ms without a start and 1 ms more with one.
TEST_F(ValidHWTest, NextStartKeepsTheInterval)
{
    Make();
    ASSERT_EQ(HW->GetControlSettings()->Put(control_index::Interval, 500), S_OK);
    // 1000 samples at 5 kHz: 200 ms after the trigger.
    ASSERT_EQ(Instrument().Put(ins::SampleFrequency, 5000 * Hz), S_OK);
    ASSERT_EQ(Instrument().Put(ins::DataSize, 1000), S_OK);
    // Without pre-samples the whole record comes after the trigger, so its length alone gives the
    // 200 ms.
    ASSERT_EQ(Trigger().Put(tri::PreSamples, 0), S_OK);
    ASSERT_EQ(Instrument().Put(ins::MeasureCount, -1), S_OK);
    ASSERT_EQ(HW->PostTriggerMilliseconds(), 200);
    Loop.AdvanceTime(50);
    HW->MeasurementReady();
    EXPECT_EQ(HW->Count("Start"), 1u);
    Loop.AdvanceTime(299);
    EXPECT_EQ(HW->Count("Start"), 1u);
    Loop.AdvanceTime(1);
    ASSERT_EQ(HW->Count("Start"), 2u);
    EXPECT_EQ(HW->StartTimes.back(), 350);

    // 600 ms after the trigger: at once.
    ASSERT_EQ(Instrument().Put(ins::DataSize, 3000), S_OK);
    // 3000 samples at 5 kHz take 600 ms, longer than the interval of 500 ms, so the time for the
    // next start has already passed: 350 - 600 + 500 = 250.
    HW->MeasurementReady();
    HW->MeasurementReady();
    EXPECT_EQ(HW->StartTimes.back(), 350);
}

TEST_F(ValidHWTest, RemainingCountZeroStops)
{
    Make();
    ASSERT_EQ(Instrument().Put(ins::MeasureCount, -1), S_OK);
    // Written to the current group, since it concerns the running measurement. It ends even an
    // endless run at once.
    ASSERT_EQ(Instrument(TSettingsGroup::sgCur).Put(ins::RemainingMeasureCount, 0), S_OK);
    EXPECT_FALSE(HW->Measuring());
    EXPECT_EQ(HW->Count("StopDevice"), 1u);
    // A count written while measuring takes effect at the next start.
    ASSERT_EQ(Instrument().Put(ins::MeasureCount, -1), S_OK);
    ASSERT_EQ(Instrument().Put(ins::MeasureCount, 5), S_OK);
    // The running measurement keeps the count it was started with; 5 shows up here only after the
    // next block and start.
    EXPECT_EQ(Read(Instrument(TSettingsGroup::sgCur), ins::MeasureCount), -1);
    HW->MeasurementReady();
    Loop.AdvanceTime(1000);
    EXPECT_EQ(Read(Instrument(TSettingsGroup::sgCur), ins::MeasureCount), 5);
}

// 0x18 is bits 3 and 4 of CanWrite. No other setting of the instrument or of either channel may be
// writable while streaming, which is why the range write is refused.
TEST_F(ValidHWTest, StreamMeasurementLeavesOnlyTheCountsWritable)
{
    Make();
    ASSERT_EQ(Instrument().Put(ins::Mode, 1), S_OK);
    EXPECT_EQ(HW->Mode(), TMeasuringMode::mmStream);
    ASSERT_EQ(Instrument().Put(ins::MeasureCount, -1), S_OK);
    for (TCachedSettings *settings : {&Instrument(), &Channel(0), &Channel(1)}) {
        EXPECT_EQ(Read(*settings, ins::CanWrite) & ~std::int64_t{0x18}, 0);
    }
    EXPECT_EQ(Channel(0).Put(ch::Range, 4 * Volt), E_NOTIMPL);
}

// Stream mode has no pre-samples and uses values of its own. Going back to block mode must bring
// back the pre-trigger part and auto-ranging as they were before.
TEST_F(ValidHWTest, StreamModeDataSizeAndModeStacks)
{
    Make();
    ASSERT_EQ(Channel(0).Put(ch::AutoRanging, -1), S_OK);
    ASSERT_EQ(Trigger().Put(tri::PreSamples, FixedFromDouble(0.25, FixedFineBits).value()), S_OK);
    // Read back rather than computed, so the comparison at the end uses the value that was really
    // stored.
    const std::int64_t preSamples = Read(Trigger(), tri::PreSamples);
    // Sample frequency and record length both fixed, so that the mode keeps its own rate.
    ASSERT_EQ(Instrument().Put(ins::FixedBaseSettings, 3), S_OK);
    ASSERT_EQ(Instrument().Put(ins::Mode, 1), S_OK);
    EXPECT_EQ(Read(Instrument(), ins::SampleFrequency), 10000 * Hz) << "remembered stream rate";
    EXPECT_EQ(Read(Trigger(), tri::PreSamples), 0);
    ASSERT_EQ(Instrument().Put(ins::SampleFrequency, 1000000 * Hz), S_OK);
    ASSERT_EQ(Instrument().Put(ins::DataSize, 1000), S_OK);
    // 1000 samples at 1 MHz would last only 1 ms, so the length is raised to 25000, which is 25
    // ms.
    EXPECT_EQ(Read(Instrument(), ins::DataSize), 25000);
    ASSERT_EQ(Instrument().Put(ins::Mode, 2), S_OK);
    EXPECT_EQ(Read(Trigger(), tri::PreSamples), preSamples);
    EXPECT_EQ(Read(Channel(0), ch::AutoRanging), -1);
}

// Both negative values must come back exactly as written, neither cut to 0 nor replaced by one
// common value.
TEST_F(ValidHWTest, ANegativeTimeOutWaitsForEver)
{
    Make(u"[Scope]\nChannelCount=1\nMeasureModes=BLOCK;STREAM\nSampleFrequencyMaxBlock=100M\n"
         u"SampleFrequencyMaxStream=10M\nResolutions=12\nTriggerSourcesBlock=CH1\n"
         u"[ChDefault]\nRangesV=2;4;8\nTriggerKindsBlock=RISING;FALLING\n");
    constexpr std::int64_t forever = -(std::int64_t{1} << 32);
    EXPECT_EQ(Trigger().Put(tri::TimeOut, forever), S_OK);
    EXPECT_EQ(Read(Trigger(), tri::TimeOut), forever);
    EXPECT_EQ(Trigger().Put(tri::TimeOut, -1), S_OK);
    EXPECT_EQ(Read(Trigger(), tri::TimeOut), -1);
}

TEST_F(ValidHWTest, StreamModeAndBackRestoresTheBlockSettings)
{
    Make(u"[Scope]\nChannelCount=1\nMeasureModes=BLOCK;STREAM\nSampleFrequencyMaxBlock=100M\n"
         u"SampleFrequencyMaxStream=10M\nResolutions=12\nTriggerSourcesBlock=CH1\n"
         u"TriggerHoldOffCountMaxBlock=1000\nTriggerDelaySampleCountMaxBlock=1000000\n"
         u"[ChDefault]\nRangesV=2;4;8\nTriggerKindsBlock=RISING;FALLING\n"
         u"TriggerConditionsBlock=NONE,SHORTER;NONE,SHORTER\n");
    // The condition and the other channel trigger settings belong to the channel's own trigger
    // object, not to the instrument trigger that Trigger() returns.
    TCachedSettings &channelTrigger = *static_cast<TValidChannel *>(HW->ChannelObject(0))
                                           ->Trigger()
                                           ->SettingsObject(TSettingsGroup::sgNext);
    namespace cti = channel_trigger_index;
    ASSERT_EQ(Channel(0).Put(ch::AutoRanging, -1), S_OK);
    ASSERT_EQ(channelTrigger.Put(trigger_input_index::Kind, 2), S_OK);
    ASSERT_EQ(channelTrigger.Put(cti::Condition, 2), S_OK);
    // Makes the first channel a trigger source. Its Used setting then reads -1 although it is
    // never written here, as the check on before[1] shows.
    ASSERT_EQ(Trigger().Put(tri::SourceOR, 1), S_OK);
    ASSERT_EQ(Trigger().Put(tri::PreSamples, FixedFromDouble(0.25, FixedFineBits).value()), S_OK);
    ASSERT_EQ(Trigger().Put(tri::TimeOut, std::int64_t{1} << 32), S_OK);
    ASSERT_EQ(Trigger().Put(tri::HoldOff, 10), S_OK);
    ASSERT_EQ(Trigger().Put(tri::Delay, std::int64_t{1} << 30), S_OK);
    // The settings that must survive the visit to stream mode. The order matters, since before is
    // filled in the same order and compared by index.
    const struct
    {
        TCachedSettings *Settings;
        TSettingIndex Index;
    } kept[] = {
        {&Channel(0), ch::AutoRanging},
        {&channelTrigger, trigger_input_index::Used},
        {&channelTrigger, trigger_input_index::Kind},
        {&channelTrigger, cti::Condition},
        {&Trigger(), tri::PreSamples},
        {&Trigger(), tri::TimeOut},
        {&Trigger(), tri::SourceOR},
        {&Trigger(), tri::SourceAND},
        {&Trigger(), tri::HoldOff},
        {&Trigger(), tri::Delay},
    };
    std::vector<std::int64_t> before;
    for (const auto &k : kept) {
        before.push_back(Read(*k.Settings, k.Index));
    }
    EXPECT_EQ(before[1], -1) << "the channel is a used source";
    ASSERT_EQ(Instrument().Put(ins::Mode, 1), S_OK);
    // Confirms that stream mode really changed some of the settings; otherwise the comparison at
    // the end would prove nothing about restoring them.
    EXPECT_EQ(Read(Channel(0), ch::AutoRanging), 0);
    EXPECT_EQ(Read(channelTrigger, cti::Condition), 1) << "no condition in stream mode";
    ASSERT_EQ(Instrument().Put(ins::Mode, 2), S_OK);
    for (std::size_t i = 0; i < std::size(kept); ++i) {
        EXPECT_EQ(Read(*kept[i].Settings, kept[i].Index), before[i]) << i;
    }
}

// Goes through chains in which writing one setting moves others. The steps build on each other,
// because each write stays in force for the next.
TEST_F(ValidHWTest, DependentSettingsFollowAWrite)
{
    Make(u"[Scope]\nChannelCount=2\nMeasureModes=BLOCK\nSampleFrequencyMaxBlock=100M\n"
         u"DataSizeMaxBlock=1M\nResolutions=8;12;14\nEnhancedResolutions=0;0;0\n"
         u"ResolutionModes=FIXED;AUTONATIVE\n"
         u"TriggerSourcesBlock=CH1;CH2\n[ChDefault]\nCouplings=DCV;OHM\nRangesV=2;4;8\n"
         u"RangesOhm=100;1k;10k\nTriggerKindsBlock=RISING;FALLING\n");
    // A written resolution fixes the resolution mode.
    ASSERT_EQ(Instrument().Put(ins::Resolution, 8), S_OK);
    EXPECT_EQ(Read(Instrument(), ins::ResolutionMode), 1);
    // 13 is not in the list 8, 12, 14, so the next higher entry is taken and S_FALSE reports the
    // change.
    EXPECT_EQ(Instrument().Put(ins::Resolution, 13), S_FALSE);
    EXPECT_EQ(Read(Instrument(), ins::Resolution), 14);

    // A fixed sample frequency: the measurement time sets the record length.
    ASSERT_EQ(Instrument().Put(ins::SampleFrequency, 1000000 * Hz), S_OK);
    ASSERT_EQ(Instrument().Put(ins::FixedBaseSettings, 1), S_OK);
    // With the frequency fixed at 1 MHz, 0.01 s can only be met by 10000 samples, so the record
    // length gives way and the frequency stays.
    ASSERT_EQ(Instrument().Put(ins::MeasurementTime, FixedFromDouble(0.01, FixedTimeBits).value()),
              S_OK);
    EXPECT_EQ(Read(Instrument(), ins::DataSize), 10000);
    EXPECT_EQ(Read(Instrument(), ins::SampleFrequency), 1000000 * Hz);
    // The channels follow the instrument's record length.
    EXPECT_EQ(Read(Channel(1), ch::DataSize), 10000);

    // Another unit: the ohm ranges, from the largest.
    ASSERT_EQ(Channel(0).Put(ch::Coupling, 16), S_OK);
    EXPECT_EQ(Read(Channel(0), ch::Range), 10000 * Volt);
    EXPECT_EQ(Read(Channel(0), ch::Ranges, 0), 100 * Volt);
    EXPECT_EQ(Read(Channel(0), ch::RangeCount), 3);

    TCachedSettings &trigger = *static_cast<TValidChannel *>(HW->ChannelObject(0))
                                    ->Trigger()
                                    ->SettingsObject(TSettingsGroup::sgNext);
    // 3 joins the kinds 1 and 2 and is not a valid single kind, whereas 4 is a single one that the
    // description does not list. The two cases have different error codes.
    EXPECT_EQ(trigger.Put(trigger_input_index::Kind, 3), E_INVALIDARG);
    EXPECT_EQ(trigger.Put(trigger_input_index::Kind, 4), E_NOTIMPL);
}

// Changing the coupling replaces the range list. Fine fixed-point values must not lose digits when
// the channel goes to another unit and back.
TEST_F(ValidHWTest, ACouplingChangeAndBackKeepsTheFineTriggerValues)
{
    Make(u"[Scope]\nChannelCount=1\nMeasureModes=BLOCK\nTriggerSourcesBlock=CH1\n"
         u"[ChDefault]\nCouplings=DCV;OHM\nRangesV=2;4;8\nRangesOhm=100;1k\n"
         u"HasSafeGround=1\nTriggerKindsBlock=RISING;FALLING\n");
    TCachedSettings &trigger = *static_cast<TValidChannel *>(HW->ChannelObject(0))
                                    ->Trigger()
                                    ->SettingsObject(TSettingsGroup::sgNext);
    // 0.05 and 0.03 have no exact binary form. They are rounded once to the nearest fixed-point
    // step and then compared as integers, so a deviation of a single step already fails.
    const std::int64_t hysteresis = std::llrint(0.05 * FixedScale(FixedFineBits));
    const std::int64_t threshold = std::llrint(0.03 * FixedScale(FixedFineBits));
    EXPECT_EQ(Read(trigger, channel_trigger_index::Hysteresis), hysteresis);
    EXPECT_EQ(Read(Channel(0), ch::SafeGroundThreshold), threshold);

    ASSERT_EQ(Channel(0).Put(ch::Coupling, 16), S_OK);
    EXPECT_EQ(Read(trigger, channel_trigger_index::Hysteresis), hysteresis);
    ASSERT_EQ(Channel(0).Put(ch::Coupling, 1), S_OK);
    EXPECT_EQ(Read(trigger, channel_trigger_index::Hysteresis), hysteresis);
    EXPECT_EQ(Read(Channel(0), ch::SafeGroundThreshold), threshold);
}

// Only the first channel is enabled. After a complete first run, a second start passes the new 2 V
// range on for that channel alone, while the disabled one keeps 8 V on the device but still
// receives the record length of 1234 that all channels share.
TEST_F(ValidHWTest, DisabledChannelsGetOnlyTheSharedSettingsAtAStart)
{
    Make();
    ASSERT_EQ(Channel(0).Put(ch::Enabled, -1), S_OK);
    // The first start hands everything over.
    ASSERT_EQ(Instrument().Put(ins::MeasureCount, 1), S_OK);
    HW->MeasurementReady();
    // The run of one is over, so the writes below happen while idle and reach the device group
    // only with the next start.
    ASSERT_FALSE(HW->Measuring());
    const TValidSettingsStore &store = HW->Store();
    for (const std::int32_t c : {0, 1}) {
        ASSERT_EQ(Channel(c).Put(ch::Range, 2 * Volt), S_OK);
    }
    ASSERT_EQ(Instrument().Put(ins::DataSize, 1234), S_OK);
    ASSERT_EQ(Instrument().Put(ins::MeasureCount, 1), S_OK);
    EXPECT_EQ(store.Value(1, THWTR::htHW, Device, ch::Range), 2 * Volt);
    EXPECT_EQ(store.Value(2, THWTR::htHW, Device, ch::Range), 8 * Volt);
    EXPECT_EQ(store.Value(2, THWTR::htHW, Device, ch::DataSize), 1234);
}

// Plays what a device can report on its own: a tripped safe ground, an error and finished
// connection tests. The instrument must adapt its settings and show messages without a write by
// the user.
TEST_F(ValidHWTest, DriverNotifications)
{
    Make(u"[Scope]\nChannelCount=2\nHasConnectionTest=1\n[ChDefault]\nHasConnectionTest=1\n"
         u"HasSafeGround=1\n");
    std::vector<TInstrumentMessage> shown;
    // The function refers to the local vector, so it must be removed again before shown goes out
    // of scope.
    SetInstrumentMessageFunction([&](const TInstrumentMessage &m) { shown.push_back(m); });
    ASSERT_EQ(Channel(1).Put(ch::SafeGroundEnabled, -1), S_OK);
    // While idle a SafeGround change reaches the device at once.
    ASSERT_FALSE(HW->Written.empty());
    EXPECT_EQ(HW->Written.back().Position, 2);
    // Bits 29 and 30 of the mask are written together for the one change, at position 2, which is
    // the second channel.
    EXPECT_EQ(HW->Written.back().Mask, std::uint64_t{3} << 29);

    HW->SafeGroundTripped(1);
    EXPECT_EQ(Read(Channel(1), ch::SafeGroundEnabled), 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].TextIDs, std::vector<std::uint32_t>{SafeGroundTrippedTextID});
    // The notification counts channels from 0 and the message from 1, so channel 1 is shown as 2.
    EXPECT_EQ(shown[0].Args.back().AsString(), u"2");

    ASSERT_EQ(Instrument().Put(ins::MeasureCount, -1), S_OK);
    HW->DeviceError();
    EXPECT_FALSE(HW->Measuring());
    ASSERT_EQ(shown.size(), 2u);
    // A device error ends the endless run and shows one message made of three texts; the loop
    // below makes sure that each of them has an entry in the text tables.
    EXPECT_EQ(shown[1].TextIDs.size(), 3u);
    for (const std::uint32_t id : shown[1].TextIDs) {
        EXPECT_FALSE(UITexts.GetItem(id).empty()) << id;
    }
    EXPECT_FALSE(UITexts.GetItem(SafeGroundTrippedTextID).empty());
    SetInstrumentMessageFunction(nullptr);

    // Connection tests: results reach the channels; every second start is a test.
    TComPtr<IInstrumentConnectionTest> test = Query<IInstrumentConnectionTest>(HW->Self());
    ASSERT_EQ(test->Put(contest_index::Interval, 2), S_OK);
    Loop.AdvanceTime(100);
    EXPECT_EQ(HW->Count("StartConnectionTest"), 1u) << "idle: a test 100 ms later";
    // Reports the end of the running test, after which the next one is due in another 100 ms.
    HW->ConnectionTestDone();
    Loop.AdvanceTime(100);
    EXPECT_EQ(HW->Count("StartConnectionTest"), 2u);
    TComPtr<IChannelConnectionTest> channelTest =
        Query<IChannelConnectionTest>(HW->ChannelObject(0)->Self());
    ASSERT_TRUE(channelTest);
    EXPECT_EQ(channelTest->GetConnectionState(), TTriState::tsTrue);
    // An interval of 0 ends the testing and also takes back the connection state, which was tsTrue
    // until then.
    ASSERT_EQ(test->Put(contest_index::Interval, 0), S_OK);
    EXPECT_EQ(channelTest->GetConnectionState(), TTriState::tsFalse);
}

// Once the trigger has come, a new level leaves the running measurement alone. A new trigger kind
// still stops the device and starts it again, once.
TEST_F(ValidHWTest, TriggerChangesRestartOnlyBeforeTheTrigger)
{
    Make(u"[Scope]\nChannelCount=1\nMeasureModes=BLOCK\nSampleFrequencyMaxBlock=100M\n"
         u"Resolutions=12\nTriggerSourcesBlock=CH1\n[ChDefault]\nRangesV=2;4;8\n"
         u"TriggerKindsBlock=RISING;FALLING\n");
    TCachedSettings &trigger = *static_cast<TValidChannel *>(HW->ChannelObject(0))
                                    ->Trigger()
                                    ->SettingsObject(TSettingsGroup::sgNext);
    ASSERT_EQ(Instrument().Put(ins::MeasureCount, -1), S_OK);
    HW->Triggered = true;
    ASSERT_EQ(
        trigger.Put(channel_trigger_index::Level, FixedFromDouble(0.6, FixedFineBits).value()),
        S_OK);
    EXPECT_EQ(HW->Count("StopDevice"), 0u);
    // A refused write must not disturb the run: the single stop counted below belongs to the
    // accepted kind 2.
    EXPECT_EQ(trigger.Put(trigger_input_index::Kind, 3), E_INVALIDARG);
    ASSERT_EQ(trigger.Put(trigger_input_index::Kind, 2), S_OK);
    EXPECT_EQ(HW->Count("StopDevice"), 1u);
    EXPECT_EQ(HW->Count("Start"), 2u);
}

TEST_F(ValidHWTest, ConnectionTestIntervalRefusesNegativeValues)
{
    Make(u"[Scope]\nChannelCount=1\nHasConnectionTest=1\n[ChDefault]\nHasConnectionTest=1\n");
    TComPtr<IInstrumentConnectionTest> test = Query<IInstrumentConnectionTest>(HW->Self());
    ASSERT_TRUE(test);
    EXPECT_EQ(test->Put(contest_index::Interval, -1), E_INVALIDARG);
    // A valid value is still accepted after the refusal and is the one that reads back.
    ASSERT_EQ(test->Put(contest_index::Interval, 2), S_OK);
    EXPECT_EQ(test->GetTestInterval(), 2);
}

TEST_F(ValidHWTest, ConnectionTestIntervalIsSavedWithTheSetup)
{
    constexpr char16_t text[] = u"[Scope]\nChannelCount=1\nHasConnectionTest=1\n";
    Make(text);
    ASSERT_EQ(Query<IInstrumentConnectionTest>(HW->Self())->Put(contest_index::Interval, 3), S_OK);
    chunk_test::TOpenIFF saved;
    PChunkItem chunk = saved.IFF->Root();
    bool parent = true;
    (void)HW->SaveToIFFStream(saved.IFF, chunk, parent, 0);
    chunk_test::TOpenIFF file(saved.Bytes());
    // Replaces the driver by a fresh one with the same description, so the interval of 3 can only
    // come from the loaded file.
    Make(text);
    (void)HW->LoadFromIFFStream(file.IFF, file.IFF->Root()->pDeeper, 0);
    EXPECT_EQ(Query<IInstrumentConnectionTest>(HW->Self())->GetTestInterval(), 3);
}

// An exception out of MeasurementDone reaches the caller of MeasurementReady, but it must not
// leave the current settings held, because a hold left behind would keep later blocks from being
// announced.
TEST_F(ValidHWTest, FailingDriverLeavesTheNextBlockDeliverable)
{
    Make();
    TChangeLog current;
    Instrument(TSettingsGroup::sgCur).AddChangeHandler(current.Handler());
    ASSERT_EQ(Instrument().Put(ins::MeasureCount, -1), S_OK);
    HW->RaiseInMeasurementDone = true;
    EXPECT_THROW(HW->MeasurementReady(), Exception);
    // Drops whatever was reported before the exception, so that the check below concerns the
    // second block only.
    current.Masks.clear();
    HW->MeasurementReady();
    EXPECT_FALSE(current.Masks.empty());
    // Every hold has to be matched by a release, on the failing path as well.
    EXPECT_EQ(HW->InstrumentSettingsObject(TSettingsGroup::sgCur)->HoldCount(), 0);
}

TEST_F(ValidHWTest, ControlSettings)
{
    Make();
    IControlSettings &control = *HW->GetControlSettings();
    // An unsupported value and an unsupported setting are told apart: 2 is invalid for Initialize,
    // while BufferCount cannot be written here at all.
    EXPECT_EQ(control.Put(control_index::Initialize, 2), E_INVALIDARG);
    EXPECT_EQ(control.Put(control_index::BufferCount, 2), E_NOTIMPL);
    // Has to stay the last write, since it leaves the instrument in the initialising state that
    // the comparison below needs.
    ASSERT_EQ(control.Put(control_index::Initialize, 1), S_OK);
    // While initialising, the current group can write what the next one can.
    EXPECT_EQ(Read(Instrument(TSettingsGroup::sgCur), ins::CanWrite),
              Read(Instrument(), ins::CanWrite));
}

} // namespace
} // namespace kelvara::test
