/*
 * Checks the rules that tie user-interface actions to a generator's settings: which actions are
 * refused, what state they show, what they write and how burst modes are listed. The rules are
 * free functions working on TFGSettings. Tests feed them by writing the fake generator's Values,
 * NativeWrite mask and access masks, and read the outcome from return values or from the "put
 * index=value" lines in its Log. Tests of effects clear the Log first and then compare Puts(), so
 * the order of writes counts too.
 */
#include "generator/model/GeneratorControlRules.h"

#include "foundation/EnumItemInfo.h"
#include "generator/model/GeneratorFakes.h"
#include "instruments/TextTablesFixture.h"

#include <algorithm>

namespace kelvara::test {
namespace {

using Kind = TGeneratorActionKind;

// Gives the mask bit of a setting, for change masks as well as for CanWrite, CanRead and
// NativeWrite. The 1 is 64 bits wide because indices reach up to 63, where shifting a plain int
// would be undefined. Index 25 gives 0x2000000.
std::uint64_t Bit(TSettingIndex index)
{
    return std::uint64_t{1} << static_cast<unsigned>(index);
}

struct GeneratorControlRulesTest : TextTablesFixture
{
    TNotifyingTestFG *Generator = CreateObject<TNotifyingTestFG>();
    // Holds a reference for the whole test, so the raw pointer above stays usable. It is
    // initialised from Generator and must be declared after it.
    TComPtr<IInterface> Hold{Generator->Self()};

    GeneratorControlRulesTest()
    {
        Set(fg_index::SignalTypes, 0x7F);
        // Starts the tests in a burst mode other than disabled, which is bit 0. This matters for
        // switching the output on, where burst decides whether a start follows.
        Set(fg_index::BurstMode, 1 << 1);
    }
    ~GeneratorControlRulesTest() override { Hold = nullptr; }

