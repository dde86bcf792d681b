/*
 * Builds new texts from read-only views of UTF-16 text, with a few routines for 8-bit text. Most
 * routines stand alone. Case-blind replacing runs through MatchesAt, which folds both sides with
 * UpperChar. The two superscript directions share one table, which MapToScript reads forwards and
 * FromSuperscript backwards, and random text is drawn from the kernel through FillSecureRandom.
 * The only state that outlives a call is UseUnicodeScripts, which ToSubscript and ToSuperscript
 * read without any locking, so it has to be settled before other threads call them.
 */
#include "common/StringRoutines.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/NumberFormat.h"

#include <array>
#include <cerrno>
#include <sys/random.h>

namespace kelvara {

bool UseUnicodeScripts = true;

namespace {

// Upper case of the letters of the Latin, Greek and Cyrillic blocks that have a one-to-one
// upper-case partner in the basic plane; other characters stay.
char16_t UpperChar(char16_t c)
{
    if (c >= u'a' && c <= u'z') {
        return static_cast<char16_t>(c - 0x20);
    }
    // No character from here up to 0x00DF is changed. The sharp s at 0x00DF has no
    // single-character upper case in common use.
    if (c < 0x00E0) {
        return c;
    }
    // In these three blocks the lower case lies 0x20 above the upper case. The two exclusions are
    // the division sign 0x00F7, which is no letter, and the final sigma 0x03C2, where subtracting
    // would give the unassigned code 0x03A2.
    if ((c <= 0x00FE && c != 0x00F7) || (c >= 0x03B1 && c <= 0x03CB && c != 0x03C2)
        || (c >= 0x0430 && c <= 0x044F)) {
        return static_cast<char16_t>(c - 0x20);
    }
    // Subtracting 0x20 here would give 0x00DF, the sharp s, so this letter needs its own case; its
    // capital lies in Latin Extended-A.
    if (c == 0x00FF) {
        return 0x0178;
    }
    // This Cyrillic row lies 0x50 above its capitals, not 0x20: 0x0451 becomes 0x0401.
    if (c >= 0x0450 && c <= 0x045F) {
        return static_cast<char16_t>(c - 0x50);
    }
    // Latin Extended-A pairs: upper case at the even code, lower case at the odd one.
    if (c >= 0x0100 && c <= 0x0137 && (c & 1) != 0) {
        return static_cast<char16_t>(c - 1);
    }
    if (c >= 0x014A && c <= 0x0177 && (c & 1) != 0) {
        return static_cast<char16_t>(c - 1);
    }
    return c;
}

// Requires pos + pattern.size() <= s.size(), because the case-blind loop indexes s without a
// bounds check. WideStringReplace keeps this through its loop condition.
bool MatchesAt(std::u16string_view s, std::size_t pos, std::u16string_view pattern, bool ignoreCase)
{
    if (!ignoreCase) {
        return s.compare(pos, pattern.size(), pattern) == 0;
    }
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (UpperChar(s[pos + i]) != UpperChar(pattern[i])) {
            return false;
        }
    }
    return true;
}

constexpr std::string_view RandomAlphabet =
    "1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_";

// Fills the whole buffer or throws, so the caller never sees a partly filled one. getrandom may
// deliver fewer bytes than asked, hence the loop that moves the pointer on by what arrived.
void FillSecureRandom(unsigned char *buffer, std::size_t size)
{
    while (size > 0) {
        const ssize_t got = getrandom(buffer, size, 0);
        if (got < 0) {
            // A signal interrupted the call before any byte was delivered; nothing has moved, so
            // the same request is simply made again.
            if (errno == EINTR) {
                continue;
            }
            throw MakeOSError(errno, u"getrandom");
        }
        buffer += got;
        size -= static_cast<std::size_t>(got);
    }
}

struct TScriptPair
{
    char16_t Plain;
    char16_t Script;
};

// The Plain codes are unique within each table, so the first match is the only one. 0x0259 is the
// schwa, the one Plain entry outside ASCII.
constexpr std::array<TScriptPair, 28> SubscriptTable{{
    {u'(', 0x208D}, {u')', 0x208E}, {u'+', 0x208A}, {u'-', 0x208B}, {u'=', 0x208C},
    {u'0', 0x2080}, {u'1', 0x2081}, {u'2', 0x2082}, {u'3', 0x2083}, {u'4', 0x2084},
    {u'5', 0x2085}, {u'6', 0x2086}, {u'7', 0x2087}, {u'8', 0x2088}, {u'9', 0x2089},
    {u'a', 0x2090}, {u'e', 0x2091}, {u'o', 0x2092}, {u'x', 0x2093}, {0x0259, 0x2094},
    {u'h', 0x2095}, {u'k', 0x2096}, {u'l', 0x2097}, {u'm', 0x2098}, {u'n', 0x2099},
    {u'p', 0x209A}, {u's', 0x209B}, {u't', 0x209C},
}};

// Superscript 1, 2 and 3 sit in the Latin-1 block, apart from the other digits. ToSuperscript
// relies on this when the wider set of characters is unavailable, and FromSuperscript needs
// separate branches for them.
constexpr std::array<TScriptPair, 15> SuperscriptTable{{
    {u'(', 0x207D},
    {u')', 0x207E},
    {u'+', 0x207A},
    {u'-', 0x207B},
    {u'=', 0x207C},
    {u'0', 0x2070},
    {u'1', 0x00B9},
    {u'2', 0x00B2},
    {u'3', 0x00B3},
    {u'4', 0x2074},
    {u'5', 0x2075},
    {u'6', 0x2076},
    {u'7', 0x2077},
    {u'8', 0x2078},
    {u'9', 0x2079},
}};

// Replaces characters one for one, so the length stays the same, and characters absent from the
// table pass through unchanged.
template <std::size_t N>
WideString MapToScript(std::u16string_view s, const std::array<TScriptPair, N> &table)
{
    WideString result(s);
    for (char16_t &c : result) {
        for (const TScriptPair &pair : table) {
            if (pair.Plain == c) {
                c = pair.Script;
                break;
            }
        }
    }
    return result;
}

// SplitAtFirst for text of either character width.
template <class TChar>
bool SplitStringAtFirst(std::basic_string_view<TChar> s,
                        std::basic_string<TChar> &left,
                        std::basic_string<TChar> &right,
                        std::basic_string_view<TChar> delimiter)
{
    // An empty delimiter is found at 0, which gives an empty left, the whole of s in right, and
    // true.
    const std::size_t at = s.find(delimiter);
    if (at == s.npos) {
        left = s;
        right.clear();
        return false;
    }
    // left is written before the tail of s is read, so s must not view the text held by left.
    left = s.substr(0, at);
    right = s.substr(at + delimiter.size());
    return true;
}

} // namespace

