#pragma once

#include "common/TWideStringDictionary.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <string_view>

namespace kelvara {

// Translation of unit texts between English, in which units are stored and computed, and
// the user-interface language. Only whole unit texts whose translation was recorded by
// UnitTextByID translate; a compound text such as V/s is shown as it is. Filled at
// start-up, read afterwards on the main thread.

// English unit text to translated unit text; created on first use.
TWideStringDictionary &UnitTextDictionary();
// The translation of AUnit, or AUnit itself.
WideString TranslateUnit(std::u16string_view aUnit);
// The English text whose translation is S; otherwise S itself once ValidateUnit accepts it
// (raising the unit exceptions when it does not).
WideString UntranslateUnit(std::u16string_view s);
// The English text of identifier dwID; when the user-interface text differs (and is not
// missing), the pair is recorded in the dictionary.
WideString UnitTextByID(std::uint32_t dwID);

} // namespace kelvara
