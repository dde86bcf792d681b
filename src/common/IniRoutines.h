#pragma once

#include "platform/rtl/TMemIniFile.h"
#include "platform/rtl/TRect.h"

#include <cstdint>
#include <string_view>

namespace kelvara {

class TPublishedObject;

// Helpers over in-memory ini files: whole texts, merging, numbers, rectangles and the
// published properties of an object.

// Replaces the content of `ini` by ini text; on any failure the ini is left empty.
void MemIniFileSetText(TMemIniFile &ini, std::u16string_view text);
// The whole content as ini text; empty on failure.
WideString MemIniFileGetText(const TMemIniFile &ini);
// Writes every key of every section of `source` into `dest`, in order: existing keys take
// the new value, others are added.
void CopyIniValues(TMemIniFile &dest, const TMemIniFile &source);
// B when A is empty, A when B is empty; otherwise the text of A with every value of B
// written over it (B wins, new sections and keys come after A's).
WideString MergeIniTexts(std::u16string_view a, std::u16string_view b);

// The key's text as a 64-bit integer: decimal, hexadecimal after "$", or after "0x"/"0X"
// when the text has at least one digit behind it; the default otherwise.
std::int64_t ReadIniInt64(const TMemIniFile &ini,
                          std::u16string_view section,
                          std::u16string_view key,
                          std::int64_t defaultValue);
// The rectangle of the keys "Left", "Top", "Width" and "Height" (each defaulting to that of
// `defaultRect`), normalised and brought onto the desktop (EnsureRectOnDesktop).
TRect ReadIniRect(const TMemIniFile &ini, std::u16string_view section, const TRect &defaultRect);

// Sets every writable published property of `object` whose name is a key of the section
// from the key's text, converted by the property's type. A value that does not convert
// leaves its property as it was and the others are still read.
void ReadObjectProperties(const TMemIniFile &ini,
                          std::u16string_view section,
                          TPublishedObject &object);
// Writes every readable published property (with `onlyWritable` only those that can also
// be written) as text under its name: numbers in the program's format, enumerations and
// sets by their identifiers. Object, method and other kinds without a text form are left
// out.
void WriteObjectProperties(TMemIniFile &ini,
                           std::u16string_view section,
                           const TPublishedObject &object,
                           bool onlyWritable);

} // namespace kelvara
