#pragma once

#include "foundation/CommonInterfaces.h"
#include "platform/rtl/TShortCut.h"
#include "platform/rtl/WideString.h"
#include "ui/instrument/core/InstrumentResourceIDs.h"

#include <cstdint>
#include <optional>

namespace kelvara {

// What the trigger commands and items of the instrument and channel dock bars compute,
// free of windows: the percentage steps of pre-trigger part, level and hysteresis, the
// time-out buttons' exchange with the remembered time-out, the trigger-source short cut
// and the texts of the trigger items. Ratios are fractions of the full range in units of
// 2^-52, time-outs seconds in units of 2^-32 (negative: wait for ever). Main thread (the
// texts come from the user-interface text table).

// The whole range of a ratio.
inline constexpr std::int64_t FullRatio = std::int64_t{1} << 52;
// 2.5 % of the range: the step of level and hysteresis.
inline constexpr std::int64_t LevelStep = 0x666666666666;
// 5 % of the range: the step of the pre-trigger part.
inline constexpr std::int64_t PreSamplesStep = 0xCCCCCCCCCCCD;
// One second of a time-out.
inline constexpr std::int64_t TimeOutSecond = std::int64_t{1} << 32;

// The next whole multiple of `step` below (or above, `up`) `value`, a value within 100
// units of a multiple counting as lying on it, kept within 0 and FullRatio.
std::int64_t PercentageStep(std::int64_t value, std::int64_t step, bool up) noexcept;
// A percentage step can be made: the setting is readable and writable now, can be read,
// and lies above 0 (down) or below FullRatio (up).
bool PercentageStepEnabled(ISettings &next, TSettingIndex setting, bool up);

// A time-out button that sets `own` was pressed while `current` is in force: the time-out
// to write. Pressing the button of the time-out in force returns to `backup` and remembers
// `own`; any other press remembers `current`.
std::int64_t TimeOutExchange(std::int64_t current, std::int64_t own, std::int64_t &backup) noexcept;

// The trigger-source short cut of the channel at position `channelNr`: Alt and the digit
// `channelNr` + 1 for the first nine positions, `current` from the tenth on.
TShortCut TriggerSourceShortCut(TShortCut current, std::int32_t channelNr);

// The trigger sources in use of an instrument's trigger system in brackets: its channels
// whose next trigger settings say used (text 0x100060 and the channel's number from 1),
// then its trigger inputs in use by name, joined by the or-word. "()" when none is used.
WideString UsedTriggerSourcesText(IInterface *trigger);
// The sources an item shows: UsedTriggerSourcesText for a trigger with trigger inputs,
// otherwise the source masks 6 and 7 of `next` (a failed read counting as 0; "-" when both
// fail).
WideString TriggerItemSourcesText(IInterface *trigger, ISettings &next);
// The source label's value text: without its leading "(" and trailing ")", text 0x1001F0
// for nothing left.
WideString SourceLabelValue(const WideString &sources);

// A time-out as the items show it: "-" when it cannot be read, text 0x100074 for a value
// that rounds to -1 s, otherwise the seconds with prefix and text 0x1000A2.
WideString TimeOutItemText(std::optional<std::int64_t> value);
// The pre-trigger part in percent with up to two decimals, a blank and text 0x1000A7 ("-"
// when it cannot be read).
WideString PreSamplesItemText(std::optional<std::int64_t> value);
// A caption's title line: `title` + ":" + line feed + carriage return + `value`.
WideString TitledCaption(std::uint32_t title, const WideString &value);

} // namespace kelvara
