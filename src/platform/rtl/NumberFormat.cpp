/*
 * Converts integers and doubles to UTF-16 text and back on top of std::to_chars and
 * std::from_chars, so the process locale plays no part. The integer readers share one parser that
 * works on unsigned 64-bit magnitudes; the float reader checks the syntax itself, rewrites the
 * text as ASCII and leaves the rounding to the library. Try functions answer false for bad text
 * and then leave the caller's value untouched; the StrTo functions build on them and turn false
 * into EConvertError. The constant FormatSettings is the only shared state.
 */
#include "platform/rtl/NumberFormat.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/NumberFormat_p.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace kelvara {

// The header's extern declaration gives this const object external linkage. It is
// constant-initialized, so initializers of other static objects may already use it.
const TFormatSettings FormatSettings{};

namespace {

// Line breaks and no-break spaces do not count, so a number followed by one is refused.
bool IsBlank(char16_t c) noexcept
{
    return c == u' ' || c == u'\t';
}

// Selects the range limit, whether a minus is allowed and whether the result is sign-extended.
enum class TIntWidth { Int32, Int64, UInt64 };

// Parses an integer text into the two's-complement bits of a value of the given width,
// sign-extended to 64 bits for the signed widths.
bool ParseInteger(std::u16string_view text, TIntWidth width, std::uint64_t &value) noexcept
{
    text = TrimBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text.remove_prefix(1);
    }
    // Refuses any minus for the unsigned width, even "-0".
    if (negative && width == TIntWidth::UInt64) {
        return false;
    }
    // All bits of the width set: the bound for hexadecimal digits, and halved the bound for signed
    // decimals.
    const std::uint64_t widthMax = width == TIntWidth::Int32
                                       ? std::numeric_limits<std::uint32_t>::max()
                                       : std::numeric_limits<std::uint64_t>::max();
    std::uint64_t magnitude = 0;
    if (!text.empty() && text.front() == u'$') {
        text.remove_prefix(1);
    } else if (text.size() >= 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        text.remove_prefix(2);
    } else {
        // Decimal: the magnitude may reach the type's maximum, or one more when negative.
        if (text.empty()) {
            return false;
        }
        // For Int32 this is 2147483647, or 2147483648 after a minus, so that "-2147483648" can be
        // read.
        const std::uint64_t limit =
            width == TIntWidth::UInt64 ? widthMax : (widthMax >> 1) + (negative ? 1 : 0);
        for (char16_t c : text) {
            if (c < u'0' || c > u'9') {
                return false;
            }
            const unsigned digit = c - u'0';
            // Tested before the multiplication, so the magnitude never wraps. With limit
            // 2147483647 and magnitude 214748364, digit 7 passes (2147483640 / 10 = 214748364) and
            // digit 8 fails (2147483639 / 10 = 214748363).
            if (magnitude > (limit - digit) / 10) {
                return false;
            }
            magnitude = magnitude * 10 + digit;
        }
        // Unsigned subtraction gives the two's complement already extended to 64 bits, so Int32
        // needs no further step here.
        value = negative ? 0 - magnitude : magnitude;
        return true;
    }
    // A prefix without digits, such as "$" or "0x", is no number.
    if (text.empty()) {
        return false;
    }
    for (char16_t c : text) {
        const int digit = HexDigitValue(c);
        // Checks that four more bits fit before shifting. The test looks at the value, not the
        // digit count, so leading zeros may exceed the width's digits.
        if (digit < 0 || magnitude > (widthMax >> 4)) {
            return false;
        }
        magnitude = (magnitude << 4) | static_cast<unsigned>(digit);
    }
    // The mask cuts the negated value back to the width: as Int32, "-$1" becomes $FFFFFFFF and
    // then -1, while "-$FFFFFFFF" becomes 1.
    if (negative) {
        magnitude = (0 - magnitude) & widthMax;
    }
    // Passing through int32_t copies bit 31 into the upper half: $80000000 becomes
    // $FFFFFFFF80000000.
    value = width == TIntWidth::Int32 ? static_cast<std::uint64_t>(
                static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude)))
                                      : magnitude;
    return true;
}

// Quotes the text as the caller passed it, with its blanks, since the parsers trim only their own
// view.
[[noreturn]] void RaiseConvert(std::u16string_view text, std::u16string_view what)
{
    WideString message;
    message.reserve(text.size() + what.size() + 20);
    message += u'\'';
    message += text;
    message += u"' is not a valid ";
    message += what;
    throw EConvertError(std::move(message));
}

// The largest double written with fifteen significant digits, as FloatToStr does, lies
// above it ("1.79769313486232E308"); texts up to that rounding read as the largest double
// so that every written value reads back.
bool IsLargestDoubleText(const char *text, std::size_t length) noexcept
{
    // The text is read as long double, whose range must exceed double's for this to work. It
    // arrives without a sign, so one bound serves both ends of the range.
    constexpr long double kLargestDoubleText = 1.79769313486232e308L;
    long double wide = 0;
    const auto result = std::from_chars(text, text + length, wide);
    return result.ec == std::errc() && result.ptr == text + length && wide <= kLargestDoubleText;
}