// The result is a view into the caller's text, not a copy, and is valid only as long as that text
// lives unchanged.
std::u16string_view Trim(std::u16string_view s)
{
    while (!s.empty() && s.front() <= u' ') {
        s.remove_prefix(1);
    }
    while (!s.empty() && s.back() <= u' ') {
        s.remove_suffix(1);
    }
    return s;
}

WideString JoinStrings(std::span<const WideString> values, std::u16string_view separator)
{
    WideString result;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The test is on the index, not on the result being empty, so empty values keep their
        // place: "", "a" with "," gives ",a".
        if (i > 0) {
            result += separator;
        }
        result += values[i];
    }
    return result;
}

WideString JoinTwoWide(std::u16string_view a, std::u16string_view b, std::u16string_view separator)
{
    if (a.empty()) {
        return WideString(b);
    }
    if (b.empty()) {
        return WideString(a);
    }
    WideString result(a);
    result += separator;
    result += b;
    return result;
}

// Only b is tested: an empty a still gets the bar, so "" and "x" give "|x", where JoinTwoWide
// would give "x" alone.
WideString JoinWithBar(std::u16string_view a, std::u16string_view b)
{
    WideString result(a);
    if (!b.empty()) {
        result += u'|';
        result += b;
    }
    return result;
}

void AppendWithSeparator(WideString &s, std::u16string_view item, std::u16string_view separator)
{
    // Emptiness of s stands for "no item yet", so an empty first item leaves no trace and the next
    // one gets no separator before it.
    if (!s.empty()) {
        s += separator;
    }
    s += item;
}

int CountChar(char16_t ch, std::u16string_view s)
{
    int count = 0;
    for (char16_t c : s) {
        count += c == ch ? 1 : 0;
    }
    return count;
}

std::vector<WideString> SplitString(std::u16string_view s, char16_t separator)
{
    std::vector<WideString> fields;
    if (s.empty()) {
        return fields;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t next = s.find(separator, start);
        fields.emplace_back(
            s.substr(start, next == std::u16string_view::npos ? s.npos : next - start));
        if (next == std::u16string_view::npos) {
            return fields;
        }
        // After a final separator start equals s.size(), which find and substr both accept; the
        // next round then adds the last, empty field. "a," gives "a" and "".
        start = next + 1;
    }
}