    // Sets a value behind the settings' cache.
    void Set(TSettingIndex index, std::int64_t value)
    {
        Generator->Values[static_cast<std::size_t>(index)] = value;
        // Without this a setting that was read before would keep its old cached value. The array
        // is written directly, so Set leaves no "put" line in the Log.
        Settings().Invalidate(TSettingMask::All());
    }
    TFGSettings &Settings() { return Generator->CurrentSettings(); }
    std::vector<std::string> Puts()
    {
        std::vector<std::string> puts;
        // Keeps the writes in their order and drops other log entries, so the expectations do not
        // depend on which values a rule happens to read.
        std::ranges::copy_if(Generator->Log, std::back_inserter(puts), [](const std::string &s) {
            return s.starts_with("put ");
        });
        return puts;
    }
};

TEST(GeneratorSetsTest, TheLowestMemberOrMinusOneForTheEmptySet)
{
    using enum TBurstMode;
    using enum TGeneratorSignalType;
    // The result is the number of the lowest set bit, whatever the order in the braces: gstPulse
    // is 6 and gstNoise is 4, so that set gives 4. An empty set gives -1, which a caller has to
    // handle before converting the result to the enum.
    EXPECT_EQ(BurstModeFromSet({}), -1);
    EXPECT_EQ(BurstModeFromSet({bmGated, bmSampleCount}), 3);
    EXPECT_EQ(BurstModeFromSet({bmSampleCountOutput}), 9);
    EXPECT_EQ(GeneratorSignalTypeFromSet({}), -1);
    EXPECT_EQ(GeneratorSignalTypeFromSet({gstPulse, gstNoise}), 4);
    EXPECT_EQ(GeneratorModeFromSet({TGeneratorMode::gmSampleFrequency}), 1);
    EXPECT_EQ(GeneratorModeFromSet({}), -1);
}

TEST_F(GeneratorControlRulesTest, EnumerationsShowTheirTextsInDisplayOrder)
{
    RegisterGeneratorEnumTexts();
    EXPECT_EQ(GetEnumItemText(&TypeInfoGeneratorSignalType, 6), u"Pulse");
    EXPECT_EQ(GetEnumItemText(&TypeInfoGeneratorMode, 1), u"Sample frequency");
    EXPECT_EQ(GetEnumItemText(&TypeInfoBurstMode, 0), u"Disabled");
    // This lookup goes from display position to enum value, whereas the text lookup above takes
    // the value. Position 3 shows signal type 6, the pulse; burst position 2 shows mode 8 and
    // position 5 shows mode 2, which agrees with the full list tested further down.
    EXPECT_EQ(GetEnumItemOrderValue(&TypeInfoGeneratorSignalType, 3), 6u);
    EXPECT_EQ(GetEnumItemOrderValue(&TypeInfoBurstMode, 2), 8u);
    EXPECT_EQ(GetEnumItemOrderValue(&TypeInfoBurstMode, 5), 2u);
}

TEST_F(GeneratorControlRulesTest, AGeneratorGetsOnlyTheActionsOfWhatItNativelySupports)
{
    using enum TGeneratorSignalType;
    Generator->NativeWrite = ~Bit(fg_index::OutputInvert) & ~Bit(fg_index::Mode);
    // Offers sine (bit 0) and pulse (bit 6). Noise is bit 4 and is refused as a signal type,
    // although the signal type setting itself can be written.
    Set(fg_index::SignalTypes, (1 << 0) | (1 << 6));
    struct TCase
    {
        Kind ActionKind;
        TGeneratorSignalType Type;
        // Empty when the action is allowed, otherwise the full message with the action's name in
        // front.
        std::string Refusal;
    } cases[] = {
        {Kind::Output, gstSine, ""},
        {Kind::OutputInvert, gstSine, "TAction: FG_OUTPUTINVERT not supported."},
        {Kind::Mode, gstSine, "TAction: FG_MODE not supported."},
        {Kind::SignalType, gstPulse, ""},
        {Kind::SignalType, gstNoise, "TAction: SignalType not supported."},
        {Kind::StartStop, gstSine, ""},
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(GeneratorActionRefusal(c.ActionKind, Settings(), "TAction", c.Type), c.Refusal)
            << static_cast<int>(c.ActionKind) << " " << static_cast<int>(c.Type);
    }
    // Sine is still offered, so this refusal comes from the missing native setting, and the
    // message names FG_SIGNALTYPE instead of SignalType.
    Generator->NativeWrite = ~Bit(fg_index::SignalType);
    EXPECT_EQ(GeneratorActionRefusal(Kind::SignalType, Settings(), "TAction", gstSine),
              "TAction: FG_SIGNALTYPE not supported.");
    // Start and stop are never refused, even without any native setting.
    Generator->NativeWrite = 0;
    EXPECT_EQ(GeneratorActionRefusal(Kind::StartStop, Settings(), "TAction"), "");
}

TEST_F(GeneratorControlRulesTest, StartStopFollowsTheRunningValueInItsOwnWay)
{
    // StartValue is what the action would write to start: -1 runs continuously, 10 is a count.
    // With Running 0 the action would start and needs the Running bit in CanWrite; when it is
    // running in the action's own way it would stop and needs the Stop bit. Running in the other
    // way disables it, so {10, -1} gives a disabled action with its start picture 1. Picture 31 is
    // the stop picture of both kinds.
    struct TCase
    {
        std::int64_t StartValue;
        std::int64_t Running;
        std::uint64_t CanWrite;
        bool Enabled;
        std::int32_t Image;
    } cases[] = {
        {-1, 0, ~0ull, true, 30},
        {-1, 0, ~Bit(fg_index::Running), false, 30},
        {-1, -1, ~0ull, true, 31},
        {-1, -1, ~Bit(fg_index::Stop), false, 31},
        // Started with a count: the continuous action shows its start picture and is disabled.
        {-1, 5, ~0ull, false, 30},
        {10, 5, ~0ull, true, 31},
        {10, -1, ~0ull, false, 1},
        {10, 0, ~0ull, true, 1},
    };
    for (const TCase &c : cases) {
        Set(fg_index::Running, c.Running);
        Set(fg_index::CanWrite, static_cast<std::int64_t>(c.CanWrite));
        const TGeneratorActionState state = GeneratorActionStateOf(
            Kind::StartStop, Settings(), TSettingMask::All(), c.StartValue);
        EXPECT_TRUE(state.Involved);
        EXPECT_EQ(state.Enabled, c.Enabled) << c.StartValue << " " << c.Running;
        EXPECT_EQ(state.ImageIndex, c.Image) << c.StartValue << " " << c.Running;
    }
    // A change of the frequency alone does not concern start and stop, so the action is not
    // involved and the state need not be applied.
    EXPECT_FALSE(GeneratorActionStateOf(Kind::StartStop,
                                        Settings(),
                                        TSettingMask::FromBits(Bit(fg_index::Frequency)))
                     .Involved);
}

TEST_F(GeneratorControlRulesTest, StatesTakeOnlyThePartsTheirChangesTouch)
{
    using enum TGeneratorSignalType;
    Set(fg_index::OutputOn, 1);
    Set(fg_index::SignalType, 1 << 6);
    Set(fg_index::Mode, 1 << 1);
    // Every setting can be written except OutputInvert, which is why the invert action below comes
    // out disabled.
    Set(fg_index::CanWrite, static_cast<std::int64_t>(~Bit(fg_index::OutputInvert)));

    TGeneratorActionState output =
        GeneratorActionStateOf(Kind::Output, Settings(), TSettingMask::All());
    EXPECT_EQ(output.Enabled, true);
    EXPECT_EQ(output.Checked, true);
    EXPECT_EQ(output.ImageIndex, 17);
    // A change of the access rights alone yields no Checked value. An unset optional marks a part
    // the change does not touch, as opposed to false.
    output = GeneratorActionStateOf(
        Kind::Output, Settings(), TSettingMask::FromBits(Bit(fg_index::CanWrite)));
    EXPECT_TRUE(output.Involved);
    EXPECT_FALSE(output.Checked.has_value());

    const TGeneratorActionState invert =
        GeneratorActionStateOf(Kind::OutputInvert, Settings(), TSettingMask::All());
    EXPECT_EQ(invert.Enabled, false);
    EXPECT_EQ(invert.Checked, false);

    const TGeneratorActionState pulse = GeneratorActionStateOf(
        Kind::SignalType, Settings(), TSettingMask::All(), -1, gstPulse);
    EXPECT_EQ(pulse.Checked, true);
    EXPECT_EQ(pulse.Enabled, true);
    // Leaves just sine on offer. Pulse becomes disabled even though it is still the current signal
    // type, and Checked stays unset because SignalType is not in the change mask.
    Set(fg_index::SignalTypes, 1);
    const TGeneratorActionState offeredNoMore =
        GeneratorActionStateOf(Kind::SignalType,
                               Settings(),
                               TSettingMask::FromBits(Bit(fg_index::SignalTypes)),
                               -1,
                               gstPulse);
    EXPECT_EQ(offeredNoMore.Enabled, false);
    EXPECT_FALSE(offeredNoMore.Checked.has_value());

    const TGeneratorActionState mode =
        GeneratorActionStateOf(Kind::Mode, Settings(), TSettingMask::All());
    EXPECT_EQ(mode.Caption, u"Mode: Sample frequency");
    EXPECT_EQ(mode.ImageIndex, 13);
    // The mode is stored as a bit: 2 above meant sample frequency with picture 13, and 1 now means
    // signal frequency with picture 14.
    Set(fg_index::Mode, 1);
    EXPECT_EQ(GeneratorActionStateOf(Kind::Mode, Settings(), TSettingMask::All()).ImageIndex, 14);
}

TEST_F(GeneratorControlRulesTest, SwitchingTheOutputOnStartsOnlyWithoutBurst)
{
    using enum TBurstMode;
    struct TCase
    {
        TBurstMode Burst;
        std::vector<std::string> Puts;
    } cases[] = {
        {bmDisabled, {"put 2=1", "put 3=-1"}},
        {bmCount, {"put 2=1"}},
    };
    for (const TCase &c : cases) {
        Set(fg_index::OutputOn, 0);
        Set(fg_index::BurstMode, std::int64_t{1} << static_cast<unsigned>(c.Burst));
        Generator->Log.clear();
        ToggleGeneratorOutput(Settings());
        EXPECT_EQ(Puts(), c.Puts) << static_cast<int>(c.Burst);
    }
    // Relies on the last loop pass having left the output on. The toggle therefore writes 0, and
    // no stop command goes with it.
    Generator->Log.clear();
    ToggleGeneratorOutput(Settings());
    EXPECT_EQ(Puts(), std::vector<std::string>{"put 2=0"});
}

TEST_F(GeneratorControlRulesTest, StartStopModeAndInvertEffects)
{
    Set(fg_index::Running, 0);
    Generator->Log.clear();
    // The log is cleared once and collects five effects. From Running 0 the start writes the count
    // 10 to index 3; from -1 the same function stops by writing 0 to index 4. Invert goes from 0
    // to 1 at index 25, and the mode bit swaps from 1 to 2 and back to 1. The Set calls in between
    // only prepare the next step.
    StartStopGenerator(Settings(), 10);
    Set(fg_index::Running, -1);
    StartStopGenerator(Settings(), -1);
    ToggleGeneratorOutputInvert(Settings());
    Set(fg_index::Mode, 1);
    ToggleGeneratorMode(Settings());
    Set(fg_index::Mode, 2);
    ToggleGeneratorMode(Settings());
    EXPECT_EQ(Puts(), (std::vector<std::string>{"put 3=10", "put 4=0", "put 25=1", "put 5=2",
                                                "put 5=1"}));
}

TEST_F(GeneratorControlRulesTest, BurstModeListPicturesTracesAndHint)
{
    using enum TBurstMode;
    // The set carries no order of its own: entries come in display order, so disabled is first
    // although it is named last.
    std::vector<TBurstModeEntry> entries = BurstModeEntries({bmCount, bmDisabled});
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Mode, bmDisabled);
    EXPECT_EQ(entries[0].Text, u"Disabled");
    EXPECT_EQ(entries[1].Mode, bmCount);

