/*
 * Checks how a description text becomes the limits in TInstrumentDescription.
 * ParseInstrumentDescription looks for a model name at the front, lays the text over that model's
 * template, lets optional hooks change the INI data, and then reads the instrument, channel and
 * trigger input positions. It returns the finished structure or throws an Exception with a
 * message. Many limits are arrays with one row for stream and one for block mode, and sets of
 * kinds, conditions and sources are bit masks.
 */
#include "instruments/valid/InstrumentDescription.h"
#include "instruments/InstrumentTestValues.h"

#include "instruments/valid/DescriptionReaders.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>
#include <string>

namespace kelvara::test {
namespace {

using values::Hz;
// These two constants name the rows of the per-mode arrays and must match the order the parser
// uses.
constexpr std::size_t StreamRow = 0;
constexpr std::size_t BlockRow = 1;

// The number of an enumerator is its bit position, so number 3 gives 8. The 1 is 64 bits wide
// because a shift of 32 or more would overflow an int.
std::int64_t BitOf(auto value)
{
    return std::int64_t{1} << static_cast<int>(value);
}

// Combines several kinds into the mask form used by the limits. Rising edge and in window, bits 0
// and 2, give 5.
std::int64_t KindBits(std::initializer_list<TTriggerKind> kinds)
{
    std::int64_t bits = 0;
    for (const TTriggerKind kind : kinds) {
        bits |= BitOf(kind);
    }
    return bits;
}

// The message a description raises; empty when it parses.
std::string FailureOf(std::u16string_view text)
{
    // An exception of another type is not caught here and fails the calling test.
    try {
        (void)ParseInstrumentDescription(text);
    } catch (const Exception &e) {
        return e.what();
    }
    return {};
}

// An empty text leaves the built-in values in place, so changing a default in the parser must show
// up here.
TEST(InstrumentDescriptionTest, EmptyTextGivesTheCustomDefaults)
{
    const TInstrumentDescription d = ParseInstrumentDescription(u"");
    const TScopeLimits &l = d.FLimits;
    EXPECT_EQ(d.FScopeType, TScopeType::stNone);
    EXPECT_EQ(d.Name, u"Custom");
    EXPECT_EQ(d.NameShort, u"CSTM");
    EXPECT_EQ(d.FNumChannels, 2);
    EXPECT_EQ(d.FMode, TMeasuringMode::mmBlock);
    EXPECT_EQ(l.MeasuringModes.Bits(), 3u);
    EXPECT_EQ(l.byarResolutions, (std::vector<std::uint8_t>{8, 12, 14, 16}));
    // This is a position in the list above, not a bit count: entry 1 is 12 bits.
    EXPECT_EQ(l.byResolutionIndexDefault, 1);
    EXPECT_EQ(l.nResolutionModes, BitOf(TResolutionMode::rmFixed));
    EXPECT_EQ(l.nClockSources, BitOf(TClockSource::csInternal));
    // A list may hold one value for the whole set of resolutions instead of one per resolution.
    EXPECT_EQ(l.narSampleFrequencyMax[BlockRow], (std::vector<std::int64_t>{100000000 * Hz}));
    EXPECT_EQ(l.narSampleFrequencyMax[StreamRow], (std::vector<std::int64_t>{10000 * Hz}));
    EXPECT_EQ(l.nDataSizeMax[BlockRow], 131072);
    EXPECT_EQ(l.nDataSizeMax[StreamRow], 131072);
    EXPECT_EQ(d.FSpecialTimeBaseDataSizeMax, 100000);
    // Bits 0 and 1 are channels 1 and 2. By default, stream mode has no trigger sources, so the
    // channels have no stream kinds either.
    EXPECT_EQ(l.narTriggerSources[BlockRow], 3);
    EXPECT_EQ(l.narTriggerSources[StreamRow], 0);
    const std::int64_t fourKinds = KindBits({TTriggerKind::tkRisingEdge,
                                             TTriggerKind::tkFallingEdge,
                                             TTriggerKind::tkInWindow,
                                             TTriggerKind::tkOutWindow});
    ASSERT_EQ(d.FChannelLimits.size(), 2u);
    for (const TChannelLimits &c : d.FChannelLimits) {
        EXPECT_EQ(c.narTriggerKinds[BlockRow], fourKinds);
        EXPECT_EQ(c.narTriggerKinds[StreamRow], 0);
        EXPECT_EQ(c.dwCouplings, 3u);
        EXPECT_EQ(c.narAllRanges[0].size(), 9u);
        // Ranges are fixed point with 32 fraction bits, so the last entry is 80.
        EXPECT_EQ(c.narAllRanges[0].back(), std::int64_t{80} << 32);
    }
}

// Each description error, and the hardening of counts and numbers from untrusted texts.
TEST(InstrumentDescriptionTest, FailuresRaiseTheirMessage)
{
    // The table tests the edges: 64 channels with 190 inputs still parse, while 65 channels, or 64
    // channels with 191 inputs, do not. Negative counts are refused with the same message.
    const std::string counts =
        "ValidHW: INI ChannelCount, TriggerInputCount or TriggerOutputCount is out of range.";
    // A row with an empty message must parse. The last rows show what is tolerated: one value for
    // several resolutions, an odd number of frequency exceptions, and channel numbers that don't
    // exist. A text that breaks several rules reports the check that comes first, so new rows
    // should break one rule at a time.
    const struct
    {
        std::u16string_view Text;
        std::string Message;
    } cases[] = {
        {u"[Scope]\nMeasureModes=FAST",
         "ValidHW: INI is incorrect. Scope must support at least one MeasuringMode."},
        {u"[Scope]\nResolutionModes=AUTOALL\nEnhancedResolutions=0;1",
         "ValidHW: INIResolutions and INIEnhancedResolutions must have equal size."},
        {u"[Scope]\nSampleFrequencyMaxBlock=",
         "ValidHW: INI List of samplefrequencies is incorrect."},
        {u"[Scope]\nSampleFrequencyMaxStream=0",
         "ValidHW: INI List of samplefrequencies is incorrect."},
        {u"[Scope]\nSampleFrequencyScalerShifts=1;2",
         "ValidHW: sINISampleFrequencyScalerShifts must contain ResolutionCount integers."},
        {u"[Scope]\nMainSampleClockFrequency=10n",
         "ValidHW: nMainSampleClockFrequency should be positive."},
        {u"[Scope]\nResolutions=8\nSampleFrequencyScalerShifts=70",
         "ValidHW: nMainSampleClockFrequency should be positive."},
        {u"[Scope]\nResolutions=8\nMainSampleClockFrequency=1k\nSampleFrequencyScalerShifts=40",
         "ValidHW: nMainSampleClockFrequency should be positive."},
        {u"[Scope]\nSampleClockDividerMin=0",
         "ValidHW: SampleClockDividerMin/Max values are invalid."},
        {u"[Scope]\nSampleClockDividerMin=8\nSampleClockDividerMax=4",
         "ValidHW: SampleClockDividerMin/Max values are invalid."},
        {u"[Scope]\nDataSizeMaxStream=", "ValidHW: INI List of record lengths is incorrect."},
        {u"[Scope]\nDataSizeMaxBlock=0", "ValidHW: INI List of record lengths is incorrect."},
        {u"[Scope]\nDualRate=1;2",
         "ValidHW: INI sINIDualRate and sINIResolutions lengths do not correspond."},
        {u"[Scope]\nResolutions=8;12\nSampleFrequencyMaxBlock=100M;50M;20M",
         "ValidHW: INI sINISampleFrequencyMax and sINIResolutions lengths do not correspond."},
        {u"[Scope]\nDataSizeMaxBlock=1k;2k",
         "ValidHW: INI sINIDataSizeMax and sINIResolutions lengths do not correspond."},
        {u"[Scope]\nChannelCount=-1", counts},
        {u"[Scope]\nChannelCount=1000", counts},
        {u"[Scope]\nChannelCount=65", counts},
        {u"[Scope]\nChannelCount=64\nTriggerInputCount=191", counts},
        {u"[Scope]\nTriggerOutputCount=-3", counts},
        {u"[Scope]\nSampleFrequencyMaxBlock=1x", "'1x' is not a valid floating point value"},
        {u"[Scope]\nChannelCount=64\nTriggerInputCount=190", ""},
        {u"[Scope]\nResolutions=8;12\nSampleFrequencyMaxBlock=100M", ""},
        {u"[Scope]\nSampleFrequencyExceptions=1M;2M;3M", ""},
        {u"[Scope]\nSharedHW=1,99;0,2\nDualRate=99\nTriggerSourcesBlock=CH99;CH0;CH-1;ch1", ""},
    };
    for (const auto &c : cases) {
        // Copying the characters one by one into a narrow string works because the texts are plain
        // ASCII.
        SCOPED_TRACE(std::string(c.Text.begin(), c.Text.end()));
        EXPECT_EQ(FailureOf(c.Text), c.Message);
    }
}

TEST(InstrumentDescriptionTest, ValuesAreLimitedAndChannelNumbersChecked)
{
    // The values lie above a limit or refer to channels outside the 40 that exist. None of them
    // raises an error: numbers are lowered and unknown channels are dropped.
    const TInstrumentDescription d = ParseInstrumentDescription(
        u"[Scope]\nChannelCount=40\nResolutions=48\nSampleFrequencyMaxBlock=200G\n"
        u"TriggerSourcesBlock=ALLCH;CH39;EXT;EXT3\nSharedHW=1,41;2,3\nDualRate=1,40,41\n"
        u"SampleClockDividerMax=4*1024*1024*1024\nTriggerDelaySampleCountMaxBlock=4227858432");
    const TScopeLimits &l = d.FLimits;
    // 48 bits is lowered to 40.
    EXPECT_EQ(l.byarResolutions, (std::vector<std::uint8_t>{40}));
    EXPECT_EQ(l.nResolutionModes, BitOf(TResolutionMode::rmFixed));
    // 200 GHz is lowered to 100 GHz.
    EXPECT_EQ(l.narSampleFrequencyMax[BlockRow][0], std::int64_t{100000000000} * Hz);
    // Channels own only the low 32 bits, so ALLCH sets those and CH39 adds nothing. The two
    // external inputs set bits 63 and 57.
    EXPECT_EQ(static_cast<std::uint64_t>(l.narTriggerSources[BlockRow]), 0x82000000FFFFFFFFu);
    // The text counts channels from 1 and the lists count from 0. Channel 41 is dropped, so 1,41
    // becomes {0} and 2,3 becomes {1, 2}.
    EXPECT_EQ(l.byarSharedHardware, (std::vector<std::vector<std::uint8_t>>{{0}, {1, 2}}));
    EXPECT_EQ(l.byarDualRateChannels[BlockRow], (std::vector<std::vector<std::uint8_t>>{{0, 39}}));
    // Numbers may be written as products. This one is 4294967296, beyond 32 bits, so it must be
    // kept in 64 bits from start to end.
    EXPECT_EQ(l.nSampleClockDividerMax, std::int64_t{4} * 1024 * 1024 * 1024);
    EXPECT_EQ(l.narTriggerDelaySampleCountMax[BlockRow], 4227858432);
    // An empty key is not the same as an absent one: it gives 12 bits alone instead of the default
    // list of four.
    EXPECT_EQ(ParseInstrumentDescription(u"[Scope]\nResolutions=").FLimits.byarResolutions,
              (std::vector<std::uint8_t>{12}));
}

// The result is the largest number made of one digit followed by zeros that is below the smallest
// block length. 16384 gives 10000, and 10000 itself gives 9000. In the last row the smallest of
// the four lengths, 20000, decides and gives 10000. Length 1 is the exception and stays 1, since
// the result must not be zero.
TEST(InstrumentDescriptionTest, SpecialRecordLengthFollowsTheSmallestBlockLength)
{
    const struct
    {
        std::u16string_view Lengths;
        std::int64_t Special;
    } cases[] = {
        {u"131072", 100000},
        {u"16384", 10000},
        {u"10000", 9000},
        {u"99999", 90000},
        {u"1", 1},
        {u"10", 9},
        {u"7", 6},
        {u"50000;20000;30000;40000", 10000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Lengths.begin(), c.Lengths.end()));
        const TInstrumentDescription d =
            ParseInstrumentDescription(u"[Scope]\nDataSizeMaxBlock=" + WideString(c.Lengths));
        EXPECT_EQ(d.FSpecialTimeBaseDataSizeMax, c.Special);
    }
}

TEST(InstrumentDescriptionTest, StreamOnlyReadsNoBlockKeys)
{
    // A block length of 0 raises an error when block mode is offered. It passes here because the
    // block keys are skipped.
    const TInstrumentDescription d = ParseInstrumentDescription(
        u"[Scope]\nMeasureModes=stream\nTriggerSourcesBlock=CH1\nDataSizeMaxBlock=0\n[ChDefault]"
        u"\nTriggerKindsStream=RISING");
    EXPECT_EQ(d.FMode, TMeasuringMode::mmStream);
    EXPECT_EQ(d.FLimits.narTriggerSources[BlockRow], 0);
    EXPECT_TRUE(d.FLimits.narDataSizeMax[BlockRow].empty());
    EXPECT_EQ(d.FChannelLimits[0].narTriggerKinds[BlockRow], 0);
    // The channel is no stream source, so the kind given for it is dropped.
    EXPECT_EQ(d.FChannelLimits[0].narTriggerKinds[StreamRow], 0);
}

TEST(InstrumentDescriptionTest, ChannelTriggerKindsAndConditions)
{
    const TInstrumentDescription d =
        ParseInstrumentDescription(u"[Scope]\nChannelCount=3\nTriggerSourcesBlock=ALLCH\n"
                                   u"[ChDefault]\nTriggerConditionsBlock=;;NONE,LONGER;inside;"
                                   u"SHORTER\nTriggerLevelModes=RELATIVE;ABSOLUTE\n"
                                   u"[Ch2]\nTriggerKindsBlock=ANY;OTHER\n[Ch3]\nTriggerKindsBlock="
                                   u"rising;inwindow\nTriggerLevelModes=");
    const auto &l = d.FLimits;
    // Channels 1 and 3. The names given for channel 2 are no known kinds, and a channel without
    // kinds is taken out of the sources.
    EXPECT_EQ(l.narTriggerSources[BlockRow], 0b101);
    const auto &conditions = d.FChannelLimits[0].nararTriggerConditions[BlockRow];
    // An empty entry in the list still takes up its place, so the entries after it keep matching
    // their kind numbers.
    EXPECT_EQ(conditions[0], 0);
    EXPECT_EQ(conditions[2], BitOf(TTriggerCondition::tcNone) | BitOf(TTriggerCondition::tcLongerThan));
    EXPECT_EQ(conditions[3], BitOf(TTriggerCondition::tcInside));
    // Entry 4 belongs to a kind the channel does not have.
    EXPECT_EQ(conditions[4], 0);
    EXPECT_EQ(d.FChannelLimits[0].nTriggerLevelModes, 3);
    // The channel's own kinds replace the default ones instead of being added to them. Names are
    // matched without regard to case.
    EXPECT_EQ(d.FChannelLimits[2].narTriggerKinds[BlockRow],
              KindBits({TTriggerKind::tkRisingEdge, TTriggerKind::tkInWindow}));
    // An empty value in the channel's own section falls back to the default section.
    EXPECT_EQ(d.FChannelLimits[2].nTriggerLevelModes, 3);
}

TEST(InstrumentDescriptionTest, ModelPrefixSelectsTemplateUnderTheText)
{
    // The rest of the first line after the model name is ignored. Keys in the text win over the
    // template, and keys the text leaves out come from the template.
    const TInstrumentDescription d =
        ParseInstrumentDescription(u"CS31 junk\n[Scope]\nChannelCount=4");
    EXPECT_EQ(d.FScopeType, TScopeType::stCS31);
    EXPECT_EQ(d.FNumChannels, 4);
    EXPECT_EQ(d.Name, u"Corvascope CS31");
    EXPECT_EQ(d.NameShort, u"CS31");
    // The merged INI data stays available after parsing and contains values that came from the
    // template.
    EXPECT_EQ(d.FInitINI.ReadString(u"Scope", u"NameShort", u""), u"CS31");
    EXPECT_EQ(d.FTriggerInputCount, 6);
    EXPECT_EQ(d.FTriggerOutputCount, 3);
    EXPECT_EQ(d.FLimits.nTriggerInputIndexExt1, 0);
    EXPECT_EQ(d.FLimits.nDataSizeMax[BlockRow], 32 * 1024 * 1024);
    EXPECT_EQ(d.FLimits.narTriggerDelaySampleCountMax[BlockRow], 4227858432);
    EXPECT_TRUE(d.FLimits.bHasConnectionTest);
    // One list per resolution. The first two allow dual rate on channel 1, and the last two have
    // no such channel.
    EXPECT_EQ(d.FLimits.byarDualRateChannels[BlockRow],
              (std::vector<std::vector<std::uint8_t>>{{0}, {0}, {}, {}}));
    EXPECT_EQ(d.FTriggerOutputLimits[2].dwID, 0x300300u);
    EXPECT_EQ(d.FTriggerOutputLimits[2].toeTriggerEvents,
              static_cast<std::uint32_t>(BitOf(TTriggerOutputEvent::toeOscilloscopeRunning)
                                         | BitOf(TTriggerOutputEvent::toeOscilloscopeTriggered)));
    EXPECT_EQ(d.FChannelLimits[3].nararTriggerConditions[BlockRow][8],
              BitOf(TTriggerCondition::tcShorterThan) | BitOf(TTriggerCondition::tcLongerThan));

    // The longer name must win, because CS21 is also a prefix of CS21D. Model names are case
    // sensitive, unlike the key values.
    EXPECT_EQ(ScopeTypeFromDescription(u"CS21D"), TScopeType::stCS21D);
    EXPECT_EQ(ScopeTypeFromDescription(u"CS21"), TScopeType::stCS21);
    EXPECT_EQ(ScopeTypeFromDescription(u"cs21"), TScopeType::stNone);
    // The caller's name wins over the model's.
    EXPECT_EQ(ParseInstrumentDescription(u"CS11[Scope]\nName=Mine").Name, u"Mine");
}

// Every built-in template parses.
TEST(InstrumentDescriptionTest, EveryModelParses)
{
    // Number 0 is skipped because it is no model. A model added below ScopeTypeCount is tested
    // without a change here.
    for (int i = 1; i < ScopeTypeCount; ++i) {
        const auto type = static_cast<TScopeType>(i);
        SCOPED_TRACE(i);
        // The short name alone is a complete description.
        const TInstrumentDescription d = ParseInstrumentDescription(ScopeTypeShortName(type));
        EXPECT_EQ(d.FScopeType, type);
        EXPECT_EQ(d.NameShort, ScopeTypeShortName(type));
    }
    const TInstrumentDescription f = ParseInstrumentDescription(u"Tarvex7");
    EXPECT_EQ(f.FNumChannels, 3);
    // 31 sets the five coupling bits: 3 for volts, 12 for amperes and 16 for ohms.
    EXPECT_EQ(f.FChannelLimits[2].dwCouplings, 31u);
    // Bits 0 to 2 are the three channels, and bit 62 is one further source beyond them.
    EXPECT_EQ(f.FLimits.narTriggerSources[BlockRow], static_cast<std::int64_t>(0x4000000000000007));
    const TInstrumentDescription l = ParseInstrumentDescription(u"AL300D");
    EXPECT_TRUE(l.FChannelLimits[0].bHasSafeGround);
    EXPECT_EQ(l.FChannelLimits[0].narAllRanges[2].size(), 9u);
    EXPECT_EQ(l.FChannelLimits[0].darBandwidths.size(), 4u);
}

// Input sections fall back to TriggerInputDefault key by key. Input 1 takes its ID from there,
// while input 3 has its own ID but inherits the kinds.
TEST(InstrumentDescriptionTest, TriggerInputsFindTheExternalInput)
{
    const TInstrumentDescription d = ParseInstrumentDescription(
        u"[Scope]\nTriggerInputCount=3\nMeasureModes=BLOCK\n[TriggerInputDefault]\nID=$200000\n"
        u"TriggerKindsBlock=RISING\n[TriggerInput2]\nID=$300100\nAvailableBlock=0\n[TriggerInput3]"
        u"\nID=$1300100");
    // The index counts from 0, so this is input 2. It is found by its ID even though it is not
    // available in block mode, and input 3 with $1300100 does not take its place.
    EXPECT_EQ(d.FLimits.nTriggerInputIndexExt1, 1);
    EXPECT_EQ(d.FTriggerInputLimits[0].dwID, 0x200000u);
    EXPECT_TRUE(d.FTriggerInputLimits[0].barAvailable[BlockRow]);
    // Stream mode is not offered, so the input is not available there.
    EXPECT_FALSE(d.FTriggerInputLimits[0].barAvailable[StreamRow]);
    EXPECT_FALSE(d.FTriggerInputLimits[1].barAvailable[BlockRow]);
    EXPECT_EQ(d.FTriggerInputLimits[2].narTriggerKinds[BlockRow], BitOf(TTriggerKind::tkRisingEdge));
}

// A descendant narrows the kinds after the base parse of each channel.
TEST(InstrumentDescriptionTest, HooksSeeTheIniAndNarrowEachPosition)
{
    struct TNarrowing : TDescriptionHooks
    {
        // Runs before the counts are read, so the channel count written here replaces the default
        // of 2 and decides how many positions follow.
        void ReceiveDescription(TMemIniFile &ini) override
        {
            ini.WriteString(u"Scope", u"ChannelCount", u"3");
        }
        // The override replaces the standard parse of a position, so it has to call
        // ParseDescriptionPosition itself. That call must come first, because it fills the limits
        // that are narrowed below.
        void ParseDescription(TInstrumentDescription &d, std::int32_t position) override
        {
            ParseDescriptionPosition(d, position);
            Positions.push_back(position);
            // Positions 1 up to the channel count are channels. The check keeps the instrument at
            // 0 and the trigger inputs after the channels from being used as a channel index.
            if (position >= 1 && position <= d.FNumChannels) {
                // Keeps bit 0, the rising edge, and clears the other kinds.
                d.FChannelLimits[static_cast<std::size_t>(position - 1)].narTriggerKinds[BlockRow] &=
                    1;
            }
        }
        std::vector<std::int32_t> Positions;
    } hooks;
    const TInstrumentDescription d =
        ParseInstrumentDescription(u"[Scope]\nTriggerInputCount=1", &hooks);
    // One instrument, three channels and one input make five positions, visited once and in rising
    // order.
    EXPECT_EQ(hooks.Positions, (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(d.FChannelLimits[2].narTriggerKinds[BlockRow], 1);
}

TEST(InstrumentDescriptionTest, TokenParsers)
{
    // The 40 channels are cut to the 32 bits that channels have in the mask.
    EXPECT_EQ(ParseTriggerSources(u"ALLCH", 40), 0xFFFFFFFF);
    // Spaces around a name are ignored, an unknown name is skipped, and CH3 is dropped because
    // just two channels exist. CH2 gives 2 and GENSTOP gives bit 58.
    EXPECT_EQ(ParseTriggerSources(u" CH2 ;GENSTOP;bogus;CH3", 2), (std::int64_t{1} << 58) | 2);
    // Without channels ALLCH sets no bit.
    EXPECT_EQ(ParseTriggerSources(u"ALLCH", 0), 0);
    // Conditions take their separator as an argument, because in a description commas part the
    // conditions of one kind and semicolons part the kinds.
    EXPECT_EQ(ParseTriggerConditions(u"none, Outside ,x", u','),
              BitOf(TTriggerCondition::tcNone) | BitOf(TTriggerCondition::tcOutside));
    EXPECT_EQ(ParseTriggerKinds(u"PERIODFALLING;edge").Bits(),
              static_cast<std::uint64_t>(
                  KindBits({TTriggerKind::tkPeriodFalling, TTriggerKind::tkAnyEdge})));
    EXPECT_EQ(ParseTriggerLevelModes(u"ABSOLUTE"), 2);
    EXPECT_EQ(ParseTriggerOutputEvents(u"GENERATOR_NEWPERIOD").Bits(), 4u);
}

} // namespace
} // namespace kelvara::test
