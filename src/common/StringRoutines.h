#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kelvara {

// Small text operations used throughout the program: joining, splitting, quoting,
// truncating, random identifiers, Unicode super- and subscripts and parenthesis matching.
// Stateless and safe on any thread, apart from the start-up switch UseUnicodeScripts.
// Positions that these routines take or answer are 1-based where noted.

// Whether the Unicode superscript and subscript characters may be written. Set once at
// start-up; true unless the fonts in use lack the characters.
extern bool UseUnicodeScripts;

// S without the blanks and control characters (code U+0020 and below) at both ends.
std::u16string_view Trim(std::u16string_view s);

// Values[0], then Separator and each further value; no values give an empty text.
WideString JoinStrings(std::span<const WideString> values, std::u16string_view separator);
// B when A is empty, A when B is empty, otherwise A + Separator + B.
WideString JoinTwoWide(std::u16string_view a, std::u16string_view b, std::u16string_view separator);
// A + "|" + B, or A alone when B is empty.
WideString JoinWithBar(std::u16string_view a, std::u16string_view b);

// S becomes Item when S is empty, else S + Separator + Item.
void AppendWithSeparator(WideString &s, std::u16string_view item, std::u16string_view separator);
// Texts are UTF-16 throughout, so the wide form is the same operation.
inline void
AppendWithSeparatorWide(WideString &s, std::u16string_view item, std::u16string_view separator)
{
    AppendWithSeparator(s, item, separator);
}

int CountChar(char16_t ch, std::u16string_view s);

// Exactly CountChar(separator) + 1 fields, empty fields kept; an empty S gives no fields.
std::vector<WideString> SplitString(std::u16string_view s, char16_t separator);

// Appends the fields of S to List. S is trimmed of blanks and control characters first; a
// field in double quotes is taken without the quotes (text before the opening quote is
// dropped, an unterminated quote ends the splitting); runs of separators give no empty
// fields. The command line is split this way with the blank as separator.
void SplitQuoted(std::u16string_view s, std::vector<WideString> &list, char16_t separator);

// True when Delimiter occurs: Left is the text before its first occurrence, Right the text
// after it. Otherwise Left = S, Right empty, false.
bool SplitAtFirst(std::u16string_view s,
                  WideString &left,
                  WideString &right,
                  std::u16string_view delimiter);
bool SplitAtFirstAnsi(std::string_view s,
                      AnsiString &left,
                      AnsiString &right,
                      std::string_view delimiter);
inline bool SplitAtFirstWide(std::u16string_view s,
                             WideString &left,
                             WideString &right,
                             std::u16string_view delimiter)
{
    return SplitAtFirst(s, left, right, delimiter);
}

// S in double quotes when it contains Ch, else S.
WideString QuoteIfContains(std::u16string_view s, char16_t ch);

// S when it has at most MaxLen characters; else its first MaxLen characters with the last
// three of them (all of them when MaxLen is below 3) replaced by ".".
WideString TruncateWithEllipsis(std::u16string_view s, int maxLen);

// Flags of WideStringReplace, ORed.
using TReplaceFlags = unsigned;
constexpr TReplaceFlags rfReplaceAll = 1;
constexpr TReplaceFlags rfIgnoreCase = 2;

// Replaces the first (or with rfReplaceAll every) occurrence of OldPattern; with
// rfIgnoreCase letters match regardless of case. An empty OldPattern changes nothing.
WideString WideStringReplace(std::u16string_view s,
                             std::u16string_view oldPattern,
                             std::u16string_view newPattern,
                             TReplaceFlags flags);

// Len characters drawn independently and uniformly from
// "1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_" by the operating
// system's cryptographically secure generator; data keys are made this way.
AnsiString RandomAnsiString(std::uint8_t len);

// Unicode subscript and superscript forms for unit texts (m², s⁻¹, U₀). Without
// UseUnicodeScripts, ToSubscript changes nothing and ToSuperscript writes only 1, 2 and 3
// as superscripts, giving "^" + S for any other text.
WideString ToSubscript(std::u16string_view s);
WideString ToSuperscript(std::u16string_view s);
WideString FromSuperscript(std::u16string_view s);
bool IsSuperscriptChar(char16_t ch);

// 1-based position of the ")" that closes the "(" at Start (1-based), -1 when none.
int FindClosingParenthesis(std::string_view s, int start);

// One line per item, "A. item", "B. item", ..., joined by CR LF; for up to 26 items.
WideString LetteredList(std::span<const WideString> items);

// The character whose code is the low byte of Ch ORed with 0x20.
char16_t LowerCaseAsciiChar(char16_t ch);

// "Ch" + Channel + "_" + S.
WideString ChannelPrefixedName(std::u16string_view s, std::int32_t channel);

// S with every "#" replaced by the decimal text of N: the key "Ch# Level" of channel 1 is
// "Ch1 Level".
WideString ReplaceHashByNumber(std::u16string_view s, std::int32_t n);

} // namespace kelvara
