#pragma once

#include "platform/rtl/WideString.h"

#include <string_view>

namespace kelvara {

// TDateTime values (days since 1899-12-30, the time as the fraction) as text:
// "yyyy-mm-dd", followed by " hh:nn:ss" unless the time is midnight. Years 1..9999 only.
// Safe on any thread.

// False for a date outside the years 1..9999 (and NaN).
bool TryDateToText(double date, WideString &text);
// Reads the form TryDateToText writes, with or without the seconds; false for any other
// text and for dates that do not exist.
bool TryTextToDate(std::u16string_view text, double &date) noexcept;

} // namespace kelvara
