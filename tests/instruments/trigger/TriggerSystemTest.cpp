/*
 * Checks the trigger settings of instruments built in memory, from raw indexed values up to the
 * interfaces, property items and saved setups that present them. A trigger setting is addressed by
 * group, part and index: part -1 is the instrument itself, channels count from 0, and trigger
 * inputs follow the last channel. Tests write raw values through TriggerValue, which hands out a
 * reference, and then announce the change with ReportTrigger, whose mask has bit n for setting n.
 * The effect is read back through interfaces or items, or a call is made there and the raw value
 * is looked up.
 */
#include "chunkfiles/ChunkTestSupport.h"
#include "instruments/InstrumentTestValues.h"
#include "common/RangeVariant.h"
#include "foundation/AttributeAccess.h"
#include "foundation/IJxProperty.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "instruments/TextTablesFixture.h"
#include "instruments/trigger/TestTriggerInstrument.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara::test {
namespace {

using values::Fine;

class TriggerSystemTest : public TextTablesFixture
{
protected:
    // GoogleTest constructs a new fixture for each test, so this runs before each test body and
    // the registration has to stand being repeated.
    TriggerSystemTest() { RegisterRangeVariantType(); }

    // The cast is unchecked: i must be the index of an existing channel that was created as a
    // TCustomTriggerChannel. The reference is borrowed, so the instrument must outlive it.
    static TCustomTriggerChannel &Channel(TTestTriggerInstrument &instrument, std::int32_t i)
    {
        return *static_cast<TCustomTriggerChannel *>(instrument.ChannelObject(i));
    }
};

// An instrument whose indexed trigger operations are the base's.
class TBareTriggerInstrument : public TCustomTriggerHW
{
public:
    TBareTriggerInstrument()
    {
        // Two channels and one input make -1 to 2 the valid part numbers, with the input as part
        // 2.
        for (std::int32_t i = 0; i < 2; ++i) {
            CreateObject<TCustomTriggerChannel>(this, i);
        }
        CreateTriggerInputs(1);
    }
};

TEST_F(TriggerSystemTest, IndexedTriggerOperationsCheckThePartFirst)
{
    auto instrument = MakeHeld<TBareTriggerInstrument>();
    struct TCase
    {
        std::int32_t Part;
        HRESULT Result;
        std::int64_t Value;
    };
    // Parts -2 and 3 lie just outside the valid range, -1 and 2 at its two ends. A bad part is
    // refused and clears the output to 0; a good one reaches the unimplemented base operation,
    // which leaves the output alone.
    const TCase cases[] = {{-2, E_INVALIDARG, 0}, {3, E_INVALIDARG, 0}, {-1, E_NOTIMPL, 7}, {2, E_NOTIMPL, 7}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Part);
        // Starting from 7 tells an output that was set to 0 from one that was not touched.
        std::int64_t value = 7;
        EXPECT_EQ(instrument->GetTriggerIndexNext(TSettingIndex::si6, c.Part, value), c.Result);
        EXPECT_EQ(value, c.Value);
        value = 7;
        EXPECT_EQ(instrument->GetTriggerIndexCurrent(TSettingIndex::si6, c.Part, value), c.Result);
        EXPECT_EQ(value, c.Value);
        EXPECT_EQ(instrument->PutTriggerIndexNext(TSettingIndex::si6, c.Part, 1), c.Result);
    }
    EXPECT_TRUE(Supports<IInstrumentTrigger>(instrument.Hold.Get()));
    EXPECT_TRUE(Supports<ITriggerInputs>(instrument.Hold.Get()));
    // No outputs were created, so the interface for them must not be offered.
    EXPECT_FALSE(Supports<ITriggerOutputs>(instrument.Hold.Get()));
    EXPECT_TRUE(Supports<IChannelTrigger>(instrument->GetChannel(0).Get()));
}

TEST_F(TriggerSystemTest, TriggersRouteToTheirParts)
{
    using enum TSettingsGroup;
    // Parts are -1 for the instrument, 0 and 1 for the channels, 2 and 3 for the inputs, so
    // GetInput(1) below ends up at part 3.
    auto instrument = MakeHeld<TTestTriggerInstrument>(2, 2, 1);
    Query<IInstrumentTrigger>(instrument.Hold.Get())->GetNextTriggerSettings()->SetSourceOR(5);
    EXPECT_EQ(instrument->TriggerValue(sgNext, -1, 6), 5);
    Query<IChannelTrigger>(instrument->GetChannel(1).Get())
        ->GetNextTriggerSettings()
        ->SetLevels(1, 1.5);
    // Fine stands for 1.0 in the stored fixed-point ratio, so the requested 1.5 has been limited
    // to 1.
    EXPECT_EQ(instrument->TriggerValue(sgNext, 1, 19), Fine);
    Query<ITriggerInputs>(instrument.Hold.Get())->GetInput(1)->GetNextTriggerSettings()->SetUsed(true);
    EXPECT_EQ(instrument->TriggerValue(sgNext, 3, 2), 1);
}

