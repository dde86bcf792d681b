#pragma once

#include "platform/rtl/TShortCut.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <string_view>

namespace kelvara {

// The prefix of modifier set 0..7 (bit 0 Ctrl, bit 1 Shift, bit 2 Alt): "", "Ctrl+",
// "Shift+", "Ctrl+Shift+", "Alt+", "Alt+Ctrl+", "Alt+Shift+", "Alt+Ctrl+Shift+". Empty
// for other values.
std::u16string_view ShortCutModifierPrefix(std::int32_t modifiers) noexcept;

// The text of a short cut: its modifiers' prefix, then the key's name ("A", "5", "F5",
// "Enter", "Esc", "Space", "Del", "PgUp", ...). Empty for 0 and for keys without a name.
WideString ShortCutToText(TShortCut shortCut);
// The short cut of a text: any number of "Ctrl+", "Shift+" and "Alt+" in any order, then a
// key name, all ignoring case. 0 for a text it cannot read.
TShortCut TextToShortCut(std::u16string_view text) noexcept;

// The short cut with the modifiers of set 0..7 added, read back from its text; 0 for a set
// above 7 or below 0. A zero short cut stays 0.
TShortCut ShortCutWithModifiers(TShortCut shortCut, std::int32_t modifiers);

} // namespace kelvara
