/*
 * Expands a `%` pattern and a list of Variants into a wide string. A formatter walks the pattern
 * once, with one cursor into the pattern and one into the arguments; starred widths and precisions
 * draw on the same argument cursor as the values. Each specifier is parsed into index, alignment,
 * width, precision and type, then the integer, float or string routine makes its text, and the
 * width padding comes last. A malformed specifier, an unsuitable argument kind or a missing
 * argument raises EConvertError.
 */
#include "platform/rtl/TextFormat.h"

#include "platform/rtl/Exception.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

namespace kelvara {
namespace {

// Widths and precisions above this are refused: patterns come from text files, and a
// width of millions would only make the message unusable.
constexpr std::int32_t MaxNumber = 9999;
// Float digits asked for beyond this are clamped, not refused; the size of Float's buffer counts
// on it.
constexpr int MaxDecimals = 18;

// Borrows the pattern, the arguments and the settings, so all three must outlive Run. The two
// positions are not reset, so an instance formats once.
class TFormatter
{
public:
    TFormatter(std::u16string_view pattern,
               std::span<const Variant> args,
               const TFormatSettings &settings)
        : FPattern(pattern)
        , FArgs(args)
        , FSettings(settings)
    {}

    WideString Run();

private:
    [[noreturn]] void Invalid() const;
    [[noreturn]] void Missing() const;
    const Variant &NextArgument();
    // Digits or "*" at FPos; nothing when neither is there.
    std::optional<std::int32_t> ReadNumber(bool allowStar);
    std::optional<std::int32_t> ReadDigits();

    WideString Integer(const Variant &arg, char16_t type, std::optional<std::int32_t> precision);
    WideString Float(const Variant &arg, char16_t type, std::optional<std::int32_t> precision);
    WideString Text(const Variant &arg, std::optional<std::int32_t> precision);

    std::u16string_view FPattern;
    std::span<const Variant> FArgs;
    const TFormatSettings &FSettings;
    std::size_t FPos = 0;
    std::size_t FNextArg = 0;
};

// The kinds that %d, %u, %x and `*` accept; a Boolean, a float or numeric text is refused, not
// converted.
bool IsIntegerKind(TVarType type) noexcept
{
    switch (type) {
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
        return true;
    default:
        return false;
    }
}

bool IsDigit(char16_t c) noexcept
{
    return c >= u'0' && c <= u'9';
}

template <class T>
std::string ToChars(T value, int base = 10)
{
    // Enough for the bases used, 10 and 16: a 64-bit value has at most 20 decimal digits.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, base);
    return std::string(buffer, result.ptr);
}

// Zeros in front of `digits` up to `count` digits.
std::string PadDigits(std::string digits, std::optional<std::int32_t> count)
{
    if (count && static_cast<std::size_t>(*count) > digits.size()) {
        digits.insert(0, static_cast<std::size_t>(*count) - digits.size(), '0');
    }
    return digits;
}

// `digits` (an integer part) with a separator between groups of three.
std::string GroupThousands(const std::string &digits, char separator)
{
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes where the digits left are a multiple of three: in 1234567 before the 2
        // and the 5. Testing i > 0 keeps 123 from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            out += separator;
        }
        out += digits[i];
    }
    return out;
}

