#pragma once

#include <string>
#include <string_view>

namespace kelvara {

// Text as the program counts and stores it: UTF-16 code units.
using WideString = std::u16string;
// 8-bit text in Windows-1252, for the few 8-bit fields of files.
using AnsiString = std::string;

// UTF-8 to UTF-16; every invalid or truncated sequence becomes U+FFFD. Never throws
// beyond allocation failure.
WideString Utf8ToWide(std::string_view text);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string WideToUtf8(std::u16string_view text);

// Windows-1252 to UTF-16 (the five unassigned bytes map to the same C1 code points).
WideString AnsiToWide(std::string_view text);
// UTF-16 to Windows-1252; a character the code page lacks becomes '?'.
AnsiString WideToAnsi(std::u16string_view text);

// Equality with the letters A-Z compared case-insensitively; every other character must
// match exactly.
bool SameTextAscii(std::u16string_view a, std::u16string_view b) noexcept;

} // namespace kelvara