void SplitQuoted(std::u16string_view s, std::vector<WideString> &list, char16_t separator)
{
    s = Trim(s);
    std::size_t pos = 0;
    while (pos < s.size()) {
        const std::size_t nextSeparator = s.find(separator, pos);
        const std::size_t quote = s.find(u'"', pos);
        std::size_t fieldEnd = 0;
        // A quote counts only if it comes before the next separator. With a blank as separator, x
        // "a b" c first gives x, since the blank at 1 precedes the quote at 2; then the quote at 2
        // precedes the blank at 4, and the text up to the closing quote at 6 is taken whole as a
        // b.
        if (quote != s.npos && (nextSeparator == s.npos || quote < nextSeparator)) {
            const std::size_t closing = s.find(u'"', quote + 1);
            if (closing == s.npos) {
                return;
            }
            list.emplace_back(s.substr(quote + 1, closing - quote - 1));
            // Scanning resumes right behind the closing quote, so text that touches it becomes a
            // field of its own: "a"b gives a and b.
            fieldEnd = closing + 1;
        } else {
            fieldEnd = nextSeparator == s.npos ? s.size() : nextSeparator;
            list.emplace_back(s.substr(pos, fieldEnd - pos));
        }
        pos = fieldEnd;
        while (pos < s.size() && s[pos] == separator) {
            ++pos;
        }
    }
}

bool SplitAtFirst(std::u16string_view s,
                  WideString &left,
                  WideString &right,
                  std::u16string_view delimiter)
{
    return SplitStringAtFirst(s, left, right, delimiter);
}

bool SplitAtFirstAnsi(std::string_view s,
                      AnsiString &left,
                      AnsiString &right,
                      std::string_view delimiter)
{
    return SplitStringAtFirst(s, left, right, delimiter);
}

WideString QuoteIfContains(std::u16string_view s, char16_t ch)
{
    if (s.find(ch) == s.npos) {
        return WideString(s);
    }
    WideString result = u"\"";
    result += s;
    result += u'"';
    return result;
}

WideString TruncateWithEllipsis(std::u16string_view s, int maxLen)
{
    // A negative length must be raised to 0 before the cast, which would otherwise turn it into a
    // huge limit and leave the text uncut.
    if (maxLen < 0) {
        maxLen = 0;
    }
    const auto limit = static_cast<std::size_t>(maxLen);
    if (s.size() <= limit) {
        return WideString(s);
    }
    WideString result(s.substr(0, limit));
    const std::size_t dots = limit < 3 ? limit : 3;
    // The dots overwrite kept characters, so the result is exactly limit long: "abcdefgh" with 5
    // is cut to "abcde" and becomes "ab...". With 2 it becomes "..".
    result.replace(limit - dots, dots, dots, u'.');
    return result;
}

WideString WideStringReplace(std::u16string_view s,
                             std::u16string_view oldPattern,
                             std::u16string_view newPattern,
                             TReplaceFlags flags)
{
    // An empty pattern would match everywhere without moving pos, and with rfReplaceAll the loop
    // would never end.
    if (oldPattern.empty()) {
        return WideString(s);
    }
    const bool ignoreCase = (flags & rfIgnoreCase) != 0;
    WideString result;
    std::size_t pos = 0;
    while (pos + oldPattern.size() <= s.size()) {
        if (MatchesAt(s, pos, oldPattern, ignoreCase)) {
            result += newPattern;
            // The scan goes on behind the match in s and never looks at inserted text, so a
            // newPattern that contains oldPattern cannot loop. Matches do not overlap: replacing
            // all "aa" by "b" in "aaa" gives "ba".
            pos += oldPattern.size();
            if ((flags & rfReplaceAll) == 0) {
                break;
            }
        } else {
            result += s[pos];
            ++pos;
        }
    }
    // Carries over what the loop did not visit: the tail too short for a match, the rest after a
    // single replacement, or all of s when the pattern is longer.
    result += s.substr(pos);
    return result;
}

