/*
 * Checks how instrument and channel triggers translate between the values callers use and the
 * 64-bit integers a device stores, and how they cache and announce changes. A setter test writes
 * through the settings interface and looks at the raw device array; a getter test fills the array
 * and reads through the interface. Because reads are cached, a test that changes an index already
 * read has to report it through CurrentChanged before the new value is seen. The last test covers
 * settings objects that need no device.
 */
#include "instruments/SettingsFakes.h"
#include "instruments/InstrumentTestValues.h"
#include "instruments/trigger/TChannelTrigger.h"
#include "instruments/trigger/TCustomGetSetTrigger.h"
#include "instruments/trigger/TInstrumentTrigger.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace kelvara::test {
namespace {

using values::Largest;
using values::Fine;
// One second of time-out in stored form: the value has 32 binary places.
constexpr std::int64_t Range = std::int64_t{1} << 32;
using values::NaN;

// An instrument trigger and a channel trigger over one fake device whose every value is
// readable and writable.
class TriggerSettingsTest : public ::testing::Test
{
protected:
    TriggerSettingsTest()
    {
        // Indices 0 and 1 are the access masks, and -1 sets all their bits.
        Device.Values[0] = -1;
        Device.Values[1] = -1;
        Instrument = MakeTrigger<TInstrumentTrigger>();
        Channel = MakeTrigger<TChannelTrigger>();
    }

    // Current and next get the same put and get functions, so both groups work on one array and a
    // test may write through one and check the raw value for either.
    template <class T>
    TOwned<T> MakeTrigger()
    {
        return CreateOwned<T>(Device.Owner.Get(),
                              TGetSupports(&Device, &TFakeDevice::Supports),
                              TGetSupports(&Device, &TFakeDevice::Supports),
                              TPutFunction(&Device, &TFakeDevice::Put),
                              TGetFunction(&Device, &TFakeDevice::Get),
                              TPutFunction(&Device, &TFakeDevice::Put),
                              TGetFunction(&Device, &TFakeDevice::Get));
    }

