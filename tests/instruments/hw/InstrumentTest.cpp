/*
 * Runs instruments and channels through settings access, naming, busy counting, interface items,
 * sinks and probe gain. TBareInstrument keeps the base's device-level operations and so shows the
 * default results, while TTestInstrument stores one value per settings group, part and index. Most
 * tests on the latter write values directly, call Report with the bits of the changed indices, and
 * then look at what the instrument made of them. Part -1 stands for the instrument and 0 upwards
 * for its channels. Tests that call RegisterInstruments undo it as their last step.
 */
#include "chunkfiles/ChunkTestSupport.h"
#include "common/RangeVariant.h"
#include "foundation/AttributeAccess.h"
#include "foundation/IJxInterfaceItem.h"
#include "foundation/IJxProperty.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "instruments/InstrumentsRegistration.h"
#include "instruments/TextTablesFixture.h"
#include "instruments/devices/TDeviceBusyCounter.h"
#include "instruments/hw/TestInstrument.h"
#include "instruments/settings/FixedPoint.h"
#include "signals/SignalFlags.h"

#include <cmath>
#include <gtest/gtest.h>
#include <tuple>

namespace kelvara::test {
namespace {

// An instrument whose device-level operations are the base's.
class TBareInstrument : public TCustomHW
{
public:
    explicit TBareInstrument(std::int32_t channelCount)
    {
        for (std::int32_t i = 0; i < channelCount; ++i) {
            CreateObject<TCustomChannel>(this, i);
        }
    }
};

class InstrumentTest : public TextTablesFixture
{
protected:
    InstrumentTest() { RegisterRangeVariantType(); }
};

TEST_F(InstrumentTest, DeviceLevelOperationsCheckThePartFirst)
{
    auto instrument = MakeHeld<TBareInstrument>(2);
    struct TCase
    {
        bool Next;
        std::int32_t Part;
        HRESULT Result;
        std::int64_t Value;
    };
    // With two channels the valid parts are -1 to 1. A part outside gives E_INVALIDARG and clears
    // the value to 0; a valid part gets as far as the missing implementation, which leaves the 7
    // alone.
    const TCase cases[] = {
        {false, -2, E_INVALIDARG, 0},
        {true, 2, E_INVALIDARG, 0},
        {false, -1, E_NOTIMPL, 7},
        {true, 1, E_NOTIMPL, 7},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Part);
        std::int64_t value = 7;
        const HRESULT result = c.Next
                                   ? instrument->GetNextSetting(TSettingIndex::si5, c.Part, value)
                                   : instrument->GetCurrentSetting(TSettingIndex::si5, c.Part, value);
        EXPECT_EQ(result, c.Result);
        EXPECT_EQ(value, c.Value);
        // Both put calls run in every case, whichever getter was used, and have to agree with its
        // result.
        EXPECT_EQ(instrument->PutCurrentSetting(TSettingIndex::si5, c.Part, 1), c.Result);
        EXPECT_EQ(instrument->PutNextSetting(TSettingIndex::si5, c.Part, 1), c.Result);
    }
    std::int64_t value = 0;
    // The channel's settings object hands on the base's answer unchanged.
    EXPECT_EQ(instrument->GetChannel(0)->GetNext()->Get(TSettingIndex::si6, value), E_NOTIMPL);
}

TEST_F(InstrumentTest, VerifyRaisesSampleFrequencyAndRecordLengthToOne)
{
    auto instrument = MakeHeld<TBareInstrument>(0);
    struct TCase
    {
        TSettingIndex Setting;
        std::int64_t In;
        HRESULT Result;
        std::int64_t Out;
    };
    // Values below 1 are raised to 1 and answered with S_VALUE_AT_LIMIT, so -5 comes back as 1.
    // Larger ones pass with S_OK, and a setting without a check keeps its value, even 0.
    const TCase cases[] = {
        {TSettingIndex::si15, 0, S_VALUE_AT_LIMIT, 1},
        {TSettingIndex::si12, -5, S_VALUE_AT_LIMIT, 1},
        {TSettingIndex::si15, 4096, S_OK, 4096},
        {TSettingIndex::si5, 0, E_NOTIMPL, 0},
    };
    for (const TCase &c : cases) {
        std::int64_t value = c.In;
        EXPECT_EQ(instrument->VerifyNextSetting(c.Setting, value), c.Result);
        EXPECT_EQ(value, c.Out);
    }
}

TEST_F(InstrumentTest, NativeQuestionsCarryThePartNumber)
{
    auto instrument = MakeHeld<TTestInstrument>(2);
    // Drops whatever was logged while the instrument was being made.
    instrument->Options.clear();
    (void)instrument->GetChannel(1)->GetNext()->GetNativeSupportsSet();
    (void)instrument->GetCurrent()->GetNativeSupportsGet();
    (void)instrument->GetChannel(0)->GetCurrent()->GetNativeSupportsGet();
    // The upper 16 bits hold the part plus one and bit 0 marks the next settings. Channel 1 with
    // next settings gives (1 + 1) << 16 | 1 = 0x20001, and the instrument's current settings give
    // 0.
    EXPECT_EQ(instrument->Options, (std::vector<std::uint32_t>{0x20001, 0, 0x10000}));
}

TEST_F(InstrumentTest, NameCarriesTheSerialNumberInBrackets)
{
    auto instrument = MakeHeld<TBareInstrument>(2);
    instrument->DeviceInfo().DeviceBase.dwSerialNumber = 12345;
    instrument->SetName(u"Instr");
    EXPECT_EQ(instrument->GetName(0, {}), u"Instr(12345)");
    EXPECT_EQ(instrument->GetName(0, TNameFlags{TNameFlag::nfNoNumber}), u"Instr");
    EXPECT_EQ(instrument->GetSerialNumber(), 12345u);
    // With this version the getter returns 0, although 12345 is still stored in the device
    // information.
    instrument->DeviceInfo().DeviceBase.Base.dwVersion = 1;
    EXPECT_EQ(instrument->GetSerialNumber(), 0u);
    // A channel number outside the range gives null and raises nothing.
    EXPECT_EQ(instrument->GetChannel(-1), nullptr);
    EXPECT_EQ(instrument->GetChannel(2), nullptr);
    EXPECT_EQ(instrument->GetChannel(1)->GetChannelNr(), 1);
    EXPECT_EQ(instrument->GetChannel(1)->GetInstrument().Get(), static_cast<IInstrument *>(instrument.get()));
}

TEST_F(InstrumentTest, BusyCookieFollowsTheMeasureCount)
{
    RegisterInstruments();
    {
        // The inner block destroys the instrument before the counter is read for the last time and
        // before the registration is undone.
        auto instrument = MakeHeld<TTestInstrument>(1);
        TDeviceBusyCounter &counter = *DeviceBusyCounter();
        instrument->SetMeasureCount(-1);
        EXPECT_EQ(counter.BusyCount(), 1);
        ASSERT_EQ(instrument->GetCurrent()->Put(TSettingIndex::si3, 0), S_OK);
        EXPECT_EQ(counter.BusyCount(), 0);
        // Like -1 before it, a count of 5 makes the instrument busy once, not five times.
        ASSERT_EQ(instrument->GetCurrent()->Put(TSettingIndex::si3, 5), S_OK);
        EXPECT_EQ(counter.BusyCount(), 1);
        instrument->SetRemainingMeasureCount(0);
        EXPECT_EQ(counter.BusyCount(), 0);
        // Left busy on purpose: the destructor has to give the count back.
        instrument->SetMeasureCount(1);
    }
    EXPECT_EQ(DeviceBusyCounter()->BusyCount(), 0);
    UnregisterInstruments();
}

TEST_F(InstrumentTest, ItemsExistForWritableSettingsAndFollowTheMasks)
{
    using enum TSettingsGroup;
    // Bits 5, 12 and 15 belong to Mode, SampleFrequency and DataSize. Resolution is not among the
    // writable settings and so gets no item at all.
    constexpr std::uint64_t Writable = (1u << 5) | (1u << 12) | (1u << 15);
    auto instrument = MakeHeld<TTestInstrument>(1, ~std::uint64_t{0}, Writable);
    auto &items = instrument->InterfaceItems();
    // Both helpers use the item without a null check, so they may be called only with names that
    // have one.
    auto visible = [&](const char *name) { return items.InterfaceItemOf(name)->GetVisible(); };
    auto enabled = [&](const char *name) { return items.InterfaceItemOf(name)->GetEnabled(); };
    ASSERT_NE(items.InterfaceItemOf("SampleFrequency"), nullptr);
    ASSERT_NE(items.InterfaceItemOf("DataSize"), nullptr);
    EXPECT_EQ(items.InterfaceItemOf("Resolution"), nullptr);
    EXPECT_TRUE(visible("SampleFrequency"));
    EXPECT_TRUE(enabled("DataSize"));

    // Clears bit 12 in the readable mask at index 0. That hides the item but does not remove it,
    // and items of other settings stay visible.
    instrument->Value(sgNext, -1, 0) = ~std::int64_t{1 << 12};
    instrument->Report(sgNext, -1, 1);
    EXPECT_FALSE(visible("SampleFrequency"));
    EXPECT_TRUE(visible("DataSize"));
    // The writable mask at index 1 does the same for enabling: without bit 15, DataSize is
    // disabled while Mode is not affected.
    instrument->Value(sgNext, -1, 1) = ~std::int64_t{1 << 15};
    instrument->Report(sgNext, -1, 2);
    EXPECT_FALSE(enabled("DataSize"));
    EXPECT_TRUE(enabled("Mode"));
}

TEST_F(InstrumentTest, ClockFrequencyListsAreRefilledWhenTheirSettingChanges)
{
    using enum TSettingsGroup;
    auto instrument = MakeHeld<TTestInstrument>(1);
    TInstrumentSettings &next = *instrument->InstrumentSettingsObject(sgNext);
    // The test device answers the count and every entry of a list with the one stored value.
    const auto source = static_cast<int>(instrument_index::ClockSourceFrequency);
    const auto output = static_cast<int>(instrument_index::ClockOutputFrequency);
    instrument->Value(sgNext, -1, source) = 2;
    instrument->Value(sgNext, -1, output) = 3;
    // Only the source index is reported. Its list gets two entries, while the output list stays
    // empty even though a 3 is already stored for it.
    instrument->Report(sgNext, -1, std::uint64_t{1} << source);
    EXPECT_EQ(next.FClockSourceFrequencys,
              std::vector<double>(2, FixedToDouble(2, FixedFrequencyBits)));
    EXPECT_TRUE(next.FClockOutputFrequencys.empty());
    instrument->Report(sgNext, -1, std::uint64_t{1} << output);
    EXPECT_EQ(next.FClockOutputFrequencys,
              std::vector<double>(3, FixedToDouble(3, FixedFrequencyBits)));
}

TEST_F(InstrumentTest, ListedChannelItemsOfferTheirListsAndUnitButNoValuesOfTheirOwn)
{
    auto instrument = MakeHeld<TTestInstrument>(1);
    auto &items = instrument->ChannelObject(0)->InterfaceItems();
    struct TCase
    {
        const char *Item;
        std::vector<const char *> Lists;
        const char16_t *Unit;
    };
    // A null unit means that the unit is not compared for that item.
    const TCase cases[] = {
        {"Range", {"Ranges"}, nullptr},
        {"Bandwidth",
         {"Bandwidths", "BandwidthAliasKeyArray", "BandwidthAliasStringOrIDArray"},
         u"Hz"},
        {"SafeGroundThreshold",
         {"SafeGroundThresholdMin", "SafeGroundThresholdMax", "SafeGroundThresholds"},
         u"A"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Item);
        const auto property = Query<IJxProperty>(items.InterfaceItemOf(c.Item).Get());
        ASSERT_TRUE(property);
        for (const char *list : c.Lists) {
            EXPECT_TRUE(FindAttribute(property.Get(), list)) << list;
        }
        EXPECT_FALSE(GetAttributeUserDefinedAllowed(property.Get()));
        if (c.Unit) {
            EXPECT_EQ(GetAttributeUnit(property.Get()), WideString(c.Unit));
        }
    }
}

// The first alternative range of an item: gain, offset and unit.
std::tuple<double, double, WideString> PerDivision(TJxInterfaceItemListObject &items,
                                                   const char *name)
{
    // The result is an empty tuple unless there is exactly one alternative range. Its gain of 0
    // matches none of the expected values, so a missing item fails the comparison.
    std::vector<double> gains;
    std::vector<double> offsets;
    std::vector<WideString> units;
    const auto property = Query<IJxProperty>(items.InterfaceItemOf(name).Get());
    if (!property || !GetAttributeAlternativeRanges(property.Get(), gains, offsets, units)
        || gains.size() != 1) {
        return {};
    }
    return {gains[0], offsets[0], units[0]};
}

TEST_F(InstrumentTest, MeasurementTimeAndRangeAreAlsoShownPerDivision)
{
    using enum TSettingsGroup;
    auto instrument = MakeHeld<TTestInstrument>(1);
    // A gain of 0.1 spreads the measurement time over ten divisions: 2 s are shown as 0.2 s/div.
    EXPECT_EQ(PerDivision(instrument->InterfaceItems(), "MeasurementTime"),
              std::make_tuple(0.1, 0.0, WideString(u"s/div")));

    auto &items = instrument->ChannelObject(0)->InterfaceItems();
    struct TCase
    {
        std::int64_t CouplingBit;
        double Gain;
        const char16_t *Unit;
    };
    // The display follows the range list, which a coupling change brings along.
    const TCase cases[] = {{1, 0.25, u"V/div"}, {16, 0.125, u"\u03A9/div"}, {8, 0.25, u"A/div"}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.CouplingBit);
        instrument->Value(sgNext, 0, 7) = c.CouplingBit;
        instrument->Value(sgNext, 0, 9) = std::int64_t{2} << 32;
        instrument->Value(sgNext, 0, 10) = 1;
        // Coupling and range list are reported together, so the display is never worked out from a
        // new coupling with an old list.
        instrument->Report(sgNext, 0, (1u << 7) | (1u << 9) | (1u << 10));
        EXPECT_EQ(PerDivision(items, "Range"), std::make_tuple(c.Gain, 0.0, WideString(c.Unit)));
    }
}

