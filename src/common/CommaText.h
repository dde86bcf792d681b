#pragma once

#include "platform/rtl/WideString.h"

#include <string_view>
#include <vector>

namespace kelvara {

// The comma text of a list of texts, as settings files store lists. Splitting: blanks and
// control characters separate fields as commas do and are dropped around them; a field that
// starts with a double quote runs to the closing quote, a doubled quote inside standing for
// one; a comma at the very end adds an empty field. An empty or blank text gives no fields.
std::vector<WideString> SplitCommaText(std::u16string_view text);
// Fields joined by commas; a field holding a blank, a control character, a comma or a
// double quote is written in quotes with its quotes doubled. A single empty field gives "".
WideString JoinCommaText(const std::vector<WideString> &fields);

} // namespace kelvara
