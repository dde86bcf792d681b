#pragma once

namespace kelvara {

// The separator of values in a list of numbers written as text (comma-separated files):
// "," unless the program's decimal separator is ",", then ";". A test may set its own;
// 0 returns to the derived one. Main thread.
char16_t ListSeparator() noexcept;
// Answers the separator set before (0 when none was set).
char16_t SetListSeparator(char16_t separator) noexcept;

} // namespace kelvara
