/*
 * Turns a description text into a TGeneratorDescription. SelectGeneratorDescription decides
 * whether the text names a known model, whose built-in INI template then replaces it, or is itself
 * the INI text, and loads the result into the memory INI file. ReadGeneratorDescriptionIni reads
 * names, limits and trigger sections from that file, so it has to run second; names set by the
 * first step serve as its defaults. Keys a text leaves out take the defaults written at the read
 * calls.
 */
#include "generator/model/GeneratorDescription.h"

#include "common/IniRoutines.h"
#include "common/StringConversionRoutines.h"
#include "instruments/settings/FixedPoint.h"
#include "instruments/valid/DescriptionReaders.h"
#include "instruments/valid/InstrumentDescription.h"
#include "platform/rtl/Exception.h"

#include <algorithm>
#include <bit>

namespace kelvara {

namespace {

constexpr std::u16string_view Section = u"Generator";
constexpr const char *ErrCounts =
    "FGValid: INI TriggerInputCount or TriggerOutputCount is out of range.";
// Part numbers 1..255 address the generator's channels and trigger inputs.
constexpr std::int32_t PartCountMax = 254;

// SIG and SAM index the per-mode limit arrays. The bits in ModeTokens have to agree with these
// ordinals, because the sets built from them are queried with Contains.
constexpr std::size_t SIG = static_cast<std::size_t>(TGeneratorMode::gmSignalFrequency);
constexpr std::size_t SAM = static_cast<std::size_t>(TGeneratorMode::gmSampleFrequency);

constexpr std::uint64_t Bit(unsigned n) noexcept
{
    // Shifting a 64-bit one keeps the result defined for every n below 64.
    return std::uint64_t{1} << n;
}

constexpr std::array<TDescriptionToken, 2> ModeTokens{{{u"SIG", Bit(0)}, {u"SAM", Bit(1)}}};
// A type's bit number is also its position in ModeKeys: ReadLimits tests Bit(t) and then reads
// ModeKeys[t]. Pulse is bit 6 here and entry 6 there, so both tables have to change together.
constexpr std::array<TDescriptionToken, 7> SignalTypeTokens{{
    {u"Sine", Bit(0)},
    {u"Triangle", Bit(1)},
    {u"Square", Bit(2)},
    {u"DC", Bit(3)},
    {u"Noise", Bit(4)},
    {u"Arbitrary", Bit(5)},
    {u"Pulse", Bit(6)},
}};
// ReadLimits clears bits 1, 8 and 9 by number, so a renumbering here has to be carried over there.
constexpr std::array<TDescriptionToken, 10> BurstModeTokens{{
    {u"Disabled", Bit(0)},
    {u"Count", Bit(1)},
    {u"GatedPeriods", Bit(2)},
    {u"Gated", Bit(3)},
    {u"GatedPeriodStart", Bit(4)},
    {u"GatedPeriodFinish", Bit(5)},
    {u"GatedRun", Bit(6)},
    {u"GatedRunOutput", Bit(7)},
    {u"SampleCount", Bit(8)},
    {u"SampleCountOutput", Bit(9)},
}};
constexpr std::array<std::u16string_view, GeneratorSignalTypeCount> ModeKeys{
    u"ModesSine",
    u"ModesTriangle",
    u"ModesSquare",
    u"ModesDC",
    u"ModesNoise",
    u"ModesArbitrary",
    u"ModesPulse"};

// Leaves nearly everything to the defaults in ReadLimits, such as a resolution of 14 and a signal
// frequency of at most 2M. Changing a default there changes the models with this template too.
constexpr std::u16string_view SimpleTemplate = u"[Generator]\r\n"
                                               u"ModesDC=\r\n"
                                               u"ModesNoise=\r\n"
                                               u"IndependentAmplitudeAndOffset=1\r\n";
// Signal-frequency mode has a fixed data size, minimum and maximum both being 1024, while
// sample-frequency mode keeps the default minimum of 2. That difference makes the data size rules
// mode dependent.
constexpr std::u16string_view FastTemplate = u"[Generator]\r\n"
                                             u"ModesDC=\r\n"
                                             u"ModesNoise=\r\n"
                                             u"ModesArbitrary=SAM\r\n"
                                             u"SignalFrequencyMin=1m\r\n"
                                             u"SignalFrequencyMax=20M\r\n"
                                             u"SampleFrequencyMin=200M/16777215\r\n"
                                             u"SampleFrequencyMax=200M\r\n"
                                             u"DataSizeMinSig=1024\r\n"
                                             u"DataSizeMaxSig=1024\r\n"
                                             u"DataSizeMaxSam=32M\r\n"
                                             u"Resolution=8\r\n";
// BurstSampleCountMax comes to 4294967295, which exceeds a signed 32-bit integer and is why that
// key is read as 64 bits. The numbered trigger output sections carry just their ID; TriggerEvents
// stands once, in TriggerOutputDefault.
constexpr std::u16string_view PulseTemplate =
    u"[Generator]\r\n"
    u"HasOutputInvert=1\r\n"
    u"SignalTypes=Sine;Triangle;Square;DC;Noise;Arbitrary;Pulse\r\n"
    u"ModesSine=SIG\r\n"
    u"ModesTriangle=SIG\r\n"
    u"ModesSquare=SIG\r\n"
    u"ModesDC=\r\n"
    u"ModesNoise=SAM\r\n"
    u"ModesArbitrary=SIG;SAM\r\n"
    u"ModesPulse=SIG\r\n"
    u"BurstModes=Disabled;Count;GatedPeriods;Gated;GatedPeriodStart;GatedPeriodFinish;GatedRun;"
    u"GatedRunOutput;SampleCount;SampleCountOutput\r\n"
    u"BurstSampleCountMax=4*1024*1024*1024-1\r\n"
    u"SignalFrequencyMin=1u\r\n"
    u"SignalFrequencyMax=40M\r\n"
    u"SignalFrequencyPulseMax=10M\r\n"
    u"SampleFrequencyMin=120M/(4*1024*1024*1024)\r\n"
    u"SampleFrequencyMax=240M\r\n"
    u"WidthMin=20n\r\n"
    u"DataSizeMinSig=1\r\n"
    u"DataSizeMaxSig=64M\r\n"
    u"DataSizeMinSam=1\r\n"
    u"DataSizeMaxSam=64M\r\n"
    u"DataSizeP2Sig=0\r\n"
    u"DataSizeP2Sam=0\r\n"
    u"DataSizeM4Sig=1\r\n"
    u"DataSizeM4Sam=1\r\n"
    u"DataSizeLimitsStartSig=1024\r\n"
    u"DataSizeLimitsStartSam=1024\r\n"
    u"Resolution=14\r\n"
    u"HasPhase=1\r\n"
    u"HasEdgeTime=1\r\n"
    u"EdgeTimeMin=8n\r\n"
    u"TriggerInputCount=3\r\n"
    u"TriggerOutputCount=3\r\n"
    u"[TriggerInput1]\r\n"
    u"ID=$300100\r\n"
    u"TriggerKinds=RISING;FALLING\r\n"
    u"[TriggerInput2]\r\n"
    u"ID=$300200\r\n"
    u"TriggerKinds=RISING;FALLING\r\n"
    u"[TriggerInput3]\r\n"
    u"ID=$300300\r\n"
    u"TriggerKinds=RISING;FALLING\r\n"
    u"[TriggerOutputDefault]\r\n"
    u"TriggerEvents=GENERATOR_START;GENERATOR_STOP;GENERATOR_NEWPERIOD\r\n"
    u"[TriggerOutput1]\r\n"
    u"ID=$300100\r\n"
    u"[TriggerOutput2]\r\n"
    u"ID=$300200\r\n"
    u"[TriggerOutput3]\r\n"
    u"ID=$300300\r\n";

// Ties the key to section "Generator"; the trigger sections are read through DescriptionSections
// instead.
WideString Read(const TMemIniFile &ini, std::u16string_view key, std::u16string_view def)
{
    return ini.ReadString(Section, key, def);
}

// A floating-point expression scaled by 2^bits, rounded and saturated.
std::int64_t ReadFixed(const TMemIniFile &ini,
                       std::u16string_view key,
                       std::u16string_view def,
                       int bits)
{
    // An expression that yields no fixed-point number becomes 0.
    return FixedFromDouble(StrToFloatEx(Read(ini, key, def)), bits).value_or(0);
}

std::int64_t ReadInt32(const TMemIniFile &ini, std::u16string_view key, std::u16string_view def)
{
    return StrToIntEx(Read(ini, key, def));
}

// The range is checked before the count sizes a vector, since a negative one would turn into a
// huge size_t there. A missing key gives 0, a generator without such triggers.
std::int32_t ReadCount(const TMemIniFile &ini, std::u16string_view key)
{
    const std::int64_t count = ReadIniInt64(ini, Section, key, 0);
    if (count < 0 || count > PartCountMax) {
        throw Exception(std::string_view(ErrCounts));
    }
    return static_cast<std::int32_t>(count);
}

// The suffix completes each key, so "DataSizeMin" with "Sig" reads DataSizeMinSig. Without any
// keys a mode allows sizes from 2 to 262144, powers of two only.
void ReadModeDataSizes(const TMemIniFile &ini,
                       TGeneratorLimits &limits,
                       std::size_t mode,
                       std::u16string_view suffix)
{
    auto key = [suffix](std::u16string_view name) { return WideString(name) + WideString(suffix); };
    limits.narDataSizeMin[mode] = ReadInt32(ini, key(u"DataSizeMin"), u"2");
    limits.narDataSizeMax[mode] = ReadInt32(ini, key(u"DataSizeMax"), u"262144");
    limits.barIsDataSizePowerOfTwo[mode] = ini.ReadBool(Section, key(u"DataSizeP2"), true);
    limits.barIsDataSizeMultipleOfFour[mode] = ini.ReadBool(Section, key(u"DataSizeM4"), false);
    limits.narDataSizeLimitsStart[mode] = ReadInt32(ini, key(u"DataSizeLimitsStart"), u"0");
}

// Expects fresh limits: l.Modes is added to rather than replaced, and the frequency and data size
// limits of a mode that is not offered are not written, so values of an earlier reading would
// stay.
void ReadLimits(const TMemIniFile &ini, TGeneratorLimits &l)
{
    l.bHasOutputInvert = ini.ReadBool(Section, u"HasOutputInvert", false);
    l.nBurstModesNative = static_cast<std::int64_t>(
        ParseTokens(Read(ini, u"BurstModes", u"Disabled;Count"), u';', BurstModeTokens));
    l.nBurstCountMax = StrToInt64Ex(Read(ini, u"BurstCountMax", u"65535"));
    // A count mode without a usable limit is withdrawn even if BurstModes lists it. The
    // sample-count modes below follow the same rule with a default limit of 0, so a text has to
    // give BurstSampleCountMax to offer them.
    if (l.nBurstCountMax < 1) {
        l.nBurstModesNative &= ~static_cast<std::int64_t>(Bit(1));
    }
    l.nBurstSampleCountMax = StrToInt64Ex(Read(ini, u"BurstSampleCountMax", u"0"));
    if (l.nBurstSampleCountMax < 1) {
        // With all ten modes listed, 0x3FF becomes 0xFF.
        l.nBurstModesNative &= ~static_cast<std::int64_t>(Bit(8) | Bit(9));
    }
    l.dwSignalTypes = static_cast<std::uint32_t>(
        ParseTokens(Read(ini, u"SignalTypes", u"Sine;Triangle;Square;DC;Noise;Arbitrary"),
                    u';',
                    SignalTypeTokens));
    // Fallback for each signal type without a key of its own: a text can set Modes=SIG once and
    // still give ModesArbitrary=SAM.
    const WideString modes = Read(ini, u"Modes", u"SIG;SAM");
    for (std::size_t t = 0; t < ModeKeys.size(); ++t) {
        // Types that are not offered are skipped, so their mode keys have no effect and add
        // nothing to l.Modes.
        if (l.dwSignalTypes & Bit(static_cast<unsigned>(t))) {
            l.arModes[t] =
                TGeneratorModes::FromBits(ParseTokens(Read(ini, ModeKeys[t], modes), u';', ModeTokens));
            // This union decides below which frequency and data size keys are read at all.
            l.Modes = l.Modes | l.arModes[t];
        }
    }
    if (l.Modes.Contains(TGeneratorMode::gmSignalFrequency)) {
        l.narFrequencyMin[SIG] = ReadFixed(ini, u"SignalFrequencyMin", u"1m", FixedFrequencyBits);
        l.narFrequencyMax[SIG] = ReadFixed(ini, u"SignalFrequencyMax", u"2M", FixedFrequencyBits);
        // Pulses share the general maximum unless they have their own key, and that key can only
        // lower it. PulseTemplate's 10M against 40M gives 10M; a value of 60M would end at 40M.
        l.nSignalFrequencyPulseMax = l.narFrequencyMax[SIG];
        if (ini.ValueExists(Section, u"SignalFrequencyPulseMax")) {
            l.nSignalFrequencyPulseMax =
                std::min(l.nSignalFrequencyPulseMax,
                         ReadFixed(ini, u"SignalFrequencyPulseMax", u"", FixedFrequencyBits));
        }
        ReadModeDataSizes(ini, l, SIG, u"Sig");
    }
    if (l.Modes.Contains(TGeneratorMode::gmSampleFrequency)) {
        l.narFrequencyMin[SAM] = ReadFixed(ini, u"SampleFrequencyMin", u"100m", FixedFrequencyBits);
        l.narFrequencyMax[SAM] = ReadFixed(ini, u"SampleFrequencyMax", u"50M", FixedFrequencyBits);
        ReadModeDataSizes(ini, l, SAM, u"Sam");
    }
    l.bIndependentAmplitudeAndOffset = ini.ReadBool(Section, u"IndependentAmplitudeAndOffset", false);
    l.nAmplitudeMin = ReadFixed(ini, u"AmplitudeMin", u"0", FixedRangeBits);
    l.nAmplitudeMax = ReadFixed(ini, u"AmplitudeMax", u"12", FixedRangeBits);
    l.nOffsetMin = ReadFixed(ini, u"OffsetMin", u"-12", FixedRangeBits);
    l.nOffsetMax = ReadFixed(ini, u"OffsetMax", u"12", FixedRangeBits);
    // The minimum width and edge time stay floating-point, unlike the frequencies, amplitudes and
    // offsets, which become scaled integers.
    l.dWidthMin = StrToFloatEx(Read(ini, u"WidthMin", u"0"));
    l.nResolution = ReadInt32(ini, u"Resolution", u"14");
    l.bHasPhase = ini.ReadBool(Section, u"HasPhase", false);
    l.bHasEdgeTime = ini.ReadBool(Section, u"HasEdgeTime", false);
    l.dEdgeTimeMin = StrToFloatEx(Read(ini, u"EdgeTimeMin", u"0"));
}

// FastTemplate differs in the minimum, 1024 against 2, and so gives false; PulseTemplate writes
// the same five values for both modes and gives true.
bool DataSizeRulesEqual(const TGeneratorLimits &l) noexcept
{
    return l.narDataSizeMin[SIG] == l.narDataSizeMin[SAM]
           && l.narDataSizeMax[SIG] == l.narDataSizeMax[SAM]
           && l.barIsDataSizePowerOfTwo[SIG] == l.barIsDataSizePowerOfTwo[SAM]
           && l.barIsDataSizeMultipleOfFour[SIG] == l.barIsDataSizeMultipleOfFour[SAM]
           && l.narDataSizeLimitsStart[SIG] == l.narDataSizeLimitsStart[SAM];
}

} // namespace

// Considers each model whose short name occurs anywhere in the text and scores it by how many
// leading characters the name shares with the start of the text. If the names were "AB1" and
// "AB12", the text "AB12" would score 3 and 4 and the longer name would win. The text "X AB1"
// contains a name but scores 0, which gives gtNone.
TGeneratorType GeneratorTypeFromDescription(std::u16string_view text) noexcept
{
    TGeneratorType best = TGeneratorType::gtNone;
    std::size_t bestScore = 0;
    for (int g = 1; g < GeneratorTypeCount; ++g) {
        const auto type = static_cast<TGeneratorType>(g);
        const std::u16string_view name = ScopeTypeShortName(ScopeTypeOf(type));
        if (name.empty() || text.find(name) == std::u16string_view::npos) {
            continue;
        }
        // A name found in the text cannot be longer than the text, so its whole length is
        // compared.
        const auto mismatch =
            std::mismatch(name.begin(), name.begin() + std::min(name.size(), text.size()), text.begin());
        const auto score = static_cast<std::size_t>(mismatch.first - name.begin());
        // The strict comparison keeps a score of 0 from selecting anything and lets the earlier
        // type win a tie.
        if (score > bestScore) {
            bestScore = score;
            best = type;
        }
    }
    return best;
}

// A type without a case here ends at the empty text, and its description would then consist of the
// read defaults.
WideString GeneratorTypeTemplate(TGeneratorType generatorType)
{
    switch (generatorType) {
    case TGeneratorType::gtCS11:
    case TGeneratorType::gtAL100:
    case TGeneratorType::gtZentrix1:
        return WideString(SimpleTemplate);
    case TGeneratorType::gtCS51:
    case TGeneratorType::gtTarvex7:
        return WideString(FastTemplate);
    case TGeneratorType::gtCS31:
        return WideString(PulseTemplate);
    case TGeneratorType::gtNone:
        break;
    }
    return {};
}

void SelectGeneratorDescription(std::u16string_view text,
                                TMemIniFile &ini,
                                TGeneratorDescription &description)
{
    description.GeneratorType = GeneratorTypeFromDescription(text);
    if (description.GeneratorType != TGeneratorType::gtNone) {
        // The text of a known model serves only as a selector; whatever else it contains is
        // dropped in favour of the template.
        const TScopeType model = ScopeTypeOf(description.GeneratorType);
        description.Text = GeneratorTypeTemplate(description.GeneratorType);
        description.Name = WideString(ScopeTypeDisplayName(model));
        description.NameShort = WideString(ScopeTypeShortName(model));
    } else {
        // The names are left alone here, so for a fresh description they come from the INI keys or
        // from the defaults "Custom" and "CSTM".
        description.Text = WideString(text);
    }
    MemIniFileSetText(ini, description.Text);
}

void ReadGeneratorDescriptionIni(const TMemIniFile &ini, TGeneratorDescription &d)
{
    // The default may be a view into d.Name itself. That works because Read returns a string of
    // its own before the assignment changes d.Name. A Name key in the INI wins over the model's
    // name.
    d.Name = Read(ini, u"Name", d.Name.empty() ? u"Custom" : std::u16string_view(d.Name));
    d.NameShort =
        Read(ini, u"NameShort", d.NameShort.empty() ? u"CSTM" : std::u16string_view(d.NameShort));
    // A count outside 0 to 254 throws here, before the limits and triggers are touched; the names
    // have been replaced by then.
    d.TriggerInputCount = ReadCount(ini, u"TriggerInputCount");
    d.TriggerOutputCount = ReadCount(ini, u"TriggerOutputCount");
    ReadLimits(ini, d.Limits);
    d.IsDataSizeModeDependent = !DataSizeRulesEqual(d.Limits);
    // Replaces the elements instead of resizing, so no trigger data of an earlier reading
    // survives.
    d.TriggerInputs.assign(static_cast<std::size_t>(d.TriggerInputCount), {});
    for (std::int32_t n = 0; n < d.TriggerInputCount; ++n) {
        auto &input = d.TriggerInputs[static_cast<std::size_t>(n)];
        // n counts from 0, while the templates number their trigger sections from 1.
        const TDescriptionSections sections = DescriptionSections(TriggerInputSectionPrefix, n);
        input.dwID = static_cast<std::uint32_t>(ReadDescriptionInteger(ini, sections, u"ID", 0));
        input.nTriggerKinds = static_cast<std::int64_t>(
            ParseTriggerKinds(ReadDescriptionString(ini, sections, u"TriggerKinds", u"")).Bits());
    }
    d.TriggerOutputs.assign(static_cast<std::size_t>(d.TriggerOutputCount), {});
    for (std::int32_t n = 0; n < d.TriggerOutputCount; ++n) {
        auto &output = d.TriggerOutputs[static_cast<std::size_t>(n)];
        const TDescriptionSections sections = DescriptionSections(TriggerOutputSectionPrefix, n);
        output.dwID = static_cast<std::uint32_t>(ReadDescriptionInteger(ini, sections, u"ID", 0));
        output.toeTriggerEvents =
            ParseTriggerOutputEvents(ReadDescriptionString(ini, sections, u"TriggerEvents", u""));
    }
}

// The chosen text stays loaded in the caller's ini after the return, and also when an out-of-range
// trigger count throws.
TGeneratorDescription ReadGeneratorDescription(std::u16string_view text, TMemIniFile &ini)
{
    TGeneratorDescription description;
    SelectGeneratorDescription(text, ini, description);
    ReadGeneratorDescriptionIni(ini, description);
    return description;
}

} // namespace kelvara