TEST_F(TriggerSystemTest, TriggerItemCategoriesCountDownAcrossChannelsAndInputs)
{
    auto instrument = MakeHeld<TTestTriggerInstrument>(4, 2, 1);
    // A missing item yields -1, so a wrong name fails the comparison instead of dereferencing
    // null.
    auto category = [](TJxInterfaceItemListObject &items, const char *name) {
        TComPtr<IJxInterfaceItem> item = items.InterfaceItemOf(name);
        return item ? static_cast<int>(item->GetCategory()) : -1;
    };
    // Eleven trigger items per channel; inputs offer Used and Kind.
    EXPECT_EQ(category(Channel(*instrument, 0).InterfaceItems(), "Used"), 3500);
    EXPECT_EQ(category(Channel(*instrument, 0).InterfaceItems(), "ConditionTime2"), 3490);
    // Eleven items use up 3500 to 3490, which leaves 3489 for the first item of the next channel.
    EXPECT_EQ(category(Channel(*instrument, 1).InterfaceItems(), "Used"), 3489);
    auto &items = instrument->InterfaceItems();
    // Four channels take 44 categories: 3500 - 44 = 3456. With two items per input, EXT1 has 3456
    // and 3455, EXT2 has 3454 and 3453.
    EXPECT_EQ(category(items, "1048715.EXT1.Used"), 3456);
    EXPECT_EQ(category(items, "1048715.EXT2.Kind"), 3453);
    EXPECT_NE(items.InterfaceItemOf("1049360.EXT1.Enabled"), nullptr);
    EXPECT_NE(items.InterfaceItemOf("PreSamples"), nullptr);
}

// The names of the forwarded items of an instrument: those behind its own items.
std::vector<std::string> ForwardedItemNames(TJxInterfaceItemListObjectForward &items)
{
    std::vector<std::string> names;
    // The qualified call asks the base class for its count, which leaves out the forwarded items;
    // they occupy the indices from there up to the full count.
    const std::int32_t own = items.TJxInterfaceItemListObject::GetCount();
    for (std::int32_t k = own; k < items.GetCount(); ++k) {
        names.push_back(items.GetInterfaceItem(k)->GetItemName());
    }
    return names;
}

TEST_F(TriggerSystemTest, ChannelTriggerItemsAreForwardedUnderTheTriggerInputsPath)
{
    using enum TSettingsGroup;
    auto instrument = MakeHeld<TTestTriggerInstrument>(2, 1, 0);
    auto &items = instrument->InterfaceItems();
    const std::vector<std::string> names = ForwardedItemNames(items);
    // Eleven trigger items per channel, nothing of the channels' other items.
    ASSERT_EQ(names.size(), 22u);
    EXPECT_EQ(names.front(), "1048715.Ch1.Used");
    EXPECT_EQ(names[11], "1048715.Ch2.Used");
    EXPECT_EQ(std::count(names.begin(), names.end(), "1048715.Ch2.Level"), 1);

    // The forwarded item reads and writes the channel's trigger and follows its state.
    const std::int32_t own = items.TJxInterfaceItemListObject::GetCount();
    // Index 14 behind the own items is 11 items of the first channel plus 3, the fourth item of
    // the second. The name is asserted below because the remaining checks depend on having this
    // item.
    const auto level = Query<IJxProperty>(items.GetInterfaceItem(own + 14).Get());
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->GetItemName(), "1048715.Ch2.Level");
    level->SetValue(Variant(0.25));
    EXPECT_EQ(instrument->TriggerValue(sgNext, 1, 11), Fine / 4);
    // Setting 1 is a mask of enabled settings. Clearing bit 11 disables the level, and the report
    // mask 2 is bit 1, for the mask setting itself.
    instrument->TriggerValue(sgNext, 1, 1) = ~std::int64_t{1 << 11};
    instrument->ReportTrigger(sgNext, 1, 2);
    EXPECT_FALSE(level->GetEnabled());

    // Without trigger inputs nothing is forwarded.
    auto plain = MakeHeld<TTestTriggerInstrument>(2, 0, 0);
    EXPECT_TRUE(ForwardedItemNames(plain->InterfaceItems()).empty());
}