TEST_F(InstrumentTest, ChannelsRouteWithTheirNumber)
{
    using enum TSettingsGroup;
    auto instrument = MakeHeld<TTestInstrument>(2);
    instrument->GetChannel(1)->GetNextChannelSettings()->SetRange(8);
    // Ranges are fixed point with 32 fraction bits. The value arrives under part 1 only, and
    // channel 0 keeps its 0.
    EXPECT_EQ(instrument->Value(sgNext, 1, 8), std::int64_t{8} << 32);
    EXPECT_EQ(instrument->Value(sgNext, 0, 8), 0);
    instrument->GetNextInstrumentSettings()->SetDataSize(100);
    EXPECT_EQ(instrument->Value(sgNext, -1, 15), 100);
}

TEST_F(InstrumentTest, ConsumersEnableTheChannelButNotTheAutomaticSaving)
{
    using enum TSettingsGroup;
    auto instrument = MakeHeld<TTestInstrument>(2);
    TCustomChannel &channel = *instrument->ChannelObject(0);
    auto saver = MakeHeld<TAutoSaveLikeSink>();
    // A sink of the automatic saving connects normally but does not count as a consumer, so the
    // channel stays off.
    ASSERT_EQ(channel.ConnectSink(saver.get()), ConnectDone);
    EXPECT_EQ(instrument->Value(sgNext, 0, 6), 0);

    auto graph = MakeHeld<TPlainSink>();
    ASSERT_EQ(channel.ConnectSink(graph.get()), ConnectDone);
    EXPECT_EQ(instrument->Value(sgNext, 0, 6), -1);
    channel.DisconnectSink(graph.get());
    // The saver is still connected here. What switches the channel off is the loss of the last
    // sink that counts.
    EXPECT_EQ(instrument->Value(sgNext, 0, 6), 0);

    // Not writable at the moment: disabled once it is.
    ASSERT_EQ(channel.ConnectSink(graph.get()), ConnectDone);
    // Takes bit 6 out of the writable mask, so the disconnect below cannot write the enabling and
    // the channel stays at -1 for now.
    instrument->Value(sgNext, 0, 1) = ~std::int64_t{1 << 6};
    instrument->Report(sgNext, 0, 2);
    channel.DisconnectSink(graph.get());
    EXPECT_EQ(instrument->Value(sgNext, 0, 6), -1);
    instrument->Value(sgNext, 0, 1) = -1;
    // Reporting the restored mask is what triggers the postponed switch-off; no sink is touched in
    // between.
    instrument->Report(sgNext, 0, 2);
    EXPECT_EQ(instrument->Value(sgNext, 0, 6), 0);
    channel.DisconnectSinks();
}

