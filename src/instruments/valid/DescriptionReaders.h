#pragma once

#include "instruments/trigger/TriggerTypes.h"
#include "platform/rtl/TMemIniFile.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace kelvara {

// Readers of the sections and token lists of instrument and generator descriptions.
//
// Channel, trigger-input and trigger-output keys live in a numbered section ([Ch1],
// [TriggerInput1], [TriggerOutput1]; indices here are 0-based) with a shared default
// section ([ChDefault], [TriggerInputDefault], [TriggerOutputDefault]): a text is taken from
// the numbered section when it is not empty there, else from the default section, else the
// default; Booleans and integers from the numbered section when the key is present there.
// Integers accept "$" hexadecimal; an unreadable one gives the default.

// The numbered and the default section of one channel, trigger input or trigger output.
struct TDescriptionSections
{
    WideString Numbered;
    WideString Default;
};
inline constexpr std::u16string_view ChannelSectionPrefix = u"Ch";
inline constexpr std::u16string_view TriggerInputSectionPrefix = u"TriggerInput";
inline constexpr std::u16string_view TriggerOutputSectionPrefix = u"TriggerOutput";
// The sections of the part `index` (0-based) of the kind `prefix` names.
TDescriptionSections DescriptionSections(std::u16string_view prefix, std::int32_t index);

WideString ReadDescriptionString(const TMemIniFile &ini,
                                 const TDescriptionSections &sections,
                                 std::u16string_view key,
                                 std::u16string_view defaultValue);
std::int64_t ReadDescriptionInteger(const TMemIniFile &ini,
                                    const TDescriptionSections &sections,
                                    std::u16string_view key,
                                    std::int64_t defaultValue);
bool ReadDescriptionBool(const TMemIniFile &ini,
                         const TDescriptionSections &sections,
                         std::u16string_view key,
                         bool defaultValue);

// One token of a token list and the bits it sets.
struct TDescriptionToken
{
    std::u16string_view Text;
    std::uint64_t Bits;
};

// The bits of the tokens of `text`, split at `separator`; tokens are trimmed and compare
// without regard to case; unknown tokens are ignored.
std::uint64_t ParseTokens(std::u16string_view text,
                          char16_t separator,
                          std::span<const TDescriptionToken> tokens);

// Trigger sources: "CH<n>" (upper case, n = 1..min(channelCount, 32)) sets bit n-1, "ALLCH"
// the bits of channels 1 to channelCount (at most 32), "EXT" bit 63, "EXTANALOG" 62, "EXT2"
// 61, "GENSTART" 60, "GENNEW" 59, "GENSTOP" 58, "EXT3" 57. Other tokens, and channel numbers
// outside that range, are ignored.
std::int64_t ParseTriggerSources(std::u16string_view text, std::int32_t channelCount);
// The masks (bit = 1 shl ordinal) of trigger kinds ("RISING", "FALLING", "INWINDOW", ...),
// trigger conditions ("NONE", "SHORTER", "LONGER", "INSIDE", "OUTSIDE"; split at
// `separator`), level modes ("RELATIVE", "ABSOLUTE") and trigger-output events
// ("GENERATOR_START", ..., "OSCILLOSCOPE_TRIGGERED"). Lists other than conditions are split
// at ";".
TTriggerKinds ParseTriggerKinds(std::u16string_view text);
std::int64_t ParseTriggerConditions(std::u16string_view text, char16_t separator);
std::int64_t ParseTriggerLevelModes(std::u16string_view text);
TTriggerOutputEvents ParseTriggerOutputEvents(std::u16string_view text);

} // namespace kelvara