TEST_F(TriggerSystemTest, ChannelPreSamplesFollowItsRatio)
{
    using enum TSettingsGroup;
    auto instrument = MakeHeld<TTestTriggerInstrument>(1, 0, 0);
    TCustomTriggerChannel &channel = Channel(*instrument, 0);
    channel.SetDataSize(1001);
    instrument->TriggerValue(sgCur, 0, 3) = Fine / 4;
    instrument->ReportTrigger(sgCur, 0, 1u << 3);
    // A quarter of 1001 samples is 250.25, which has to come out as the whole number 250.
    EXPECT_EQ(channel.GetPreSamples(), 250);
}

TEST_F(TriggerSystemTest, MeasurementStartsAtTheTriggerOfTheLastRecord)
{
    using enum TSettingsGroup;
    auto instrument = MakeHeld<TTestTriggerInstrument>(1, 0, 0);
    // The sample frequency is stored with 24 fraction bits. 10000 samples at 1 MHz, a fifth of
    // them before the trigger, leave 8000 after it: 8000 / 1000000 = 0.008 s.
    instrument->Value(sgCur, -1, 12) = std::int64_t{1000000} << 24;
    instrument->Value(sgCur, -1, 15) = 10000;
    instrument->Report(sgCur, -1, (1u << 12) | (1u << 15));
    instrument->TriggerValue(sgCur, -1, 3) = Fine / 5;
    instrument->ReportTrigger(sgCur, -1, 1u << 3);
    // 8 ms of post-trigger samples before "now", wherever "now" fell between the two reads.
    const double before = NowDateTime();
    const double start = instrument->GetMeasurementStartTime();
    const double after = NowDateTime();
    const double tolerance = 1e-5; // the resolution of a date-time in days, in seconds
    // Date-times count days, so both sides are scaled by 86400 to compare in seconds.
    EXPECT_GE(start * 86400, before * 86400 - 0.008 - tolerance);
    EXPECT_LE(start * 86400, after * 86400 - 0.008 + tolerance);
}

TEST_F(TriggerSystemTest, CopyingAChannelTrigger)
{
    using enum TSettingsGroup;
    auto instrument = MakeHeld<TTestTriggerInstrument>(2, 0, 0);
    auto source = Query<IChannelTrigger>(instrument->GetChannel(0).Get());
    auto destination = Query<IChannelTrigger>(instrument->GetChannel(1).Get());
    instrument->TriggerValue(sgNext, 0, 2) = 1;
    instrument->TriggerValue(sgNext, 0, 11) = Fine / 4;
    instrument->TriggerValue(sgNext, 0, 24) = 2;
    instrument->TriggerValue(sgNext, 0, 23) = 77;
    // Settings 23 and 24 get different values on the two channels, so that a copy of them would
    // show.
    instrument->TriggerValue(sgNext, 1, 24) = 1;
    instrument->TriggerValue(sgNext, 1, 23) = 5;
    instrument->TriggerValue(sgNext, -1, 6) = 0b01;  // OR: channel 1
    instrument->TriggerValue(sgNext, -1, 7) = 0b10;  // AND: channel 2
    // Part -1 is included because the OR and AND source masks belong to the instrument, not to a
    // channel.
    for (std::int32_t part = -1; part < 2; ++part) {
        instrument->ReportTrigger(sgNext, part, ~std::uint64_t{0});
    }
    // Source and destination are the same here. A move switches its source off, so without an
    // exception for this case the channel would lose its own trigger.
    CopyChannelTriggerSettings(source.Get(), source.Get(), /*move=*/true);
    EXPECT_EQ(instrument->TriggerValue(sgNext, 0, 2), 1);

    CopyChannelTriggerSettings(source.Get(), destination.Get(), /*move=*/true);
    EXPECT_EQ(instrument->TriggerValue(sgNext, 1, 11), Fine / 4);
    // Settings 24 and 23 stay the destination's own, while the level above is taken over.
    EXPECT_EQ(instrument->TriggerValue(sgNext, 1, 24), 1);
    EXPECT_EQ(instrument->TriggerValue(sgNext, 1, 23), 5);
    // The destination takes over the source's role: bit 1 is set in the OR mask like the source's
    // bit 0, and cleared from the AND mask.
    EXPECT_EQ(instrument->TriggerValue(sgNext, -1, 6), 0b11);
    EXPECT_EQ(instrument->TriggerValue(sgNext, -1, 7), 0b00);
    // The move switches the source channel off, although its bit stays in the OR mask.
    EXPECT_EQ(instrument->TriggerValue(sgNext, 0, 2), 0);
}