    // Declared before the triggers so that it is destroyed after them; their callbacks point into
    // it.
    TFakeDevice Device;
    TOwned<TInstrumentTrigger> Instrument;
    TOwned<TChannelTrigger> Channel;
};

TEST_F(TriggerSettingsTest, SettersStoreScaledValues)
{
    // Put in place before each write, this marker tells a setter that wrote nothing from one that
    // stored zero.
    constexpr std::int64_t Unwritten = 0x5A5A;
    struct TCase
    {
        const char *Name;
        std::function<void()> Write;
        int Index;
        std::int64_t Stored;
    };
    auto i = [this] { return Instrument->GetNextTriggerSettings(); };
    auto c = [this] { return Channel->GetNextTriggerSettings(); };
    // Out-of-range input is limited, not refused: ratios and levels stop at Fine, which is 1.0,
    // huge times at the ends of the 64-bit range, and negative hold-offs become -1. NaN and a
    // level number past the second write nothing. Hysteresis 0.05 shows the rounding: with 1.0
    // stored as 2^52 it is 225179981368524.8, stored as ...525. A delay has 40 binary places, so
    // 2.0 becomes 2 << 40.
    const TCase cases[] = {
        {"pre-trigger 0.25", [&] { i()->SetPreSamples(0.25); }, 3, Fine / 4},
        {"pre-trigger above 1", [&] { i()->SetPreSamples(3); }, 3, Fine},
        {"pre-trigger below 0", [&] { i()->SetPreSamples(-1); }, 3, 0},
        {"pre-trigger NaN", [&] { i()->SetPreSamples(NaN); }, 3, Unwritten},
        {"time-out negative", [&] { i()->SetTimeOut(-0.5); }, 5, -Range},
        {"time-out huge", [&] { i()->SetTimeOut(1e300); }, 5, Largest},
        {"hold-off negative", [&] { i()->SetHoldOff(-7); }, 14, -1},
        {"hold-off", [&] { i()->SetHoldOff(1000); }, 14, 1000},
        {"delay", [&] { i()->SetDelay(2.0); }, 17, std::int64_t{2} << 40},
        {"delay huge",
         [&] { i()->SetDelay(-1e300); },
         17,
         std::numeric_limits<std::int64_t>::min()},
        {"source AND", [&] { i()->SetSourceAND(-1); }, 7, -1},
        {"second level", [&] { c()->SetLevels(1, 1.5); }, 19, Fine},
        {"third level", [&] { c()->SetLevels(2, 0.5); }, 19, Unwritten},
        {"level NaN", [&] { c()->SetLevel(NaN); }, 11, Unwritten},
        {"hysteresis", [&] { c()->SetHysteresis(0.05); }, 12, 225179981368525},
        {"second hysteresis", [&] { c()->SetHysteresises(1, -2); }, 20, 0},
        {"condition time huge", [&] { c()->SetConditionTimes(1, 1e300); }, 23, Largest},
        {"condition", [&] { c()->SetCondition(TTriggerCondition::tcOutside); }, 21, 16},
        {"level mode", [&] { c()->SetLevelMode(TTriggerLevelMode::tlmAbsolute); }, 24, 2},
        {"kind", [&] { c()->SetKind(TTriggerKind::tkAnyEdge); }, 9, 16},
        {"used", [&] { c()->SetUsed(true); }, 2, 1},
        {"symmetrical", [&] { c()->SetHysteresesSymmetrical(true); }, 25, 1},
    };
    for (const TCase &tc : cases) {
        SCOPED_TRACE(tc.Name);
        // The index is written straight into the device, so the check below sees what the setter
        // really sent.
        Device.Values[static_cast<std::size_t>(tc.Index)] = Unwritten;
        tc.Write();
        EXPECT_EQ(Device.Values[static_cast<std::size_t>(tc.Index)], tc.Stored);
    }
}

TEST_F(TriggerSettingsTest, GettersConvertStoredValues)
{
    auto i = Instrument->GetCurrentTriggerSettings();
    auto c = Channel->GetCurrentTriggerSettings();
    // Reads are cached: the device reports what it changed.
    Device.Values[5] = -Range;
    // Negative time-outs share one stored form, -Range, and read back as -1.0 whatever was set.
    EXPECT_EQ(i->GetTimeOut(), -1.0);
    i->SetTimeOut(0.1);
    // The earlier read left -1.0 in the cache, and bit 5 marks the time-out as changed.
    Instrument->CurrentChanged(TSettingMask::FromBits(1 << 5));
    // 0.1 has no exact stored form, since 0.1 * 2^32 is 429496729.6, so the getter has to round to
    // return exactly 0.1.
    EXPECT_EQ(i->GetTimeOut(), 0.1);
    Device.Values[17] = 1099512; // 1e-6 s and a third of a picosecond
    // 1e-6 * 2^40 is 1099511.63, so the stored value is slightly too large; the getter rounds the
    // surplus away.
    EXPECT_EQ(i->GetDelay(), 1e-6);
    Device.Values[3] = Fine / 5;
    EXPECT_DOUBLE_EQ(i->GetPreSamples(), 0.2);
    Device.Values[19] = Fine / 2;
    EXPECT_EQ(c->GetLevels(1), 0.5);
    // There is no third level, and asking for one gives zero.
    EXPECT_EQ(c->GetLevels(2), 0.0);
    Device.Values[21] = 0;
    EXPECT_EQ(c->GetCondition(), TTriggerCondition::tcNone);
    Device.Values[22] = 0xFF;
    EXPECT_EQ(c->GetConditions(), TTriggerConditions::All());
    // Any nonzero value counts as used, not just the 1 that the setter writes.
    Device.Values[2] = 7;
    EXPECT_TRUE(c->GetUsed());
    Device.Values[24] = 2;
    // The device stores a mode as a bit and the getter returns the number of that bit: 2 is 1 <<
    // 1, hence 1.
    EXPECT_EQ(c->GetLevelMode(), 1);
    Device.RefuseGet.insert(24);
    // The report makes the following reads go to the device, which now refuses index 24. A failed
    // read gives -1 for the mode and an empty set of modes.
    Channel->CurrentChanged(TSettingMask::All());
    EXPECT_EQ(c->GetLevelMode(), -1);
    EXPECT_TRUE(c->GetLevelModes().Empty());
}

TEST_F(TriggerSettingsTest, TriggerQuestionsAndCacheMasks)
{
    std::vector<std::uint32_t> options;
    // Notes the options of each question. Both native callbacks use it, so the list shows the
    // order across the two groups.
    struct TRecorder
    {
        std::vector<std::uint32_t> &Options;
        TSettingMask Supports(std::uint32_t o)
        {
            Options.push_back(o);
            return TSettingMask::All();
        }
    } recorder{options};
    auto trigger = CreateOwned<TStdGetSetTrigger>(Device.Owner.Get(),
                                                  TGetSupports(&recorder, &TRecorder::Supports),
                                                  TGetSupports(&recorder, &TRecorder::Supports),
                                                  TPutFunction(&Device, &TFakeDevice::Put),
                                                  TGetFunction(&Device, &TFakeDevice::Get),
                                                  TPutFunction(&Device, &TFakeDevice::Put),
                                                  TGetFunction(&Device, &TFakeDevice::Get));
    (void)trigger->GetNext()->GetNativeSupportsSet();
    (void)trigger->GetCurrent()->GetNativeSupportsGet();
    // The set question carries 0x101 and the get question 0x100. No device index is added in the
    // upper half, as a trigger input does.
    EXPECT_EQ(options, (std::vector<std::uint32_t>{0x101, 0x100}));
    // The bits 0 to 25 without 13 and 24. Index 24, the level mode, is listed in the separate mask
    // checked next.
    EXPECT_EQ(trigger->SettingsObject(TSettingsGroup::sgCur)->Cachable().Bits(), 0x2FFDFFFu);
    EXPECT_EQ(trigger->SettingsObject(TSettingsGroup::sgNext)->CachableIndices().Bits(),
              0x1000000u);
    // A trigger has settings for current and next but none for the device group.
    EXPECT_EQ(trigger->GetSettings(TSettingsGroupEx::sgDevice), nullptr);
}

TEST_F(TriggerSettingsTest, CurrentChannelTriggerTellsItsChannelAtOnce)
{
    struct TRecorder
    {
        std::vector<std::uint64_t> Masks;
        void Called(TObject *, TSettingMask settings) { Masks.push_back(settings.Bits()); }
    } recorder;
    Channel->SetOnCurrentChangedCalled(TNotifySettingMask(&recorder, &TRecorder::Called));
    TChangeLog log;
    Channel->GetCurrent()->AddChangeHandler(log.Handler());
    Device.Values[3] = Fine / 4;
    std::int64_t cached = 0;
    // Fills the cache with the old value, so that the second read proves the report dropped it.
    ASSERT_EQ(Channel->GetCurrent()->Get(TSettingIndex::si3, cached), S_OK);
    Channel->GetCurrent()->HoldChanges();
    Device.Values[3] = Fine / 2;
    // Mask 8 is 1 << 3, the index changed above. While changes are held, the owner callback still
    // runs at once and the cached value is dropped; just the change handlers wait.
    Channel->CurrentChanged(TSettingMask::FromBits(8));
    EXPECT_EQ(recorder.Masks, (std::vector<std::uint64_t>{8}));
    EXPECT_TRUE(log.Masks.empty());
    std::int64_t value = 0;
    ASSERT_EQ(Channel->GetCurrent()->Get(TSettingIndex::si3, value), S_OK);
    EXPECT_EQ(value, Fine / 2);
    Channel->GetCurrent()->ReleaseChanges();
    // Releasing delivers the held change to the handler, with the mask it was reported with.
    EXPECT_EQ(log.Masks, (std::vector<std::uint64_t>{8}));
}

TEST(TriggerSettingsVirtualTest, FreeStandingSettingsKeepTheirValues)
{
    auto settings = CreateOwned<TChannelTriggerSettingsVirtual>();
    // Level number 1 counts from zero and is the same value that GetLevel2 reads.
    settings->SetLevels(1, 0.25);
    EXPECT_EQ(settings->GetLevel2(), 0.25);
    auto instrument = CreateOwned<TInstrumentTriggerSettingsVirtual>();
    instrument->SetSourceOR(5);
    EXPECT_EQ(instrument->GetSourceOR(), 5);
    // With no device to ask, every setting counts as supported.
    EXPECT_EQ(instrument->GetNativeSupportsSet(), TSettingMask::All());
}

} // namespace
} // namespace kelvara::test