TEST_F(InstrumentTest, ChannelNamesArePaddedFromTenChannels)
{
    auto many = MakeHeld<TTestInstrument>(16);
    auto few = MakeHeld<TTestInstrument>(8);
    const TNameFlags noPrefix{TNameFlag::nfNoPrefix};
    const WideString padded = many->ChannelObject(2)->GetName(0, noPrefix);
    const WideString plain = few->ChannelObject(2)->GetName(0, noPrefix);
    // Index 2 is shown as number 3, padded to two digits among 16 channels and left as a single
    // digit among 8.
    EXPECT_EQ(padded.substr(padded.size() - 2), u"03");
    EXPECT_EQ(plain.back(), u'3');
    EXPECT_NE(plain.substr(plain.size() - 2), u"03");
    const WideString full = many->ChannelObject(2)->GetName(0, {});
    // Without nfNoPrefix the name begins with the instrument's name and a period.
    EXPECT_EQ(full.substr(0, many->GetName(0, {}).size() + 1), many->GetName(0, {}) + u".");
}

TEST_F(InstrumentTest, RangeBoundsFollowCouplingAndProbeGain)
{
    using enum TSettingsGroup;
    auto instrument = MakeHeld<TTestInstrument>(1);
    TCustomChannel &channel = *instrument->ChannelObject(0);
    struct TCase
    {
        std::int64_t CouplingBit;
        double Range;
        double Gain;
        double Min;
        double Max;
    };
    // For the volt couplings, bits 1 and 2, the range is multiplied by the size of the gain, so 8
    // with a gain of -10 gives -80 to 80 and the bounds do not swap. Bit 16, ohms, starts at 0,
    // and bit 4, amperes, is symmetric; both ignore the gain.
    const TCase cases[] = {
        {1, 8, -10, -80, 80},
        {2, 0.5, 2, -1, 1},
        {16, 1000, 5, 0, 1000},
        {4, 2, 10, -2, 2},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.CouplingBit);
        instrument->Value(sgNext, 0, 7) = c.CouplingBit;
        // 4294967296 is 2 to the power of 32, the scale of the fixed-point range: 0.5 is stored as
        // 2147483648.
        instrument->Value(sgNext, 0, 8) = static_cast<std::int64_t>(c.Range * 4294967296.0);
        instrument->Report(sgNext, 0, (1u << 7) | (1u << 8));
        channel.SetProbeGain(c.Gain);
        double low = 0;
        double high = 0;
        ASSERT_TRUE(channel.GetRangeBounds(sgNext, low, high));
        EXPECT_DOUBLE_EQ(low, c.Min);
        EXPECT_DOUBLE_EQ(high, c.Max);
    }
}

