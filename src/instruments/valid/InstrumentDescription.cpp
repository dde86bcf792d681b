/*
 * Parses the INI text of an instrument into a description with limits for the instrument, its
 * channels, trigger inputs and trigger outputs. The text is loaded first, merged with a template
 * when its scope type is known, and offered to the hooks before the counts are read and the limit
 * lists sized. The positions are then parsed in order through the hooks, with the instrument
 * first: channels read the trigger sources it found and clear their own bit when they have no
 * trigger kinds. External input 1 and the outputs are handled after that. Impossible values throw
 * and end the parse.
 */
#include "instruments/valid/InstrumentDescription.h"

#include "common/IniRoutines.h"
#include "common/StringConversionRoutines.h"
#include "common/StringRoutines.h"
#include "instruments/settings/FixedPoint.h"
#include "instruments/valid/DescriptionReaders.h"
#include "platform/rtl/Exception.h"

#include <algorithm>
#include <array>

namespace kelvara {

namespace {

constexpr std::u16string_view Scope = u"Scope";

constexpr const char *ErrNoMode =
    "ValidHW: INI is incorrect. Scope must support at least one MeasuringMode.";
constexpr const char *ErrEnhanced =
    "ValidHW: INIResolutions and INIEnhancedResolutions must have equal size.";
constexpr const char *ErrSampleFrequencies = "ValidHW: INI List of samplefrequencies is incorrect.";
constexpr const char *ErrShifts =
    "ValidHW: sINISampleFrequencyScalerShifts must contain ResolutionCount integers.";
constexpr const char *ErrMainClock = "ValidHW: nMainSampleClockFrequency should be positive.";
constexpr const char *ErrDividers = "ValidHW: SampleClockDividerMin/Max values are invalid.";
constexpr const char *ErrRecordLengths = "ValidHW: INI List of record lengths is incorrect.";
constexpr const char *ErrDualRate =
    "ValidHW: INI sINIDualRate and sINIResolutions lengths do not correspond.";
constexpr const char *ErrSampleFrequencyCount =
    "ValidHW: INI sINISampleFrequencyMax and sINIResolutions lengths do not correspond.";
constexpr const char *ErrDataSizeCount =
    "ValidHW: INI sINIDataSizeMax and sINIResolutions lengths do not correspond.";
// Counts that the part numbers of the settings (bits 16 to 23 of the option word) and the
// 64-bit channel masks cannot address.
constexpr const char *ErrCounts =
    "ValidHW: INI ChannelCount, TriggerInputCount or TriggerOutputCount is out of range.";

constexpr std::int32_t ChannelCountMax = 64;
// Part numbers 1..255 address the channels and trigger inputs.
constexpr std::int32_t PartCountMax = 254;
// Larger resolutions are lowered to this value, not refused.
constexpr std::int32_t ResolutionMax = 40;
// 100 GHz in Hz x 2^24.
constexpr std::int64_t SampleFrequencyLimit = std::int64_t{100000000000} << FixedFrequencyBits;

// Each word maps to the bit numbered by its enum value, so a parsed list can be used directly as a
// mask of allowed choices.
constexpr std::array<TDescriptionToken, 2> ModeTokens{{
    {u"STREAM", 1u << static_cast<unsigned>(TMeasuringMode::mmStream)},
    {u"BLOCK", 1u << static_cast<unsigned>(TMeasuringMode::mmBlock)},
}};
constexpr std::array<TDescriptionToken, 3> ResolutionModeTokens{{
    {u"FIXED", 1u << static_cast<unsigned>(TResolutionMode::rmFixed)},
    {u"AUTONATIVE", 1u << static_cast<unsigned>(TResolutionMode::rmAutoNative)},
    {u"AUTOALL", 1u << static_cast<unsigned>(TResolutionMode::rmAutoAll)},
}};
// The order counts as well: ParseClockList takes the entry at index i for bit i, so an entry must
// stand at the index equal to its enum value. The same goes for the clock outputs.
constexpr std::array<TDescriptionToken, 3> ClockSourceTokens{{
    {u"EXTERNAL", 1u << static_cast<unsigned>(TClockSource::csExternal)},
    {u"INTERNAL", 1u << static_cast<unsigned>(TClockSource::csInternal)},
    {u"EXTERNAL_DIFFERENTIAL", 1u << static_cast<unsigned>(TClockSource::csExternalDifferential)},
}};
constexpr std::array<TDescriptionToken, 3> ClockOutputTokens{{
    {u"DISABLED", 1u << static_cast<unsigned>(TClockOutput::coDisabled)},
    {u"SAMPLE", 1u << static_cast<unsigned>(TClockOutput::coSample)},
    {u"FIXED", 1u << static_cast<unsigned>(TClockOutput::coFixed)},
}};
constexpr std::array<TDescriptionToken, 5> CouplingTokens{{
    {u"DCV", 1u << static_cast<unsigned>(TCoupling::clDCV)},
    {u"ACV", 1u << static_cast<unsigned>(TCoupling::clACV)},
    {u"DCA", 1u << static_cast<unsigned>(TCoupling::clDCA)},
    {u"ACA", 1u << static_cast<unsigned>(TCoupling::clACA)},
    {u"OHM", 1u << static_cast<unsigned>(TCoupling::clOhm)},
}};

// Indexed by ModeIndex, so the order must follow the mode values.
constexpr std::array<std::u16string_view, 2> ModeSuffix{u"Stream", u"Block"};
constexpr std::array<TMeasuringMode, 2> BothModes{TMeasuringMode::mmStream,
                                                  TMeasuringMode::mmBlock};

// The description being filled is a local of ParseInstrumentDescription, so after a failure the
// caller never receives a half-filled one.
[[noreturn]] void Fail(const char *message)
{
    throw Exception(std::string_view(message));
}

// Per-mode keys are the plain name plus the mode: "DataSizeMax" in block mode is read as
// "DataSizeMaxBlock".
WideString Key(std::u16string_view name, TMeasuringMode mode)
{
    return WideString(name) + WideString(ModeSuffix[ModeIndex(mode)]);
}

WideString ReadScope(const TMemIniFile &ini, std::u16string_view key, std::u16string_view def)
{
    return ini.ReadString(Scope, key, def);
}

// The default is text and goes through the same conversion as a value from the INI, which is why a
// default can be written as 1024*1024*1024.
std::int64_t
ReadScopeInt64(const TMemIniFile &ini, std::u16string_view key, std::u16string_view def)
{
    return StrToInt64Ex(ReadScope(ini, key, def));
}

// A value that does not fit becomes 0. For the sample frequencies and the main clock this ends in
// an error, because the callers require at least 1.
std::int64_t ToFixed(double value, int bits)
{
    return FixedFromDouble(value, bits).value_or(0);
}

// Converts without checking ranges. Each caller applies its own limits.
std::vector<std::int64_t> ReadInt64List(std::u16string_view text)
{
    std::vector<std::int64_t> values;
    for (const WideString &field : SplitString(text, u';')) {
        values.push_back(StrToInt64Ex(field));
    }
    return values;
}

// Lists of 1-based channel numbers, ";" between lists and "," inside one, stored 0-based;
// numbers outside 1..channelCount are ignored.
std::vector<std::vector<std::uint8_t>> ReadChannelLists(std::u16string_view text,
                                                        std::int32_t channelCount)
{
    std::vector<std::vector<std::uint8_t>> lists;
    for (const WideString &entry : SplitString(text, u';')) {
        // An entry adds a list even when none of its numbers is valid, so the place of a list
        // still matches the resolution it belongs to. With 4 channels, "1,2;3,9" gives {0, 1} and
        // {2}.
        std::vector<std::uint8_t> &list = lists.emplace_back();
        for (const WideString &field : SplitString(entry, u',')) {
            const std::int64_t number = StrToInt64Ex(field);
            if (number >= 1 && number <= channelCount) {
                // Fits a byte, since the channel count was limited to 64 before any list is read.
                list.push_back(static_cast<std::uint8_t>(number - 1));
            }
        }
    }
    return lists;
}

// A list holds one value for all resolutions or one for each. With 4 resolutions, 1 or 4 entries
// pass and 2 do not. An empty list fails.
bool OneOrPerResolution(std::size_t count, std::size_t resolutions)
{
    return count == 1 || count == resolutions;
}

// The largest multiple of the leading power of ten of `length` strictly below it; for a
// power of ten itself (where that multiple is 0) the step below (10000 gives 9000). Never
// below 1.
std::int64_t SpecialDataSizeFor(std::int64_t length)
{
    std::int64_t step = 1;
    // Finds the largest power of ten not above `length`. Comparing with length / 10 instead of
    // multiplying first keeps `step` from overflowing near the top of the range.
    while (step <= length / 10) {
        step *= 10;
    }
    // Subtracting 1 makes the result strictly smaller: 131072 gives 100000, 25000 gives 20000 and
    // 20000 gives 10000.
    const std::int64_t below = (length - 1) / step * step;
    if (below > 0) {
        return below;
    }
    // Reached when `length` is itself a power of ten. A length of 1 would give 0 here, hence the
    // lower bound.
    return std::max<std::int64_t>(1, step / 10 * 9);
}

// Runs before the other parts of the instrument, because they ask Supports which modes to read.
void ParseModes(TInstrumentDescription &d, const TMemIniFile &ini)
{
    TScopeLimits &l = d.FLimits;
    // Means that there is no external input 1. The real index can be set only after the trigger
    // inputs are parsed.
    l.nTriggerInputIndexExt1 = -1;
    l.MeasuringModes = TMeasuringModes::FromBits(
        ParseTokens(ReadScope(ini, u"MeasureModes", u"BLOCK;STREAM"), u';', ModeTokens));
    if (l.MeasuringModes.Empty()) {
        Fail(ErrNoMode);
    }
    // The mode is changed only when block is not available. Otherwise the description keeps the
    // mode it was created with.
    if (!d.Supports(TMeasuringMode::mmBlock)) {
        d.FMode = TMeasuringMode::mmStream;
    }
}

void ParseResolutions(TScopeLimits &l, const TMemIniFile &ini)
{
    l.byarResolutions.clear();
    // Clamped before the cast to a byte, so an oversized or negative number cannot wrap around to
    // a plausible resolution.
    for (const std::int64_t bits : ReadInt64List(ReadScope(ini, u"Resolutions", u"8;12;14;16"))) {
        l.byarResolutions.push_back(
            static_cast<std::uint8_t>(std::clamp<std::int64_t>(bits, 0, ResolutionMax)));
    }
    // At least one resolution must exist, since the default index is used without a further check.
    if (l.byarResolutions.empty()) {
        l.byarResolutions.push_back(12);
    }
    constexpr std::int64_t fixedBit = 1 << static_cast<int>(TResolutionMode::rmFixed);
    // With one resolution there is nothing to switch between, so only the fixed mode is allowed
    // and the keys for enhanced resolutions and modes are not read.
    if (l.byarResolutions.size() < 2) {
        l.nResolutionModes = fixedBit;
    } else {
        l.barResolutionIsEnhanced =
            StrToBoolArray(ReadScope(ini, u"EnhancedResolutions", u"0;0;1;1"), u';');
        l.nResolutionModes = static_cast<std::int64_t>(
            ParseTokens(ReadScope(ini, u"ResolutionModes", u"FIXED"), u';', ResolutionModeTokens));
        // An automatic mode needs to know for each resolution whether it is enhanced. With the
        // fixed mode alone the number of flags does not matter.
        if ((l.nResolutionModes & ~fixedBit) != 0
            && l.barResolutionIsEnhanced.size() != l.byarResolutions.size()) {
            Fail(ErrEnhanced);
        }
    }
    // The default is kept as an index, not as a number of bits. For 8;12;14;16 and a wanted 12 it
    // is 1. A wanted resolution that is not listed selects the first.
    const std::int64_t wanted = ReadScopeInt64(ini, u"Resolution", u"12");
    const auto found = std::find(l.byarResolutions.begin(), l.byarResolutions.end(), wanted);
    l.byResolutionIndexDefault = found == l.byarResolutions.end()
                                     ? 0
                                     : static_cast<std::uint8_t>(found - l.byarResolutions.begin());
}

// The frequency array has three slots, so N may be at most 3.
template <std::size_t N>
void ParseClockList(const TMemIniFile &ini,
                    std::u16string_view key,
                    std::u16string_view frequencyKey,
                    std::u16string_view defaultValue,
                    const std::array<TDescriptionToken, N> &tokens,
                    std::int64_t &bits,
                    std::array<std::vector<double>, 3> &frequencies)
{
    bits = static_cast<std::int64_t>(ParseTokens(ReadScope(ini, key, defaultValue), u';', tokens));
    for (std::size_t i = 0; i < N; ++i) {
        // Frequencies are read for allowed choices only. The key is the frequency key followed by
        // the word of the choice, such as "ClockSourceFrequenciesEXTERNAL", and without that key
        // the text is empty.
        if ((bits & (std::int64_t{1} << i)) != 0) {
            frequencies[i] = StrToDoubleArray(
                ReadScope(ini, WideString(frequencyKey) + WideString(tokens[i].Text), u""), u';');
        }
    }
}

// Needs the resolutions to be parsed, because the shifts are stored one per resolution.
void ParseSampleClock(TInstrumentDescription &d, const TMemIniFile &ini)
{
    TScopeLimits &l = d.FLimits;
    // The list of an unsupported mode is not touched, so later code must ask Supports before
    // relying on it.
    for (const TMeasuringMode mode : BothModes) {
        if (!d.Supports(mode)) {
            continue;
        }
        const bool block = mode == TMeasuringMode::mmBlock;
        std::vector<std::int64_t> &maxima = l.narSampleFrequencyMax[ModeIndex(mode)];
        maxima.clear();
        for (const double hz : StrToDoubleArray(
                 ReadScope(ini, Key(u"SampleFrequencyMax", mode), block ? u"100M" : u"10k"),
                 u';')) {
            // A maximum below the smallest stored frequency leaves nothing to choose from.
            const std::int64_t value = ToFixed(std::min(hz, 1e11), FixedFrequencyBits);
            if (value < 1) {
                Fail(ErrSampleFrequencies);
            }
            // The limit is applied in Hz before the conversion and once more on the result. The
            // limit itself is about 1.68e18 as a fixed-point number and fits in 64 bits.
            maxima.push_back(std::min(value, SampleFrequencyLimit));
        }
        if (maxima.empty()) {
            Fail(ErrSampleFrequencies);
        }
    }

    l.nMainSampleClockFrequency = ToFixed(
        StrToFloatEx(ReadScope(ini, u"MainSampleClockFrequency", u"100M")), FixedFrequencyBits);
    l.nSampleClockDividerMin = ReadScopeInt64(ini, u"SampleClockDividerMin", u"1");
    l.nSampleClockDividerMax = ReadScopeInt64(ini, u"SampleClockDividerMax", u"1024*1024*1024");
    l.narSampleFrequencyExceptions = StrToFixedPointArray2D(
        ReadScope(ini, u"SampleFrequencyExceptions", u""), u';', FixedFrequencyBits);
    const std::vector<std::int64_t> shifts =
        ReadInt64List(ReadScope(ini, u"SampleFrequencyScalerShifts", u""));
    // Shifts may be left out altogether, but a partial list is refused.
    if (!shifts.empty() && shifts.size() != l.byarResolutions.size()) {
        Fail(ErrShifts);
    }
    // Must come before the shifts are tested, since each of them is checked against this clock.
    if (l.nMainSampleClockFrequency < 1) {
        Fail(ErrMainClock);
    }
    // Filled with zeros first, so that leaving out the shifts means an unscaled clock for each
    // resolution.
    l.byarSampleFrequencyScalerShifts.assign(l.byarResolutions.size(), 0);
    for (std::size_t i = 0; i < shifts.size(); ++i) {
        // A shift must leave a main clock of at least 1.
        if (shifts[i] < 0 || shifts[i] > 62 || (l.nMainSampleClockFrequency >> shifts[i]) < 1) {
            Fail(ErrMainClock);
        }
        l.byarSampleFrequencyScalerShifts[i] = static_cast<std::uint8_t>(shifts[i]);
    }
    // Afterwards 1 <= minimum <= maximum holds, so dividing by a divider in this range is never a
    // division by zero.
    if (l.nSampleClockDividerMin < 1 || l.nSampleClockDividerMax < 1
        || l.nSampleClockDividerMax < l.nSampleClockDividerMin) {
        Fail(ErrDividers);
    }
}

// Uses the default resolution index, so the resolutions must have been parsed.
void ParseRecordLengths(TInstrumentDescription &d, const TMemIniFile &ini)
{
    TScopeLimits &l = d.FLimits;
    for (const TMeasuringMode mode : {TMeasuringMode::mmBlock, TMeasuringMode::mmStream}) {
        if (!d.Supports(mode)) {
            continue;
        }
        std::vector<std::int64_t> &lengths = l.narDataSizeMax[ModeIndex(mode)];
        lengths = ReadInt64List(ReadScope(ini, Key(u"DataSizeMax", mode), u"131072"));
        for (const std::int64_t length : lengths) {
            if (length < 1) {
                Fail(ErrRecordLengths);
            }
            // Only block lengths below the present limit lower it. With a limit of 20000, a length
            // of 10000 sets it to 9000, and the following lengths are compared with 9000.
            if (mode == TMeasuringMode::mmBlock && length < d.FSpecialTimeBaseDataSizeMax) {
                d.FSpecialTimeBaseDataSizeMax = SpecialDataSizeFor(length);
            }
        }
    }
    for (const TMeasuringMode mode : BothModes) {
        if (!d.Supports(mode)) {
            continue;
        }
        const std::vector<std::int64_t> &lengths = l.narDataSizeMax[ModeIndex(mode)];
        if (lengths.empty()) {
            Fail(ErrRecordLengths);
        }
        // Takes the length for the default resolution. A single length serves all resolutions, so
        // a list too short for the index falls back to its first entry. Lists of a wrong size are
        // refused later in ParseTriggerLimits.
        const std::size_t i = l.byResolutionIndexDefault;
        l.nDataSizeMax[ModeIndex(mode)] = lengths.size() > i ? lengths[i] : lengths[0];
    }
}

void ParseDualRate(TInstrumentDescription &d, const TMemIniFile &ini)
{
    TScopeLimits &l = d.FLimits;
    // The keys without a mode serve as defaults for those with one, so a description can give one
    // list for both modes or override it for a single mode.
    const WideString dualRate = ReadScope(ini, u"DualRate", u"");
    const WideString dualAny = ReadScope(ini, u"DualRateAnyChannel", u"");
    const WideString quadAny = ReadScope(ini, u"QuadRateAnyChannel", u"");
    for (const TMeasuringMode mode : {TMeasuringMode::mmBlock, TMeasuringMode::mmStream}) {
        if (!d.Supports(mode)) {
            continue;
        }
        auto &channels = l.byarDualRateChannels[ModeIndex(mode)];
        channels =
            ReadChannelLists(ReadScope(ini, Key(u"DualRate", mode), dualRate), d.FNumChannels);
        // No list at all is turned into one empty list, meaning no dual rate channels for any
        // resolution. Without it the count would be 0 and the check below would fail.
        if (channels.empty()) {
            channels.emplace_back();
        }
        l.barDualRateAnyChannel[ModeIndex(mode)] =
            StrToBoolArray(ReadScope(ini, Key(u"DualRateAnyChannel", mode), dualAny), u';');
        l.barQuadRateAnyChannel[ModeIndex(mode)] =
            StrToBoolArray(ReadScope(ini, Key(u"QuadRateAnyChannel", mode), quadAny), u';');
        if (!OneOrPerResolution(channels.size(), l.byarResolutions.size())) {
            Fail(ErrDualRate);
        }
    }
    l.byarSharedHardware = ReadChannelLists(ReadScope(ini, u"SharedHW", u""), d.FNumChannels);
}

// Also checks the sizes of the sample frequency and data size lists, so it has to run after the
// functions that read them.
void ParseTriggerLimits(TInstrumentDescription &d, const TMemIniFile &ini)
{
    TScopeLimits &l = d.FLimits;
    for (const TMeasuringMode mode : {TMeasuringMode::mmBlock, TMeasuringMode::mmStream}) {
        if (!d.Supports(mode)) {
            continue;
        }
        const std::size_t m = ModeIndex(mode);
        // In block mode all channels are sources by default, in streaming none. A channel without
        // trigger kinds takes its bit out again when it is parsed.
        l.narTriggerSources[m] =
            ParseTriggerSources(ReadScope(ini,
                                          Key(u"TriggerSources", mode),
                                          mode == TMeasuringMode::mmBlock ? u"ALLCH" : u""),
                                d.FNumChannels);
        l.narTriggerHoldOffMax[m] = ReadScopeInt64(ini, Key(u"TriggerHoldOffCountMax", mode), u"0");
        l.narTriggerDelaySampleCountMax[m] =
            ReadScopeInt64(ini, Key(u"TriggerDelaySampleCountMax", mode), u"0");
    }
    l.bAndTriggeringPossible = ini.ReadBool(Scope, u"TriggerANDPossible", true);
    for (const TMeasuringMode mode : BothModes) {
        if (!d.Supports(mode)) {
            continue;
        }
        // Each maximum is looked up by resolution, so its list must have one entry or exactly one
        // per resolution.
        const std::size_t resolutions = l.byarResolutions.size();
        if (!OneOrPerResolution(l.narSampleFrequencyMax[ModeIndex(mode)].size(), resolutions)) {
            Fail(ErrSampleFrequencyCount);
        }
        if (!OneOrPerResolution(l.narDataSizeMax[ModeIndex(mode)].size(), resolutions)) {
            Fail(ErrDataSizeCount);
        }
    }
}

// The order matters: modes come first since most parts depend on them, and resolutions come before
// the clock, record lengths and dual rate, which check their lists against the number of
// resolutions.
void ParseInstrument(TInstrumentDescription &d)
{
    const TMemIniFile &ini = d.FInitINI;
    TScopeLimits &l = d.FLimits;
    ParseModes(d, ini);
    ParseResolutions(l, ini);
    ParseClockList(ini,
                   u"ClockSources",
                   u"ClockSourceFrequencies",
                   u"INTERNAL",
                   ClockSourceTokens,
                   l.nClockSources,
                   l.darClockSourceFrequencies);
    ParseClockList(ini,
                   u"ClockOutputs",
                   u"ClockOutputFrequencies",
                   u"DISABLED",
                   ClockOutputTokens,
                   l.nClockOutputs,
                   l.darClockOutputFrequencies);
    l.bHasConnectionTest = ini.ReadBool(Scope, u"HasConnectionTest", false);
    ParseSampleClock(d, ini);
    ParseRecordLengths(d, ini);
    ParseDualRate(d, ini);
    ParseTriggerLimits(d, ini);
}

// Changes the instrument's source mask as well as the channel's own limits, so position 0 must
// have been parsed before.
void ParseChannel(TInstrumentDescription &d, std::int32_t channel)
{
    const TMemIniFile &ini = d.FInitINI;
    TChannelLimits &c = d.FChannelLimits[static_cast<std::size_t>(channel)];
    const TDescriptionSections sections = DescriptionSections(ChannelSectionPrefix, channel);
    const auto text = [&](std::u16string_view key, std::u16string_view def) {
        return ReadDescriptionString(ini, sections, key, def);
    };
    c.darBandwidths = StrToDoubleArray(text(u"Bandwidths", u""), u';');
    c.dwCouplings = static_cast<std::uint32_t>(
        ParseTokens(text(u"Couplings", u"DCV;ACV"), u';', CouplingTokens));
    // All three units get their ranges whatever the couplings are. The list that applies is chosen
    // later by the coupling in use.
    c.narAllRanges[static_cast<std::size_t>(TCouplingUnit::cuV)] = StrToFixedPointArray(
        text(u"RangesV", u"200m;400m;800m;2;4;8;20;40;80"), u';', FixedRangeBits);
    c.narAllRanges[static_cast<std::size_t>(TCouplingUnit::cuA)] =
        StrToFixedPointArray(text(u"RangesA", u"20m;40m;80m;200m;400m"), u';', FixedRangeBits);
    c.narAllRanges[static_cast<std::size_t>(TCouplingUnit::cuOhm)] = StrToFixedPointArray(
        text(u"RangesOhm", u"100;200;1k;2k;10k;20k;100k;200k;1M;2M"), u';', FixedRangeBits);
    c.bIsRangeMaxReachable = ReadDescriptionBool(ini, sections, u"IsRangeMaxReachable", false);
    c.bHasConnectionTest = ReadDescriptionBool(ini, sections, u"HasConnectionTest", false);
    c.bHasSafeGround = ReadDescriptionBool(ini, sections, u"HasSafeGround", false);
    c.nSafeGroundThresholdMin =
        ToFixed(StrToFloatEx(text(u"SafeGroundThresholdMin", u"10m")), FixedFineBits);
    c.nSafeGroundThresholdMax =
        ToFixed(StrToFloatEx(text(u"SafeGroundThresholdMax", u"200m")), FixedFineBits);

    // Channels beyond the 32 source bits are never trigger sources.
    const std::uint64_t bit = channel < static_cast<std::int32_t>(trigger_source::ChannelBitCount)
                                  ? std::uint64_t{1} << channel
                                  : 0;
    TScopeLimits &l = d.FLimits;
    // Reads the mask anew at each call, so after the bits are cleared below it gives the updated
    // answer.
    const auto isSource = [&](TMeasuringMode mode) {
        return d.Supports(mode)
               && (static_cast<std::uint64_t>(l.narTriggerSources[ModeIndex(mode)]) & bit) != 0;
    };
    // Kinds are read only where the channel is a source. Elsewhere they are left as they were, 0
    // in a newly parsed description.
    for (const TMeasuringMode mode : {TMeasuringMode::mmBlock, TMeasuringMode::mmStream}) {
        if (isSource(mode)) {
            c.narTriggerKinds[ModeIndex(mode)] = static_cast<std::int64_t>(
                ParseTriggerKinds(
                    text(Key(u"TriggerKinds", mode), u"RISING;FALLING;INWINDOW;OUTWINDOW"))
                    .Bits());
        }
    }
    for (const TMeasuringMode mode : BothModes) {
        // A source without kinds could never trigger, so its bit is removed for that mode. For a
        // channel beyond the source bits, `bit` is 0 and the mask stays unchanged.
        if (c.narTriggerKinds[ModeIndex(mode)] == 0) {
            l.narTriggerSources[ModeIndex(mode)] &= ~static_cast<std::int64_t>(bit);
        }
    }
    c.nTriggerLevelModes = ParseTriggerLevelModes(text(u"TriggerLevelModes", u"RELATIVE"));
    for (const TMeasuringMode mode : {TMeasuringMode::mmBlock, TMeasuringMode::mmStream}) {
        if (!isSource(mode)) {
            continue;
        }
        const std::size_t m = ModeIndex(mode);
        // The entries go by position: entry k holds the conditions of the kind with bit number k,
        // separated by commas. Kinds before it need an entry too, if only an empty one.
        const std::vector<WideString> entries =
            SplitString(text(Key(u"TriggerConditions", mode), u""), u';');
        // Surplus entries are ignored, and kinds without an entry get no conditions.
        const std::size_t count = std::min(entries.size(), c.nararTriggerConditions[m].size());
        for (std::size_t k = 0; k < count; ++k) {
            // An entry for a kind that the channel lacks is skipped, so a condition is never
            // stored without its kind.
            if ((c.narTriggerKinds[m] & (std::int64_t{1} << k)) != 0) {
                c.nararTriggerConditions[m][k] = ParseTriggerConditions(entries[k], u',');
            }
        }
    }
}

void ParseTriggerInput(TInstrumentDescription &d, std::int32_t input)
{
    const TMemIniFile &ini = d.FInitINI;
    TTriggerInputLimits &t = d.FTriggerInputLimits[static_cast<std::size_t>(input)];
    const TDescriptionSections sections = DescriptionSections(TriggerInputSectionPrefix, input);
    t.dwID = static_cast<std::uint32_t>(ReadDescriptionInteger(ini, sections, u"ID", 0));
    for (const TMeasuringMode mode : BothModes) {
        const std::size_t m = ModeIndex(mode);
        // Without a key an input is available in block mode, if the instrument has it, and not in
        // streaming.
        const bool availableByDefault = mode == TMeasuringMode::mmBlock && d.Supports(mode);
        t.barAvailable[m] =
            ReadDescriptionBool(ini, sections, Key(u"Available", mode), availableByDefault);
        // Kinds are read for supported modes only, and the default is none. An input can therefore
        // be available and still have no kinds.
        if (d.Supports(mode)) {
            t.narTriggerKinds[m] = static_cast<std::int64_t>(
                ParseTriggerKinds(
                    ReadDescriptionString(ini, sections, Key(u"TriggerKinds", mode), u""))
                    .Bits());
        }
    }
}

// Two IDs stand for the same input. ParseInstrumentDescription takes the first input that has
// either of them.
bool IsExternalInput1(std::uint32_t id)
{
    return id == 0x300100 || id == 0x1300100;
}

std::int32_t ReadCount(const TMemIniFile &ini, std::u16string_view key, std::int64_t defaultValue)
{
    const std::int64_t count = ReadIniInt64(ini, Scope, key, defaultValue);
    // Checked while still 64 bits wide. After the cast a very large count could look valid.
    if (count < 0 || count > PartCountMax) {
        Fail(ErrCounts);
    }
    return static_cast<std::int32_t>(count);
}

} // namespace

// Does nothing by default. An override receives the INI after loading and before anything is read
// from it, so its changes affect the counts as well.
void TDescriptionHooks::ReceiveDescription(TMemIniFile &) {}

// An override sees each position and can adjust the limits around a call to
// ParseDescriptionPosition. If it does not make that call, the position keeps its default limits.
void TDescriptionHooks::ParseDescription(TInstrumentDescription &description, std::int32_t position)
{
    ParseDescriptionPosition(description, position);
}

// With 2 channels, position 0 is the instrument, 1 and 2 are the channels and 3 is the first
// trigger input. The limit lists must already have their sizes.
void ParseDescriptionPosition(TInstrumentDescription &description, std::int32_t position)
{
    if (position == 0) {
        ParseInstrument(description);
    } else if (position <= description.FNumChannels) {
        ParseChannel(description, position - 1);
    } else {
        ParseTriggerInput(description, position - 1 - description.FNumChannels);
    }
}

TInstrumentDescription ParseInstrumentDescription(std::u16string_view text,
                                                  TDescriptionHooks *hooks)
{
    // Stands in when no hooks are given. It is declared before the reference so that it lives as
    // long as the parse.
    TDescriptionHooks plain;
    TDescriptionHooks &h = hooks != nullptr ? *hooks : plain;
    TInstrumentDescription d;
    // Taken from the whole text, before the part in front of the first section is cut off below.
    d.FScopeType = ScopeTypeFromDescription(text);
    const std::size_t bracket = text.find(u'[');
    if (bracket != std::u16string_view::npos && bracket > 0) {
        text.remove_prefix(bracket);
    }
    TMemIniFile &ini = d.FInitINI;
    if (d.FScopeType != TScopeType::stNone) {
        MemIniFileSetText(ini, MergeIniTexts(ScopeTypeTemplate(d.FScopeType), text));
        for (const auto &[key, value] :
             {std::pair{u"Name", ScopeTypeDisplayName(d.FScopeType)},
              std::pair{u"NameShort", ScopeTypeShortName(d.FScopeType)}}) {
            // The names of the scope type are filled in only where the merged text has none, so a
            // name in the description wins.
            if (!ini.ValueExists(Scope, key)) {
                ini.WriteString(Scope, key, value);
            }
        }
    } else {
        MemIniFileSetText(ini, text);
    }
    h.ReceiveDescription(ini);

    d.FNumChannels = ReadCount(ini, u"ChannelCount", 2);
    d.FTriggerInputCount = ReadCount(ini, u"TriggerInputCount", 0);
    d.FTriggerOutputCount = ReadCount(ini, u"TriggerOutputCount", 0);
    // Channels and inputs share the part numbers, so their sum is limited too: 64 channels leave
    // room for 190 inputs. Outputs are not positions and do not count here.
    if (d.FNumChannels > ChannelCountMax || d.FNumChannels + d.FTriggerInputCount > PartCountMax) {
        Fail(ErrCounts);
    }
    d.Name = ini.ReadString(Scope, u"Name", u"Custom");
    d.NameShort = ini.ReadString(Scope, u"NameShort", u"CSTM");
    // The lists get their final size here, because the parse functions index into them without
    // adding entries.
    d.FChannelLimits.assign(static_cast<std::size_t>(d.FNumChannels), {});
    d.FTriggerInputLimits.assign(static_cast<std::size_t>(d.FTriggerInputCount), {});
    d.FTriggerOutputLimits.assign(static_cast<std::size_t>(d.FTriggerOutputCount), {});

    const std::int32_t positions = 1 + d.FNumChannels + d.FTriggerInputCount;
    // Counting upwards makes the instrument come first, then the channels, which need its modes
    // and trigger sources.
    for (std::int32_t position = 0; position < positions; ++position) {
        h.ParseDescription(d, position);
    }
    // Has to follow the loop above: the IDs are known only then, and parsing position 0 resets the
    // index to -1. The first match wins, and without one the index stays -1.
    for (std::int32_t i = 0; i < d.FTriggerInputCount; ++i) {
        if (IsExternalInput1(d.FTriggerInputLimits[static_cast<std::size_t>(i)].dwID)) {
            d.FLimits.nTriggerInputIndexExt1 = i;
            break;
        }
    }
    // Outputs are not positions, so they are read here directly and the hooks are not called for
    // them.
    for (std::int32_t i = 0; i < d.FTriggerOutputCount; ++i) {
        TTriggerOutputLimits &o = d.FTriggerOutputLimits[static_cast<std::size_t>(i)];
        const TDescriptionSections sections = DescriptionSections(TriggerOutputSectionPrefix, i);
        o.dwID = static_cast<std::uint32_t>(ReadDescriptionInteger(ini, sections, u"ID", 0));
        o.toeTriggerEvents = static_cast<std::uint32_t>(
            ParseTriggerOutputEvents(ReadDescriptionString(ini, sections, u"TriggerEvents", u""))
                .Bits());
    }
    return d;
}

} // namespace kelvara