// Swaps the placeholders `.` and `,` for the configured separators in a single pass, so settings
// with a decimal comma and a thousands point do not get mixed up. The plain cast suffices because
// the text is ASCII.
WideString Widen(const std::string &text, const TFormatSettings &settings, bool grouped)
{
    WideString out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '.') {
            out += settings.DecimalSeparator;
        } else if (c == ',' && grouped) {
            out += settings.ThousandSeparator;
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

void TFormatter::Invalid() const
{
    WideString message(u"Format '");
    message += FPattern;
    message += u"' invalid or incompatible with argument";
    throw EConvertError(std::move(message));
}

void TFormatter::Missing() const
{
    WideString message(u"No argument for format '");
    message += FPattern;
    message += u"'";
    throw EConvertError(std::move(message));
}

const Variant &TFormatter::NextArgument()
{
    // Also catches an index prefix that points past the list, which is not checked where it is
    // parsed.
    if (FNextArg >= FArgs.size()) {
        Missing();
    }
    return FArgs[FNextArg++];
}

std::optional<std::int32_t> TFormatter::ReadDigits()
{
    if (FPos >= FPattern.size() || !IsDigit(FPattern[FPos])) {
        return std::nullopt;
    }
    std::int32_t value = 0;
    while (FPos < FPattern.size() && IsDigit(FPattern[FPos])) {
        value = value * 10 + (FPattern[FPos] - u'0');
        // Checked after each digit, so the value never passes 99999 and cannot overflow, however
        // long the run of digits.
        if (value > MaxNumber) {
            Invalid();
        }
        ++FPos;
    }
    return value;
}

std::optional<std::int32_t> TFormatter::ReadNumber(bool allowStar)
{
    if (allowStar && FPos < FPattern.size() && FPattern[FPos] == u'*') {
        ++FPos;
        const Variant &arg = NextArgument();
        if (!IsIntegerKind(arg.Type())) {
            Invalid();
        }
        // Unlike written digits, a starred number may be negative; Run gives the sign its meaning.
        const std::int64_t value = arg.AsInt64();
        if (value > MaxNumber || value < -MaxNumber) {
            Invalid();
        }
        return static_cast<std::int32_t>(value);
    }
    return ReadDigits();
}

WideString
TFormatter::Integer(const Variant &arg, char16_t type, std::optional<std::int32_t> precision)
{
    if (!IsIntegerKind(arg.Type())) {
        Invalid();
    }
    const bool isUnsigned64 = arg.Type() == VT_UI8;
    const bool is64 = arg.Type() == VT_I8 || isUnsigned64;
    std::string text;
    if (type == u'd') {
        if (isUnsigned64) {
            text = PadDigits(ToChars(arg.AsUInt64()), precision);
        } else {
            const std::int64_t value = arg.AsInt64();
            // Negating in unsigned arithmetic also works for the lowest 64-bit value, whose
            // magnitude 2^63 has no signed counterpart.
            const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                                      : static_cast<std::uint64_t>(value);
            // The sign stands outside the padding: -5 with precision 3 gives -005.
            text = (value < 0 ? "-" : "") + PadDigits(ToChars(magnitude), precision);
        }
    } else {
        // The value's bits, read unsigned at 32 bits unless the value is a 64-bit one.
        const std::uint64_t bits = isUnsigned64 ? arg.AsUInt64()
                                   : is64       ? static_cast<std::uint64_t>(arg.AsInt64())
                                                : static_cast<std::uint32_t>(arg.AsInt64());
        // So -1 in hex is FFFFFFFF from a 16-bit or 32-bit argument and sixteen F from a signed
        // 64-bit one.
        text = PadDigits(ToChars(bits, type == u'x' ? 16 : 10), precision);
        if (type == u'x') {
            for (char &c : text) {
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
        }
    }
    return WideString(text.begin(), text.end());
}

WideString
TFormatter::Float(const Variant &arg, char16_t type, std::optional<std::int32_t> precision)
{
    const TVarType kind = arg.Type();
    if (!IsIntegerKind(kind) && kind != VT_R4 && kind != VT_R8 && kind != VT_CY) {
        Invalid();
    }
    const double value = arg.AsDouble();
    // NaN and infinity leave before any digit work: to_chars would write them as words, without
    // the exponent looked for below.
    if (std::isnan(value)) {
        return u"NAN";
    }
    if (std::isinf(value)) {
        return value < 0 ? u"-INF" : u"INF";
    }
    if (type == u'g') {
        return FloatToStrGeneral(value, precision.value_or(15), FSettings);
    }
    // Zero is written without a sign.
    const double shown = value == 0 ? 0.0 : value;
    // Holds the longest fixed result: a sign, 309 integer digits, a point and 18 decimals make 329
    // characters.
    char buffer[400];
    if (type == u'e') {
        // Precision counts all significant digits here, so one fewer follows the point: 1234.5
        // with precision 3 gives 1.23E+003.
        const int digits = std::clamp(precision.value_or(15), 1, MaxDecimals);
        const auto result = std::to_chars(
            buffer, buffer + sizeof buffer, shown, std::chars_format::scientific, digits - 1);
        const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
        const std::size_t e = text.find('e');
        int exponent = 0;
        // from_chars accepts a minus but no plus, so a plus is stepped over.
        std::from_chars(
            text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
        std::string out(text.substr(0, e));
        out += exponent < 0 ? "E-" : "E+";
        out += PadDigits(ToChars(exponent < 0 ? -exponent : exponent), 3);
        return Widen(out, FSettings, false);
    }
    // f, n and m.
    const int decimals = std::clamp(precision.value_or(2), 0, MaxDecimals);
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, shown, std::chars_format::fixed, decimals);
    std::string text(buffer, result.ptr);
    if (type == u'f') {
        return Widen(text, FSettings, false);
    }
    const bool negative = text.front() == '-';
    const std::size_t begin = negative ? 1 : 0;
    // With precision 0 there is no point, and the whole text counts as the integer part.
    const std::size_t point = std::min(text.find('.'), text.size());
    std::string grouped = negative ? "-" : "";
    // The sign is kept out of the grouping, or -123 would become -,123.
    grouped += GroupThousands(text.substr(begin, point - begin), ',');
    grouped += text.substr(point);
    return Widen(grouped, FSettings, true);
}

// Precision is a maximum here: longer text is cut to that many UTF-16 units.
WideString TFormatter::Text(const Variant &arg, std::optional<std::int32_t> precision)
{
    if (arg.Type() != VT_BSTR) {
        Invalid();
    }
    std::u16string_view text = arg.TextView();
    if (precision && static_cast<std::size_t>(*precision) < text.size()) {
        text = text.substr(0, static_cast<std::size_t>(*precision));
    }
    return WideString(text);
}

// Arguments are taken in the order of parsing: `%*.*f` with 8, 2 and 3.14159 uses width,
// precision, then value, and gives 3.14 behind four blanks.
WideString TFormatter::Run()
{
    WideString out;
    out.reserve(FPattern.size());
    while (FPos < FPattern.size()) {
        const char16_t c = FPattern[FPos++];
        if (c != u'%') {
            out += c;
            continue;
        }
        if (FPos < FPattern.size() && FPattern[FPos] == u'%') {
            out += u'%';
            ++FPos;
            continue;
        }
        const std::size_t start = FPos;
        // Digits are an index only when a colon follows; otherwise they are the width and are read
        // again from `start`. Indexes count from 0 and later specifiers go on from there: `%1:d
        // %d` takes the second and third arguments.
        if (const std::optional<std::int32_t> index = ReadDigits();
            index && FPos < FPattern.size() && FPattern[FPos] == u':') {
            FNextArg = static_cast<std::size_t>(*index);
            ++FPos;
        } else {
            FPos = start;
        }
        bool left = false;
        if (FPos < FPattern.size() && FPattern[FPos] == u'-') {
            left = true;
            ++FPos;
        }
        std::int32_t width = ReadNumber(/*allowStar=*/true).value_or(0);
        // Comes only from a star: -6 means width 6, aligned left.
        if (width < 0) {
            left = true;
            width = -width;
        }
        std::optional<std::int32_t> precision;
        if (FPos < FPattern.size() && FPattern[FPos] == u'.') {
            ++FPos;
            // A point without a number means precision 0, while a negative starred one counts as
            // not given and brings back the type's default. No negative may reach the helpers,
            // which cast precision to an unsigned size.
            precision = ReadNumber(/*allowStar=*/true).value_or(0);
            if (*precision < 0) {
                precision.reset();
            }
        }
        if (FPos >= FPattern.size()) {
            Invalid();
        }
        // Type letters ignore case, so `%x` and `%X` both give upper-case hex digits.
        const char16_t type = FPattern[FPos] >= u'A' && FPattern[FPos] <= u'Z'
                                  ? static_cast<char16_t>(FPattern[FPos] - u'A' + u'a')
                                  : FPattern[FPos];
        ++FPos;
        WideString field;
        switch (type) {
        case u'd':
        case u'u':
        case u'x':
            field = Integer(NextArgument(), type, precision);
            break;
        case u'e':
        case u'f':
        case u'g':
        case u'n':
        case u'm':
            field = Float(NextArgument(), type, precision);
            break;
        case u's':
            field = Text(NextArgument(), precision);
            break;
        default:
            Invalid();
        }
        // Width is a minimum, so a longer field stays whole. The padding is blanks; leading zeros
        // come from the precision, as in `%.4d`.
        const auto wanted = static_cast<std::size_t>(width);
        const std::size_t pad = wanted > field.size() ? wanted - field.size() : 0;
        if (!left) {
            out.append(pad, u' ');
        }
        out += field;
        if (left) {
            out.append(pad, u' ');
        }
    }
    return out;
}

} // namespace

WideString WideFormat(std::u16string_view pattern,
                      std::span<const Variant> args,
                      const TFormatSettings &settings)
{
    return TFormatter(pattern, args, settings).Run();
}

WideString WideFormat(std::u16string_view pattern, std::span<const Variant> args)
{
    return WideFormat(pattern, args, FormatSettings);
}

WideString WideFormat(std::u16string_view pattern, std::initializer_list<Variant> args)
{
    // The span only borrows the list's array, which outlives this call; the returned string owns
    // its text.
    return WideFormat(pattern, std::span<const Variant>(args.begin(), args.size()), FormatSettings);
}

} // namespace kelvara
