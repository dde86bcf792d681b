#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>
#include <span>

namespace kelvara {

// Texts of the trigger vocabulary for menus, toolbars, trigger windows and item names, from
// the user-interface text table unless `english` selects the English one. Where a routine
// answers False, `text` is the text for an unknown value.

// `kindBit` is 0 (no kind) or the bit of one of the kinds 0 to 8; the bits of the later
// kinds are unknown here, so menus built from it offer the first nine kinds only.
bool TriggerKindText(std::uint32_t kindBit, WideString &text);
// `conditionBit` must have exactly one bit set, of a condition 0 to 4.
bool TriggerConditionText(std::uint32_t conditionBit, WideString &text);
// The text of one bit of a trigger-source mask.
bool TriggerSourceText(std::int32_t bit, WideString &text);
// A whole source selection in brackets: the AND sources joined by the and-word (left out
// when every one of them is an OR source as well), then the OR sources joined by the
// or-word. Bits without meaning are dropped first.
WideString TriggerSourcesText(std::int64_t sourceOR, std::int64_t sourceAND);
// The name of a trigger input (a channel, a generator event or an external connector). An
// identifier of device n >= 1 gets the prefix subDeviceNames[n - 1] + "." when there are at
// least n names, "Device" + n + "." otherwise.
WideString
TriggerInputName(std::uint32_t id, std::span<const WideString> subDeviceNames, bool english);
// The same for a trigger output; only external connectors have a name.
WideString
TriggerOutputName(std::uint32_t id, std::span<const WideString> subDeviceNames, bool english);

} // namespace kelvara
