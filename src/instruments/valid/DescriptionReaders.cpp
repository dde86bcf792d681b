/*
 * Turns the text of an instrument description into values: names of sections, single keys, and
 * token lists packed into bit masks. A caller first builds a pair of section names with
 * DescriptionSections and hands it to the typed readers, which try the numbered section before the
 * shared one. The list parsers rest on ParseTokens and a constant table of tokens;
 * ParseTriggerSources adds the channel tokens, whose bits depend on the channel count. No state is
 * kept between calls.
 */
#include "instruments/valid/DescriptionReaders.h"

#include "common/IniRoutines.h"
#include "common/StringConversionRoutines.h"
#include "common/StringRoutines.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace kelvara {

namespace {

// The one is widened to 64 bits before the shift: source bits go up to 63, where shifting a plain
// int would be undefined.
constexpr std::uint64_t SourceBit(unsigned bit) noexcept
{
    return std::uint64_t{1} << bit;
}

constexpr std::array<TDescriptionToken, 7> SourceTokens{{
    {u"EXT", SourceBit(trigger_source::External)},
    {u"EXTANALOG", SourceBit(trigger_source::ExternalAnalog)},
    {u"EXT2", SourceBit(trigger_source::External2)},
    {u"GENSTART", SourceBit(trigger_source::GeneratorStart)},
    {u"GENNEW", SourceBit(trigger_source::GeneratorNewPeriod)},
    {u"GENSTOP", SourceBit(trigger_source::GeneratorStop)},
    {u"EXT3", SourceBit(trigger_source::External3)},
}};

// Caps the channel bits so that a large channel count cannot run into the bits of the external and
// generator sources.
constexpr std::int32_t SourceChannelMax = trigger_source::ChannelBitCount;

// The bit follows from the enumerator's ordinal, so ordinal 2 gives mask 4. Reordering an
// enumeration therefore changes the masks, while reordering the rows of a table does not. Ordinals
// must stay below 64.
template <class E>
constexpr TDescriptionToken Token(std::u16string_view text, E value) noexcept
{
    return {text, std::uint64_t{1} << static_cast<unsigned>(value)};
}

// The tokens name the kinds unqualified in their initialiser only: at file scope the names
// would carry into the sources compiled after this one.
constexpr std::array<TDescriptionToken, 15> KindTokens = [] {
    using enum TTriggerKind;
    return std::array<TDescriptionToken, 15>{{
        Token(u"RISING", tkRisingEdge),
        Token(u"FALLING", tkFallingEdge),
        Token(u"INWINDOW", tkInWindow),
        Token(u"OUTWINDOW", tkOutWindow),
        Token(u"EDGE", tkAnyEdge),
        Token(u"ENTERWINDOW", tkEnterWindow),
        Token(u"EXITWINDOW", tkExitWindow),
        Token(u"PULSEPOSITIVE", tkPulsePositive),
        Token(u"PULSENEGATIVE", tkPulseNegative),
        Token(u"PULSEWIDTHEITHER", tkPulseWidthEither),
        Token(u"RUNTPULSEPOSITIVE", tkRuntPulsePositive),
        Token(u"RUNTPULSENEGATIVE", tkRuntPulseNegative),
        Token(u"RUNTPULSEEITHER", tkRuntPulseEither),
        Token(u"PERIODRISING", tkPeriodRising),
        Token(u"PERIODFALLING", tkPeriodFalling),
    }};
}();

constexpr std::array<TDescriptionToken, 5> ConditionTokens{{
    Token(u"NONE", TTriggerCondition::tcNone),
    Token(u"SHORTER", TTriggerCondition::tcShorterThan),
    Token(u"LONGER", TTriggerCondition::tcLongerThan),
    Token(u"INSIDE", TTriggerCondition::tcInside),
    Token(u"OUTSIDE", TTriggerCondition::tcOutside),
}};

constexpr std::array<TDescriptionToken, 2> LevelModeTokens{{
    Token(u"RELATIVE", TTriggerLevelMode::tlmRelative),
    Token(u"ABSOLUTE", TTriggerLevelMode::tlmAbsolute),
}};

constexpr std::array<TDescriptionToken, 5> OutputEventTokens{{
    Token(u"GENERATOR_START", TTriggerOutputEvent::toeGeneratorStart),
    Token(u"GENERATOR_STOP", TTriggerOutputEvent::toeGeneratorStop),
    Token(u"GENERATOR_NEWPERIOD", TTriggerOutputEvent::toeGeneratorNewPeriod),
    Token(u"OSCILLOSCOPE_RUNNING", TTriggerOutputEvent::toeOscilloscopeRunning),
    Token(u"OSCILLOSCOPE_TRIGGERED", TTriggerOutputEvent::toeOscilloscopeTriggered),
}};

} // namespace