    entries = BurstModeEntries(TBurstModes::All());
    std::vector<int> order;
    for (const TBurstModeEntry &entry : entries) {
        order.push_back(static_cast<int>(entry.Mode));
    }
    // The list is not sorted by enum value: modes 8 and 9 come right after mode 1, and 3 stands
    // before 2.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 8, 9, 3, 2, 4, 5, 6, 7}));
    EXPECT_EQ(BurstModePictureIndex(bmDisabled), 1);
    EXPECT_EQ(BurstModePictureIndex(bmGatedPeriods), 5);
    EXPECT_EQ(BurstModeTraceValue(bmSampleCount), u"SampleCount");
    EXPECT_EQ(BurstModeHint(bmGated), u"Operating mode : Gated");

    EXPECT_TRUE(BurstModeNativelySupported(Settings()));
    // Native support follows the generator's write mask at once, with no invalidation of the
    // settings in between.
    Generator->NativeWrite = ~Bit(fg_index::BurstMode);
    EXPECT_FALSE(BurstModeNativelySupported(Settings()));
    Set(fg_index::CanRead, static_cast<std::int64_t>(~Bit(fg_index::BurstMode)));
    // By now the burst mode can be neither written natively nor read, and it counts as not
    // accessible.
    EXPECT_FALSE(BurstModeAccessible(Settings()));
}

} // namespace
} // namespace kelvara::test
