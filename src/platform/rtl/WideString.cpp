/*
 * Converts text between UTF-8, UTF-16 and Windows-1252, and compares UTF-16 text without regard to
 * ASCII case. The two Unicode directions decode one code point at a time and pass it to an append
 * helper for the other encoding, so validation sits in the decoding loops and the helpers encode
 * whatever they are given. The Windows-1252 directions share one table, indexed by byte one way
 * and searched by value the other way. Bad input does not stop a conversion: it yields U+FFFD or
 * '?' and reading goes on.
 */
#include "platform/rtl/WideString.h"

#include <cstdint>

namespace kelvara {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Code points of the bytes 0x80..0x9F in Windows-1252; the unassigned bytes 0x81, 0x8D,
// 0x8F, 0x90 and 0x9D map to the C1 control of the same value.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Expects a code point up to 0x10FFFF that is no surrogate; nothing here checks it. The lead byte
// carries the length and the top bits, each later byte six more bits: U+20AC gives E2 82 AC.
void AppendUtf8(std::string &out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

void AppendUtf16(WideString &out, char32_t cp)
{
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        // Leaves 20 bits, ten for each surrogate: U+1F600 becomes 0xF600 and gives 0xD83D, 0xDE00.
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

} // namespace

WideString Utf8ToWide(std::string_view text)
{
    WideString out;
    // Enough for the whole result: a sequence yields no more UTF-16 units than it has bytes (four
    // bytes give two units).
    out.reserve(text.size());
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        int length = 0;
        char32_t cp = 0;
        char32_t minimum = 0;
        // 0xC0 and 0xC1 could only begin overlong forms and 0xF5 upwards would exceed 0x10FFFF, so
        // these leads fall through to the replacement branch, as does a stray continuation byte.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            cp = lead & 0x1F;
            minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            cp = lead & 0x0F;
            minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            cp = lead & 0x07;
            minimum = 0x10000;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        // A malformed sequence is replaced by one U+FFFD and reading resumes at the first
        // byte that is not a valid continuation.
        int taken = 1;
        bool valid = true;
        while (taken < length) {
            if (i + taken >= n) {
                valid = false;
                break;
            }
            const auto next = static_cast<std::uint8_t>(text[i + taken]);
            if ((next & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (next & 0x3F);
            ++taken;
        }
        // Catches what the bit patterns alone let through: overlong forms, values beyond Unicode
        // and encoded surrogates. E0 80 80 decodes to 0, below the minimum 0x800, so its three
        // bytes give one U+FFFD.
        if (valid && (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) {
            valid = false;
        }
        if (valid) {
            AppendUtf16(out, cp);
        } else {
            out.push_back(kReplacement);
        }
        i += static_cast<std::size_t>(taken);
    }
    return out;
}

std::string WideToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00
            && text[i + 1] <= 0xDFFF) {
            // 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra increment skips
            // the low half, which would otherwise be read again as an unpaired surrogate.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

WideString AnsiToWide(std::string_view text)
{
    WideString out;
    out.reserve(text.size());
    for (char c : text) {
        const auto b = static_cast<std::uint8_t>(c);
        // Outside 0x80..0x9F a Windows-1252 byte equals its code point, so only that range needs
        // the table: 0x80 gives U+20AC, 0xE9 gives U+00E9.
        out.push_back(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char16_t(b));
    }
    return out;
}

AnsiString WideToAnsi(std::u16string_view text)
{
    AnsiString out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        char mapped = '?';
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            mapped = static_cast<char>(c);
        } else {
            // The C1 controls listed in the table find their own byte again and so survive a round
            // trip; another one, such as U+0080, has no entry and stays '?'.
            for (int k = 0; k < 32; ++k) {
                if (kCp1252High[k] == c) {
                    mapped = static_cast<char>(0x80 + k);
                    break;
                }
            }
            // A surrogate pair is one character and gives one '?'.
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00
                && text[i + 1] <= 0xDFFF) {
                ++i;
            }
        }
        out.push_back(mapped);
    }
    return out;
}

bool SameTextAscii(std::u16string_view a, std::u16string_view b) noexcept
{
    if (a.size() != b.size()) {
        return false;
    }
    // Folds only A-Z and consults no locale, so the outcome is the same on every system.
    const auto lower = [](char16_t c) {
        return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
    };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace kelvara