TEST_F(TriggerSystemTest, LevelItemsShowPercentOrValuesOfTheRange)
{
    using enum TSettingsGroup;
    auto instrument = MakeHeld<TTestTriggerInstrument>(1, 0, 0);
    // Value and Report address the general settings, which are numbered separately: index 7 here
    // is not the AND mask that trigger setting 7 holds.
    instrument->Value(sgNext, 0, 7) = 1;
    // The range 4 is stored with 32 fraction bits.
    instrument->Value(sgNext, 0, 8) = std::int64_t{4} << 32;
    instrument->Report(sgNext, 0, (1u << 7) | (1u << 8));
    TCustomTriggerChannel &channel = Channel(*instrument, 0);
    auto level = Query<IJxProperty>(channel.InterfaceItems().InterfaceItemOf("Level"));
    ASSERT_NE(level, nullptr);

    channel.Trigger()->GetNextTriggerSettings()->SetLevelMode(TTriggerLevelMode::tlmAbsolute);
    // The ratio 0 to 1 is spread over -4 to 4, so a ratio of 0.25 shows as 0.25 x 8 - 4 = -2.
    EXPECT_DOUBLE_EQ(GetAttributeGain(level.Get()), 8);
    EXPECT_DOUBLE_EQ(GetAttributeOffset(level.Get()), -4);

    channel.Trigger()->GetNextTriggerSettings()->SetLevelMode(TTriggerLevelMode::tlmRelative);
    // The same property object must follow the mode change; a ratio of 0.25 now shows as 25 %.
    EXPECT_DOUBLE_EQ(GetAttributeGain(level.Get()), 100);
    EXPECT_DOUBLE_EQ(GetAttributeOffset(level.Get()), 0);
    EXPECT_EQ(GetAttributeUnit(level.Get()), u"%");
}

TEST_F(TriggerSystemTest, InputsMissingFromASetupEndUpNotUsed)
{
    using enum TSettingsGroup;
    using namespace chunk_test;
    auto saved = MakeHeld<TTestTriggerInstrument>(1, 1, 1);
    // With one channel, part 1 is the first input.
    saved->TriggerValue(sgNext, 1, 2) = 1;
    saved->TriggerValue(sgNext, -1, 6) = 9;
    saved->ReportTrigger(sgNext, 1, ~std::uint64_t{0});
    saved->ReportTrigger(sgNext, -1, ~std::uint64_t{0});
    TOpenIFF file;
    PChunkItem chunk = file.IFF->Root();
    bool parent = true;
    (void)saved->SaveToIFFStream(file.IFF, chunk, parent, 0);
    // The dump is plain text, so comparing find positions compares the order of the chunks.
    const std::string tree = DumpTree(*file.IFF);
    EXPECT_LT(tree.find("RIFF.SRC"), tree.find("TRCU"));
    EXPECT_LT(tree.find("2 ", tree.find("TRNE")), tree.find("RIFF.TINP"));
    EXPECT_LT(tree.find("RIFF.TINP"), tree.find("RIFF.TOUT"));

    auto loaded = MakeHeld<TTestTriggerInstrument>(1, 2, 1);
    loaded->TriggerValue(sgNext, 1, 2) = 0;
    // The second input exists only in the loading instrument. It starts as used so that the load
    // has something to reset.
    loaded->TriggerValue(sgNext, 2, 2) = 1;
    loaded->TriggerValue(sgNext, 2, 10) = 0b1100;
    loaded->ReportTrigger(sgNext, 1, ~std::uint64_t{0});
    loaded->ReportTrigger(sgNext, 2, ~std::uint64_t{0});
    (void)loaded->LoadFromIFFStream(file.IFF, file.IFF->Root()->pDeeper, 0);
    EXPECT_EQ(loaded->TriggerValue(sgNext, 1, 2), 1);
    EXPECT_EQ(loaded->TriggerValue(sgNext, 2, 2), 0);
    // Setting 9 falls back to the lowest bit present in setting 10: 0b1100 gives 0b0100, which is
    // 4.
    EXPECT_EQ(loaded->TriggerValue(sgNext, 2, 9), 4);
    EXPECT_EQ(loaded->TriggerValue(sgNext, -1, 6), 9);
}

} // namespace
} // namespace kelvara::test