TEST_F(InstrumentTest, ProbeGainNotifiesOnlyChanges)
{
    auto instrument = MakeHeld<TTestInstrument>(1);
    TCustomChannel &channel = *instrument->ChannelObject(0);
    struct TRecorder
    {
        int Calls = 0;
        void Changed(IChannel *) { ++Calls; }
    } recorder;
    channel.AddProbeGainChangedHandler({&recorder, &TRecorder::Changed});
    // The gain is 1 from the start, so setting it to 1 is no change.
    channel.SetProbeGain(1.0);
    EXPECT_EQ(recorder.Calls, 0);
    channel.SetProbeGain(10);
    channel.SetProbeGain(std::nan(""));
    // NaN is not equal even to itself, so the repeated call counts as a change too. With the 10
    // before, that makes three calls.
    channel.SetProbeGain(std::nan(""));
    EXPECT_EQ(recorder.Calls, 3);
    // The handler is found by its object and method, not by identity, so an equal pair made anew
    // removes it. This also has to happen before recorder goes out of scope, which it does ahead
    // of the instrument.
    channel.RemoveProbeGainChangedHandler({&recorder, &TRecorder::Changed});
    channel.SetProbeGain(2);
    EXPECT_EQ(recorder.Calls, 3);
}

} // namespace
} // namespace kelvara::test