template <class T>
WideString FormatInteger(T value)
{
    // The longest results, "-9223372036854775808" and "18446744073709551615", take 20 characters,
    // so to_chars cannot run out of room and its error code is not tested.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return WideString(buffer, result.ptr);
}

// ParseInteger into a signed value of the width's type.
template <class T>
bool ParseSigned(std::u16string_view text, TIntWidth width, T &value) noexcept
{
    std::uint64_t bits = 0;
    if (!ParseInteger(text, width, bits)) {
        return false;
    }
    value = static_cast<T>(bits);
    return true;
}

} // namespace

int HexDigitValue(char16_t c) noexcept
{
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c >= u'a' && c <= u'f') {
        return c - u'a' + 10;
    }
    if (c >= u'A' && c <= u'F') {
        return c - u'A' + 10;
    }
    return -1;
}

// The result points into the caller's characters and lives no longer than they do. Text of blanks
// alone gives an empty view, which the parsers refuse.
std::u16string_view TrimBlanks(std::u16string_view text) noexcept
{
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

WideString IntToStr(std::int32_t value)
{
    return FormatInteger(value);
}

WideString IntToStr(std::uint32_t value)
{
    return FormatInteger(value);
}

WideString IntToStr(std::int64_t value)
{
    return FormatInteger(value);
}

WideString IntToStr(std::uint64_t value)
{
    return FormatInteger(value);
}

bool TryStrToInt(std::u16string_view text, std::int32_t &value) noexcept
{
    return ParseSigned(text, TIntWidth::Int32, value);
}

bool TryStrToInt64(std::u16string_view text, std::int64_t &value) noexcept
{
    return ParseSigned(text, TIntWidth::Int64, value);
}

bool TryStrToUInt64(std::u16string_view text, std::uint64_t &value) noexcept
{
    // For the unsigned width the parsed bits are the value itself, so no cast through ParseSigned
    // is needed.
    return ParseInteger(text, TIntWidth::UInt64, value);
}

std::int32_t StrToInt(std::u16string_view text)
{
    std::int32_t value = 0;
    if (!TryStrToInt(text, value)) {
        RaiseConvert(text, u"integer value");
    }
    return value;
}

std::int64_t StrToInt64(std::u16string_view text)
{
    std::int64_t value = 0;
    if (!TryStrToInt64(text, value)) {
        RaiseConvert(text, u"integer value");
    }
    return value;
}

WideString FloatToStr(double value)
{
    // Fifteen digits hide binary rounding noise (0.1 + 0.2 gives "0.3"), but neighbouring doubles
    // can share a text; telling all doubles apart takes 17.
    return FloatToStrGeneral(value, 15, FormatSettings);
}

WideString FloatToStr(double value, const TFormatSettings &settings)
{
    return FloatToStrGeneral(value, 15, settings);
}

WideString FloatToStrGeneral(double value, int precision, const TFormatSettings &settings)
{
    if (std::isnan(value)) {
        return u"NAN";
    }
    if (std::isinf(value)) {
        return value < 0 ? u"-INF" : u"INF";
    }
    // Also true for -0, which keeps its sign out of the text.
    if (value == 0) {
        return u"0";
    }
    // The clamp also bounds the output below: sign, 17 digits, point and a three-digit exponent
    // fit the buffer easily.
    precision = precision < 1 ? 1 : (precision > 17 ? 17 : precision);

    // Round to `precision` significant digits in scientific form, then lay the digits out.
    char buffer[40];
    // Rounding comes before the choice of notation because it can raise the exponent: 999.96 with
    // precision 4 becomes 1.000e+03 and is written "1000".
    const auto result = std::to_chars(
        buffer, buffer + sizeof buffer, value, std::chars_format::scientific, precision - 1);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const bool negative = text.front() == '-';
    const std::size_t ePos = text.find('e');
    std::string digits;
    for (char c : text.substr(negative ? 1 : 0, ePos - (negative ? 1 : 0))) {
        if (c != '.') {
            digits.push_back(c);
        }
    }
    int exponent = 0;
    // from_chars accepts a minus but no plus, so a plus is skipped.
    std::from_chars(
        text.data() + ePos + (text[ePos + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }

    WideString out;
    if (negative) {
        out += u'-';
    }
    // With precision 15, 1E14 is still written out in full and 1E15 is not; 0.0001 (exponent -4)
    // stays fixed, 0.00001 becomes "1E-5".
    if (exponent >= precision || exponent < -4) {
        out += static_cast<char16_t>(digits[0]);
        if (digits.size() > 1) {
            out += settings.DecimalSeparator;
            out.append(digits.begin() + 1, digits.end());
        }
        out += u'E';
        out += FormatInteger(exponent);
    } else if (exponent >= 0) {
        // Zeros dropped above are put back left of the separator: 1200 has digits "12" and
        // exponent 3, so two zeros follow. 1234.5 has digits "12345", of which the fifth goes
        // behind the separator.
        const std::size_t intDigits = static_cast<std::size_t>(exponent) + 1;
        for (std::size_t i = 0; i < intDigits; ++i) {
            out += i < digits.size() ? static_cast<char16_t>(digits[i]) : u'0';
        }
        if (digits.size() > intDigits) {
            out += settings.DecimalSeparator;
            out.append(digits.begin() + static_cast<std::ptrdiff_t>(intDigits), digits.end());
        }
    } else {
        out += u'0';
        out += settings.DecimalSeparator;
        // 0.00123 has exponent -3, hence two zeros before its digits "123".
        out.append(static_cast<std::size_t>(-exponent - 1), u'0');
        out.append(digits.begin(), digits.end());
    }
    return out;
}

bool TryStrToFloat(std::u16string_view text, double &value) noexcept
{
    return TryStrToFloat(text, value, FormatSettings);
}

bool TryStrToFloat(std::u16string_view text,
                   double &value,
                   const TFormatSettings &settings) noexcept
{
    text = TrimBlanks(text);
    bool negative = false;
    std::u16string_view body = text;
    if (!body.empty() && (body.front() == u'+' || body.front() == u'-')) {
        negative = body.front() == u'-';
        body.remove_prefix(1);
    }
    if (SameTextAscii(body, u"INF")) {
        value = negative ? -std::numeric_limits<double>::infinity()
                         : std::numeric_limits<double>::infinity();
        return true;
    }
    // Compared with the sign still in place, so "-NAN" is refused, whereas INF may carry either
    // sign.
    if (SameTextAscii(text, u"NAN")) {
        value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }

    // Check the syntax and copy the text into the form from_chars reads (no sign, ".").
    // `magnitude` tracks the decimal position of the first significant digit, to tell an
    // overflow from an underflow when the value is out of range.
    char buffer[512];
    std::size_t length = 0;
    std::size_t pos = 0;
    std::size_t digitCount = 0;
    long magnitude = 0;
    bool seenNonZero = false;
    bool seenPoint = false;
    for (; pos < body.size(); ++pos) {
        const char16_t c = body[pos];
        if (c >= u'0' && c <= u'9') {
            ++digitCount;
            if (c != u'0') {
                seenNonZero = true;
            }
            // The mantissa is thus 0.ddd times ten to the power of `magnitude`: "123.4" gives 3,
            // "0.5" gives 0 and "0.00123" gives -2.
            if (!seenPoint && seenNonZero) {
                ++magnitude;
            } else if (seenPoint && !seenNonZero) {
                --magnitude;
            }
        } else if (c == settings.DecimalSeparator && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
    }
    // Refuses empty text, a lone sign or separator, and an exponent without a mantissa.
    if (digitCount == 0) {
        return false;
    }
    const std::size_t mantissaEnd = pos;
    long exponent = 0;
    if (pos < body.size()) {
        if (body[pos] != u'e' && body[pos] != u'E') {
            return false;
        }
        ++pos;
        bool negativeExponent = false;
        if (pos < body.size() && (body[pos] == u'+' || body[pos] == u'-')) {
            negativeExponent = body[pos] == u'-';
            ++pos;
        }
        if (pos == body.size()) {
            return false;
        }
        for (; pos < body.size(); ++pos) {
            if (body[pos] < u'0' || body[pos] > u'9') {
                return false;
            }
            // Stops growing at six digits so that it cannot overflow, while the loop still checks
            // the remaining characters. The buffer receives the exponent in full.
            if (exponent < 100000) {
                exponent = exponent * 10 + (body[pos] - u'0');
            }
        }
        if (negativeExponent) {
            exponent = -exponent;
        }
    }
    if (body.size() >= sizeof buffer) {
        // Far longer than any number text the program meets.
        return false;
    }
    // Narrowing to char loses nothing: apart from the separator, the checks above let only ASCII
    // digits, signs and the exponent letter through.
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char16_t c = body[i];
        buffer[length++] =
            i < mantissaEnd && c == settings.DecimalSeparator ? '.' : static_cast<char>(c);
    }
    double parsed = 0;
    const auto result = std::from_chars(buffer, buffer + length, parsed);
    if (result.ec == std::errc::result_out_of_range) {
        // A sum of zero or less means a number below 1, so it can only be too small: "1E-400"
        // gives 1 - 400 and reads as zero, "1E400" gives 401 and is too large. Each accepted case
        // sets `parsed` itself, as from_chars supplies no usable result here.
        if (!seenNonZero || magnitude + exponent <= 0) {
            parsed = 0;
        } else if (!IsLargestDoubleText(buffer, length)) {
            return false;
        } else {
            parsed = std::numeric_limits<double>::max();
        }
    } else if (result.ec != std::errc() || result.ptr != buffer + length) {
        return false;
    }
    // The sign comes last, so "-0" and a negative number too small for a double both read as -0.
    value = negative ? -parsed : parsed;
    return true;
}

double StrToFloat(std::u16string_view text)
{
    return StrToFloat(text, FormatSettings);
}

// "NAN" and "INF" raise no error, so a caller that needs a finite number must test for it.
double StrToFloat(std::u16string_view text, const TFormatSettings &settings)
{
    double value = 0;
    if (!TryStrToFloat(text, value, settings)) {
        RaiseConvert(text, u"floating point value");
    }
    return value;
}

} // namespace kelvara
