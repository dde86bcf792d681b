#pragma once

#include <string_view>

namespace kelvara {

// Boolean text: a number (non-zero is true) or "True"/"False" in any letter case, blanks
// at both ends allowed.
bool TryStrToBool(std::u16string_view text, bool &value) noexcept;
// As TryStrToBool; raises EConvertError "'<text>' is not a valid boolean value".
bool StrToBool(std::u16string_view text);

} // namespace kelvara
