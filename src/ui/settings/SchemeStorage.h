#pragma once

#include "platform/rtl/WideString.h"

#include <functional>
#include <string_view>

namespace kelvara {

// Where named looks ("schemes") live in the application ini. A kind keeps its stored
// schemes in a section of their own, one key per scheme: the user's name, or U+007F and
// the name for the kind's working copy (the scheme that takes unsaved edits). The name of
// the chosen scheme is kept under a key of a second section, with U+007F in front when the
// working copy is chosen. Presets are never written. Each routine acquires the application
// ini and releases it again (GetAppIni, ReleaseAppIni); the writers save the file and raise
// when it cannot be written. Main thread.

inline constexpr char16_t HiddenSchemeMark = u'\x7F';
// The section that keeps the chosen scheme of several kinds; "Schemes." + a subject names
// the sections of their stored schemes.
inline constexpr std::u16string_view SchemesSection = u"Schemes";

// True for a key of a working copy: at least two characters, the first U+007F.
bool IsHiddenSchemeKey(std::u16string_view key) noexcept;
// The key of the working copy `name`.
WideString HiddenSchemeKey(std::u16string_view name);

// The value of `key` in section "Schemes", or `defaultValue`.
WideString ReadSchemesValue(std::u16string_view key, std::u16string_view defaultValue);
void WriteSchemesValue(std::u16string_view key, std::u16string_view value);
// The value of `key` in section "Schemes." + `subject`, or `defaultValue`.
WideString ReadSchemeString(std::u16string_view subject,
                            std::u16string_view key,
                            std::u16string_view defaultValue);

// Reads a stored scheme text into a scheme object; must not raise for damaged text.
using TSchemeTextReader = std::function<void(std::u16string_view text)>;

// The chosen name (`useSection`, `key`; `defaultName` when absent). When `readScheme` is
// given and `schemeSection` holds a non-empty value under that name, that value goes to
// `readScheme` and the answer is empty; otherwise the answer is the name (with its U+007F
// when the working copy is chosen).
WideString ReadSchemeChoice(const TSchemeTextReader &readScheme,
                            std::u16string_view useSection,
                            std::u16string_view schemeSection,
                            std::u16string_view key,
                            std::u16string_view defaultName);
void WriteSchemeChoice(std::u16string_view useSection,
                       std::u16string_view key,
                       std::u16string_view name);

} // namespace kelvara
