/*
 * Checks the rules behind the quick functions: their captions, the channels they use, when they
 * are enabled and how a transient recording is set up. The rules work on a plain description of an
 * instrument, its channels and its measuring mode, so no device is needed. Functions are known by
 * their index from 0 to 14, the same index that selects the table row, the caption and the enabled
 * flag. The last six, from 9 on, are the math functions on channels 1 and 2.
 */
#include "app/mainwindow/logic/QuickFunctionRules.h"

#include "common/TJXIDWideStrings.h"
#include "processing/blocks/BlockMarkers.h"

#include <gtest/gtest.h>
#include <limits>

namespace kelvara {
namespace {

// The first flag tells whether the channel is on, the second whether it can be switched. Off is
// thus a channel that stays off, in contrast to Switchable.
constexpr TQuickChannelState On{true, true};
constexpr TQuickChannelState Off{false, false};
constexpr TQuickChannelState Switchable{false, true};

TQuickInstrumentState Instrument(std::vector<TQuickChannelState> channels)
{
    TQuickInstrumentState state;
    state.Channels = std::move(channels);
    // The helper allows mode changes, so a case about a fixed mode has to clear this flag itself.
    state.ModeWritable = true;
    return state;
}

// Nine set bits, used as the mask in which all block classes are registered. Cases clear single
// bits to take a class away.
constexpr std::uint32_t AllClasses = 0x1FF;

// Turns the flags into a list of indices, so that a failure shows which functions differ. The list
// is ascending, and the expected ones must be too.
std::vector<std::int32_t> EnabledItems(const TQuickFunctionStates &states)
{
    std::vector<std::int32_t> items;
    for (std::size_t i = 0; i < states.Items.size(); ++i) {
        if (states.Items[i]) {
            items.push_back(static_cast<std::int32_t>(i));
        }
    }
    return items;
}

// Ordinary functions take their caption from the texts. The math functions compose it from the
// channel word, the channel number and the sign, so they need no text of their own. An index
// outside the table, such as -1 or 15, gives an empty caption.
TEST(QuickFunctionRulesTest, CaptionsNameTheTextOrComposeTheChannelsOfTheMathFunctions)
{
    TJXIDWideStrings texts;
    texts.AddItem(QuickChannelWordID, u"Ch");
    texts.AddItem(0x1000C1, u"Time graph");
    const struct
    {
        std::int32_t Index;
        std::u16string_view Caption;
    } cases[] = {
        {1, u"Time graph"},
        {9, u"Ch1 + Ch2"},
        {10, u"Ch1 - Ch2"},
        {11, u"Ch2 - Ch1"},
        {12, u"Ch1 \u00D7 Ch2"},
        {13, u"Ch1 \u00F7 Ch2"},
        {14, u"Ch2 \u00F7 Ch1"},
        {15, u""},
        {-1, u""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Index);
        EXPECT_EQ(QuickFunctionCaption(c.Index, texts), WideString(c.Caption));
    }
    // The math rows name their block and its operation mask.
    const auto table = QuickFunctionTable();
    // The mask marks the operand that is subtracted or divided by: 2 for channel 2, 1 for channel
    // 1, 0 for none. Row 10, "Ch1 - Ch2", therefore reads masks[1], which is 2.
    const std::uint32_t masks[] = {0, 2, 1, 0, 2, 1};
    for (std::size_t i = 9; i < QuickFunctionCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table[i].BlockIID, i < 12 ? IAddSubtract::IID : IMultiplyDivide::IID);
        EXPECT_EQ(table[i].OperationMask, masks[i - 9]);
    }
    EXPECT_EQ(table[4].TraceName, u"GraphTransient");
}

// The limit is applied before the channels that are off are skipped. With {Off, Off, On} and a
// limit of 2 the third channel is not looked at, so none is on and the fallback to index 0
// applies. A switchable channel that is off counts as off. An instrument without channels has no
// fallback and gives an empty list.
TEST(QuickFunctionRulesTest, UsedChannelsFollowTheSettings)
{
    const struct
    {
        const char *Name;
        std::vector<TQuickChannelState> Channels;
        bool OnlyEnabled;
        std::int32_t MaxChannels;
        // Indices from 0, so channel 1 of the case names is 0 here.
        std::vector<std::int32_t> Used;
    } cases[] = {
        {"all on", {On, On, On, On}, true, 8, {0, 1, 2, 3}},
        {"off ones skipped", {On, Off, Switchable, On}, true, 8, {0, 3}},
        {"none on uses channel 1", {Off, Off, Off}, true, 8, {0}},
        {"only the first are looked at", {Off, Off, On}, true, 2, {0}},
        {"enabled or not", {Off, Off, On}, false, 8, {0, 1, 2}},
        {"limited", {On, On, On, On}, false, 3, {0, 1, 2}},
        {"a limit beyond 16 is 16",
         std::vector<TQuickChannelState>(20, On),
         true,
         20,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {"no channels", {}, true, 8, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(QuickUsedChannels(Instrument(c.Channels), c.OnlyEnabled, c.MaxChannels), c.Used);
    }
}

// Function 0 is enabled even without an instrument. Functions 2 and 7 need a second channel that
// is on or can be switched on. Function 4, the transient recording, needs stream mode or a mode
// that can be changed. The math functions stay enabled without a usable second channel, and only
// MathRoot turns false. Missing block classes take their functions away, down to 0, 1 and 2 when
// none is registered.
TEST(QuickFunctionRulesTest, EnabledStatesFollowTheInstrument)
{
    using enum TMeasuringMode;
    TQuickInstrumentState noModeWrite = Instrument({On, On});
    noModeWrite.ModeWritable = false;
    // Copied from noModeWrite, so the mode stays fixed and only the current mode can enable
    // function 4.
    TQuickInstrumentState streaming = noModeWrite;
    streaming.CurrentMode = mmStream;
    const TQuickInstrumentState one = Instrument({On});
    const TQuickInstrumentState disabledButSwitchable = Instrument({On, Switchable});
    const TQuickInstrumentState fixedOff = Instrument({On, Off});
    const struct
    {
        const char *Name;
        // A pointer, because null stands for no selected instrument.
        const TQuickInstrumentState *Instrument;
        std::uint32_t Registered;
        std::vector<std::int32_t> Enabled;
        bool MathRoot;
    } cases[] = {
        {"no instrument", nullptr, AllClasses, {0}, false},
        {"two channels, channel 2 switchable",
         &disabledButSwitchable,
         AllClasses,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14},
         true},
        {"channel 2 fixed off",
         &fixedOff,
         AllClasses,
         {0, 1, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14},
         false},
        {"one channel", &one, AllClasses, {0, 1, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14}, false},
        {"mode neither stream nor writable",
         &noModeWrite,
         AllClasses,
         {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14},
         true},
        {"streaming without a writable mode",
         &streaming,
         AllClasses,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14},
         true},
        {"a CAN decoder without a data grid",
         &disabledButSwitchable,
         qcSpectrum | qcDataCollector | qcMeter | qcAddSubtract | qcCANDecoder,
         {0, 1, 2, 3, 4, 5, 9, 10, 11},
         true},
        {"no I2C analyser",
         &disabledButSwitchable,
         AllClasses & ~qcI2CAnalyzer,
         {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14},
         true},
        {"no classes", &disabledButSwitchable, 0, {0, 1, 2}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const TQuickFunctionStates states = QuickFunctionsEnabled(c.Instrument, c.Registered);
        EXPECT_EQ(EnabledItems(states), c.Enabled);
        EXPECT_EQ(states.MathRoot, c.MathRoot);
    }
}

// The size is 2000 times the frequency, with halves rounded to even: 0.00025 gives 0.5 and so 0,
// 0.00075 gives 1.5 and so 2. A frequency that is zero, negative or not finite has no size, nor
// has one whose size exceeds 64 bits, such as 1e300.
TEST(QuickFunctionRulesTest, TransientRecordingLengthAndSetup)
{
    using enum TMeasuringMode;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        double Frequency;
        std::optional<std::int64_t> Size;
    } sizes[] = {
        {10000, 20000000},
        {0.00025, 0},
        {0.00075, 2},
        {1e-3, 2},
        {0, std::nullopt},
        {-1, std::nullopt},
        {nan, std::nullopt},
        {inf, std::nullopt},
        {1e300, std::nullopt},
    };
    for (const auto &c : sizes) {
        SCOPED_TRACE(c.Frequency);
        EXPECT_EQ(QuickTransientDataSize(c.Frequency), c.Size);
    }
    // Exactly 10000 in stream mode is still accepted. Anything above it, or block mode at any of
    // the tested frequencies, needs a setup.
    EXPECT_FALSE(QuickTransientNeedsSetup(mmStream, 10000));
    EXPECT_TRUE(QuickTransientNeedsSetup(mmStream, 10000.5));
    EXPECT_TRUE(QuickTransientNeedsSetup(mmBlock, 10000));
}

} // namespace
} // namespace kelvara
