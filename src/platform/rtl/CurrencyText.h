#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>
#include <string_view>

namespace kelvara {

// Currency amounts as text. An amount is held as a whole number of ten-thousandths
// (times 10000); the decimal separator is that of FormatSettings. Safe on any thread.

// A plain decimal text (blanks, sign, digits with at most one decimal separator) as an
// amount, exactly: a double holds only 15 to 16 digits, which large amounts exceed.
// Decimals beyond the fourth round half to even. False for every other shape of text and
// for amounts outside the currency range.
bool TryTextToCurrency(std::u16string_view text, std::int64_t &scaled) noexcept;
// The amount with as many decimals as it needs (none for a whole amount): "-12.5".
WideString CurrencyToText(std::int64_t scaled);

} // namespace kelvara