AnsiString RandomAnsiString(std::uint8_t len)
{
    AnsiString result;
    result.reserve(len);
    // Bytes of 252 and above are dropped so that every character is equally likely
    // (252 = 4 x 63).
    std::array<unsigned char, 64> pool{};
    // Each round draws a fresh pool of 64 bytes, and those left over at the end are discarded.
    // Without the limit of 252, the bytes 252 to 255 would give the first four characters of the
    // alphabet an extra chance.
    while (result.size() < len) {
        FillSecureRandom(pool.data(), pool.size());
        for (unsigned char byte : pool) {
            if (byte < 252 && result.size() < len) {
                result += RandomAlphabet[byte % RandomAlphabet.size()];
            }
        }
    }
    return result;
}

WideString ToSubscript(std::u16string_view s)
{
    if (!UseUnicodeScripts) {
        return WideString(s);
    }
    return MapToScript(s, SubscriptTable);
}

WideString ToSuperscript(std::u16string_view s)
{
    if (UseUnicodeScripts) {
        return MapToScript(s, SuperscriptTable);
    }
    // One character other than 1, 2 or 3 sends the whole text to the caret form, so it is never
    // half raised: "12" is mapped, "10" becomes "^10". An empty text stays empty.
    for (char16_t c : s) {
        if (c != u'1' && c != u'2' && c != u'3') {
            WideString result = u"^";
            result += s;
            return result;
        }
    }
    return MapToScript(s, SuperscriptTable);
}

WideString FromSuperscript(std::u16string_view s)
{
    WideString result(s);
    for (char16_t &c : result) {
        if (c == 0x00B2 || c == 0x00B3) {
            c = static_cast<char16_t>(u'2' + (c - 0x00B2));
        } else if (c == 0x00B9) {
            c = u'1';
        } else if (c == 0x2070 || (c >= 0x2074 && c <= 0x2079)) {
            // These digits lie at 0x2070 plus their value: 0x2075 gives "5". Signs and parentheses
            // are left to the table search below.
            c = static_cast<char16_t>(u'0' + (c - 0x2070));
        } else {
            for (const TScriptPair &pair : SuperscriptTable) {
                if (pair.Script == c) {
                    c = pair.Plain;
                    break;
                }
            }
        }
    }
    return result;
}

// Accepts more than SuperscriptTable holds: the raised i (0x2071) and n (0x207F) count too, though
// FromSuperscript leaves them as they are.
bool IsSuperscriptChar(char16_t ch)
{
    return ch == 0x00B2 || ch == 0x00B3 || ch == 0x00B9 || ch == 0x2070 || ch == 0x2071
           || (ch >= 0x2074 && ch <= 0x207F);
}

int FindClosingParenthesis(std::string_view s, int start)
{
    if (start < 0) {
        return -1;
    }
    // The parenthesis at start is taken as already open, without checking that it is there. In
    // "f(a(b)c)" with start 2, the inner pair raises depth to 2 and back to 1, and the last ")" at
    // index 7 gives 8.
    int depth = 1;
    // Position start + 1 (1-based) is index start.
    for (std::size_t i = static_cast<std::size_t>(start); i < s.size(); ++i) {
        if (s[i] == '(') {
            ++depth;
        } else if (s[i] == ')') {
            if (depth == 1) {
                return static_cast<int>(i) + 1;
            }
            --depth;
        }
    }
    return -1;
}

WideString LetteredList(std::span<const WideString> items)
{
    WideString result;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            result += u"\r\n";
        }
        // The letter is computed without a bound; index 26 would already give "[", hence the limit
        // of 26 items.
        result += static_cast<char16_t>(u'A' + i);
        result += u". ";
        result += items[i];
    }
    return result;
}

// Maps "A" (0x41) to "a" (0x61) and leaves digits alone, as they already have the bit 0x20. Other
// codes change as well: "@" becomes a backquote, and the high byte is lost, so 0x0141 also gives
// "a".
char16_t LowerCaseAsciiChar(char16_t ch)
{
    return static_cast<char16_t>((ch & 0xFF) | 0x20);
}

WideString ChannelPrefixedName(std::u16string_view s, std::int32_t channel)
{
    WideString result = u"Ch";
    result += IntToStr(channel);
    result += u'_';
    result += s;
    return result;
}

WideString ReplaceHashByNumber(std::u16string_view s, std::int32_t n)
{
    // Converted once, as every "#" receives the same text.
    const WideString number = IntToStr(n);
    WideString result;
    result.reserve(s.size());
    for (const char16_t ch : s) {
        if (ch == u'#') {
            result += number;
        } else {
            result += ch;
        }
    }
    return result;
}

} // namespace kelvara