TDescriptionSections DescriptionSections(std::u16string_view prefix, std::int32_t index)
{
    // Prefix "Ch" with index 0 gives "Ch1" and "ChDefault". The index is widened before 1 is
    // added, so the largest 32-bit index does not overflow.
    WideString numbered(prefix);
    const std::string number = std::to_string(static_cast<std::int64_t>(index) + 1);
    numbered.append(number.begin(), number.end());
    return {std::move(numbered), WideString(prefix) + u"Default"};
}

WideString ReadDescriptionString(const TMemIniFile &ini,
                                 const TDescriptionSections &sections,
                                 std::u16string_view key,
                                 std::u16string_view defaultValue)
{
    // With an empty default, a missing key and an empty one look alike, so an empty text in the
    // numbered section cannot blank out a shared value.
    WideString value = ini.ReadString(sections.Numbered, key, u"");
    if (value.empty()) {
        value = ini.ReadString(sections.Default, key, defaultValue);
    }
    return value;
}

std::int64_t ReadDescriptionInteger(const TMemIniFile &ini,
                                    const TDescriptionSections &sections,
                                    std::u16string_view key,
                                    std::int64_t defaultValue)
{
    // Presence decides here, not content: an unreadable number in the numbered section yields
    // defaultValue and the shared section is not consulted.
    if (ini.ValueExists(sections.Numbered, key)) {
        return ReadIniInt64(ini, sections.Numbered, key, defaultValue);
    }
    return ReadIniInt64(ini, sections.Default, key, defaultValue);
}

bool ReadDescriptionBool(const TMemIniFile &ini,
                         const TDescriptionSections &sections,
                         std::u16string_view key,
                         bool defaultValue)
{
    // A number other than 0 counts as true, so 2 is true as well.
    return ReadDescriptionInteger(ini, sections, key, defaultValue ? 1 : 0) != 0;
}

std::uint64_t
ParseTokens(std::u16string_view text, char16_t separator, std::span<const TDescriptionToken> tokens)
{
    std::uint64_t bits = 0;
    for (const WideString &field : SplitString(text, separator)) {
        const std::u16string_view token = Trim(field);
        for (const TDescriptionToken &known : tokens) {
            if (SameTextAscii(token, known.Text)) {
                bits |= known.Bits;
                // The first matching row wins. Repeated tokens in the text do no harm, since their
                // bits are combined with OR.
                break;
            }
        }
    }
    return bits;
}

std::int64_t ParseTriggerSources(std::u16string_view text, std::int32_t channelCount)
{
    const std::int32_t channels = std::clamp(channelCount, 0, SourceChannelMax);
    std::uint64_t bits = 0;
    for (const WideString &field : SplitString(text, u';')) {
        const std::u16string_view token = Trim(field);
        if (SameTextAscii(token, u"ALLCH")) {
            // Four channels shift by 60 and leave 0xF. Zero channels need their own case, because
            // a shift by 64 is undefined.
            bits |= channels == 0 ? 0 : ~std::uint64_t{0} >> (64 - channels);
        } else if (token.starts_with(u"CH")) {
            std::int32_t number = 0;
            // "CH3" with four channels sets bit 2, value 4. The lower bound also keeps "CH0" from
            // shifting by -1.
            if (TryStrToIntEx(token.substr(2), number) && number >= 1 && number <= channels) {
                bits |= std::uint64_t{1} << (number - 1);
            }
        } else {
            // The token is already free of separators, so this looks up a single name. A
            // lower-case "ch1" also lands here and matches nothing.
            bits |= ParseTokens(token, u';', SourceTokens);
        }
    }
    // "EXT" occupies bit 63, so a mask that contains it is negative as a signed number; test its
    // bits, not its sign.
    return static_cast<std::int64_t>(bits);
}

TTriggerKinds ParseTriggerKinds(std::u16string_view text)
{
    return TTriggerKinds::FromBits(ParseTokens(text, u';', KindTokens));
}

std::int64_t ParseTriggerConditions(std::u16string_view text, char16_t separator)
{
    // The caller picks the separator because descriptions nest two lists: ";" parts the groups and
    // "," the conditions inside one, as in "NONE,LONGER". An empty group gives 0.
    return static_cast<std::int64_t>(ParseTokens(text, separator, ConditionTokens));
}

std::int64_t ParseTriggerLevelModes(std::u16string_view text)
{
    return static_cast<std::int64_t>(ParseTokens(text, u';', LevelModeTokens));
}

TTriggerOutputEvents ParseTriggerOutputEvents(std::u16string_view text)
{
    return TTriggerOutputEvents::FromBits(ParseTokens(text, u';', OutputEventTokens));
}

} // namespace kelvara
