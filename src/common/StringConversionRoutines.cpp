/*
 * Turns doubles into user-facing decimal text with SI, binary or exponent prefixes, and works out
 * how many digits a resolution justifies. ShortestDigits expands a double into decimal digits, and
 * RoundToDigits rounds that digit string, so no rounding happens in binary. Two paths build on
 * this pair: SINumber picks a power-of-1000 group and places the point for the SI functions, while
 * FixedText writes plain or scientific text for the resolution, fixed and binary-prefix functions.
 * A number and its prefix can be requested by separate calls, which agree only when given the same
 * arguments. The decimal separator is read from FormatSettings at the time of each call.
 */
#include "common/StringConversionRoutines.h"

#include "common/SIPrefixes.h"
#include "platform/rtl/CheckedMath.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/NumberFormat.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <string>

namespace kelvara {

char16_t DigitGroupSeparator = 0x2009;

namespace {

// A finite value as its shortest decimal expansion that reads back to the same double:
// value = ±0.d1d2d3... × 10^(PointExponent + 1), that is d1 stands at 10^PointExponent.
struct TDecimalDigits
{
    bool Negative = false;
    std::string Digits; // no leading zero; "0" for zero
    std::int32_t PointExponent = 0;
};

// Digits of a mantissa rounded to a count of significant digits: value ≈ Mantissa ×
// 10^Exponent, Exponent being that of the last digit.
struct TRoundedDigits
{
    std::string Mantissa;
    std::int32_t Exponent = 0;
};

// Reads the digits and exponent back out of the scientific text of to_chars: 12345.6 prints as
// "1.23456e+04" and becomes Digits "123456" with PointExponent 4. Zero prints as "0e+00" and
// becomes "0" with exponent 0, so Digits has at least one character, which RoundToDigits relies on
// when it reads Digits[0].
TDecimalDigits ShortestDigits(double value)
{
    if (!std::isfinite(value)) {
        // The scientific text of a non-finite value has no exponent to read.
        throw EConvertError(u"'' is not a valid integer value");
    }
    TDecimalDigits result;
    // The comparison with zero drops the sign of negative zero, which would otherwise print as
    // "-0".
    result.Negative = std::signbit(value) && value != 0;
    // A shortest scientific double needs at most 17 digits plus sign, point and exponent, so 64
    // characters cannot run out and the error code needs no check.
    char buffer[64];
    const auto [end, ec] = std::to_chars(
        buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    (void)ec;
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t e = text.find('e');
    for (char ch : text.substr(0, e)) {
        if (ch != '.') {
            result.Digits += ch;
        }
    }
    // from_chars accepts a leading minus but not a plus, so a "+" after the "e" is stepped over
    // while a "-" is left for it to read.
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1),
                    text.data() + text.size(),
                    result.PointExponent);
    return result;
}

// Rounds half away from zero on the expansion to `count` significant digits. A count of
// zero or less rounds at a position above the first digit: the result is "1" one place
// above it when the first digit is 5 or more, else "0".
TRoundedDigits RoundToDigits(const TDecimalDigits &value, std::int32_t count)
{
    TRoundedDigits result;
    if (count <= 0) {
        // With count 0 the first digit decides alone: 0.07 gives "1" at exponent -1 (0.1), 0.04
        // gives "0". With a negative count the value is below a tenth of the rounding position and
        // cannot round up.
        const bool up = count == 0 && value.Digits[0] >= '5';
        result.Mantissa.assign(1, up ? '1' : '0');
        result.Exponent = up ? value.PointExponent + 1 : value.PointExponent - count + 1;
        return result;
    }
    const auto size = static_cast<std::size_t>(count);
    result.Mantissa = value.Digits.substr(0, size);
    std::int32_t pointExponent = value.PointExponent;
    if (value.Digits.size() > size && value.Digits[size] >= '5') {
        std::size_t i = size;
        // Trailing nines turn into zeros until a digit can take the carry.
        while (i > 0 && result.Mantissa[i - 1] == '9') {
            result.Mantissa[--i] = '0';
        }
        // All digits were nines: 9996 to 3 digits passes through "000" and "1000" to "100". The
        // dropped zero keeps the length at count, and the raised exponent makes up for it, giving
        // 100 × 10^2.
        if (i == 0) {
            result.Mantissa.insert(result.Mantissa.begin(), '1');
            result.Mantissa.pop_back();
            ++pointExponent;
        } else {
            ++result.Mantissa[i - 1];
        }
    }
    // An expansion shorter than count is padded with zeros, so callers can work out point
    // positions from count alone.
    result.Mantissa.resize(size, '0');
    result.Exponent = pointExponent - count + 1;
    return result;
}

// Magnitudes below 1e-12 as a single-precision value show as zero.
const double TinyMagnitude = static_cast<double>(1e-12f);

// NaN and infinities compare as not tiny, so they go on to ShortestDigits, which raises for them.
bool IsTiny(double value)
{
    return std::fabs(value) < TinyMagnitude;
}

WideString ZeroText(std::int32_t decimals, bool keepTrailingZeros)
{
    WideString text = u"0";
    if (keepTrailingZeros && decimals > 0) {
        text += FormatSettings.DecimalSeparator;
        text.append(static_cast<std::size_t>(decimals), u'0');
    }
    return text;
}

WideString AsciiToWide(std::string_view text)
{
    return WideString(text.begin(), text.end());
}

// Thin-space groups: decimals after every third one when more than four remain, integer
// digits before every third one from the right when there are more than four.
WideString GroupDigits(const WideString &number)
{
    const std::size_t start = !number.empty() && number.front() == u'-' ? 1 : 0;
    const std::size_t separator = number.find(FormatSettings.DecimalSeparator, start);
    const std::size_t intEnd = separator == number.npos ? number.size() : separator;
    const std::size_t intDigits = intEnd - start;
    WideString result(number.substr(0, start));
    for (std::size_t i = start; i < intEnd; ++i) {
        const std::size_t fromRight = intEnd - i;
        if (intDigits > 4 && i > start && fromRight % 3 == 0) {
            result += DigitGroupSeparator;
        }
        result += number[i];
    }
    if (separator == number.npos) {
        return result;
    }
    result += number[separator];
    const std::size_t decimals = number.size() - separator - 1;
    for (std::size_t k = 0; k < decimals; ++k) {
        if (decimals > 4 && k > 0 && k % 3 == 0) {
            result += DigitGroupSeparator;
        }
        result += number[separator + 1 + k];
    }
    return result;
}

struct TSINumber
{
    WideString Number; // sign, digits and decimal separator, no prefix
    // Power of 1000 taken out of Number.
    std::int32_t Group = 0;
};

// The number part and group of the SI formatters; `minDigits` < 0 means no floor.
TSINumber SINumber(double value,
                   std::int32_t digits,
                   std::int32_t decimals,
                   bool keepTrailingZeros,
                   bool grouping,
                   std::int32_t minDigits)
{
    const TDecimalDigits expansion = ShortestDigits(value);
    TRoundedDigits rounded = RoundToDigits(expansion, digits);
    const std::int32_t c = rounded.Exponent;
    // Remainder with the sign of the dividend, as the shift into the next group needs.
    std::int32_t shift = (c + decimals - 300) % 3;
    TSINumber result;
    result.Group = (c + decimals - shift) / 3;
    if (minDigits >= 0) {
        // The floor cannot ask for more digits than the caller allowed in total.
        minDigits = std::min(minDigits, digits);
        // Digits that the shift would cut are turned into decimals instead. 1234.56 with 4 digits
        // and 2 decimals has shift -1 and would show "1.23"; a floor of 4 raises decimals to 3 and
        // shift to 0, giving "1.235".
        if (shift < 0 && digits + shift < minDigits) {
            decimals += minDigits - digits - shift;
            shift = minDigits - digits;
        }
    }
    if (shift < 0) {
        digits += shift;
        // Rounds again from the full expansion, not from the mantissa already rounded, since
        // rounding twice could push a value up wrongly.
        rounded = RoundToDigits(expansion, digits);
        if (rounded.Exponent != c - shift) {
            // Rounding carried into a further digit (99960 to 2 digits): keep reading the
            // mantissa against the exponent of the group.
            rounded.Mantissa += '0';
            ++digits;
        }
    }
    std::string mantissa = rounded.Mantissa;
    if (decimals > 0) {
        std::int32_t removed = 0;
        if (!keepTrailingZeros) {
            // The limit on removed confines the stripping to decimals, so zeros of the integer
            // part survive. 12000 with 4 digits and 2 decimals has "1200", loses two zeros and
            // shows "12".
            while (removed < decimals && !mantissa.empty() && mantissa.back() == '0') {
                mantissa.pop_back();
                ++removed;
            }
        }
        // When every decimal was stripped no point is written. Otherwise its place is counted from
        // the front, so zeros removed at the end do not move it.
        if (removed < decimals) {
            const std::int32_t at =
                std::clamp(digits - decimals, 0, static_cast<std::int32_t>(mantissa.size()));
            mantissa.insert(static_cast<std::size_t>(at), 1, '.');
        }
    }
    WideString number = expansion.Negative ? u"-" : u"";
    for (char ch : mantissa) {
        number += ch == '.' ? FormatSettings.DecimalSeparator : static_cast<char16_t>(ch);
    }
    result.Number = grouping ? GroupDigits(number) : number;
    return result;
}

// The blank is there even for group 0, so a unit can be appended directly.
WideString PrefixSuffix(const TSINumber &parts)
{
    WideString text = u" ";
    if (parts.Group != 0) {
        text += SIPrefixText(parts.Group);
    }
    return text;
}

// The magnitude must be above zero, as the logarithm of 0 is minus infinity; callers rule that out
// first.
std::int32_t FloorLog10(double magnitude)
{
    return TruncTo<std::int32_t>(std::floor(std::log10(magnitude)));
}

// Fixed-point text with at most Precision significant digits and exactly Decimals
// decimals; scientific ("1.5E20") when the integer part needs more than Precision digits.
WideString FixedText(double value, std::int32_t precision, std::int32_t decimals)
{
    decimals = std::max(decimals, 0);
    precision = std::max(precision, 1);
    const TDecimalDigits expansion = ShortestDigits(value);
    const TRoundedDigits byPrecision = RoundToDigits(expansion, precision);
    // Number of integer digits after rounding, so a carry counts: 999999.5 with precision 6 rounds
    // to seven integer digits and is written as "1E6".
    const std::int32_t intDigits = byPrecision.Exponent + precision;
    if (value != 0 && intDigits > precision) {
        std::string digits = byPrecision.Mantissa;
        while (digits.size() > 1 && digits.back() == '0') {
            digits.pop_back();
        }
        WideString text = expansion.Negative ? u"-" : u"";
        text += static_cast<char16_t>(digits[0]);
        if (digits.size() > 1) {
            text += FormatSettings.DecimalSeparator;
            text += AsciiToWide(std::string_view(digits).substr(1));
        }
        text += u'E';
        text += IntToStr(intDigits - 1);
        return text;
    }
    // Round at the last decimal, or earlier when Precision is the tighter limit.
    const std::int32_t firstDigitExponent = expansion.PointExponent;
    // The second term counts the digits from the first one down to the last decimal. 0.0456 with 2
    // decimals keeps one digit and gives "0.05". The term can be zero or negative for small
    // values, which RoundToDigits handles.
    const std::int32_t count =
        value == 0 ? 0 : std::min(precision, firstDigitExponent + 1 + decimals);
    const TRoundedDigits rounded = RoundToDigits(expansion, count);
    // Digits at exponents from max(top, 0) down to -decimals; zero has its one digit at 0.
    const std::int32_t top =
        value == 0 ? 0 : rounded.Exponent + static_cast<std::int32_t>(rounded.Mantissa.size()) - 1;
    // Positions outside the mantissa read as zero, which supplies both the leading zeros of small
    // values and the decimals beyond the precision limit.
    auto digitAt = [&](std::int32_t exponent) -> char {
        const std::int32_t index = top - exponent;
        if (value == 0 || index < 0
            || index >= static_cast<std::int32_t>(rounded.Mantissa.size())) {
            return '0';
        }
        return rounded.Mantissa[static_cast<std::size_t>(index)];
    };
    std::string digits;
    for (std::int32_t exponent = std::max(top, 0); exponent >= -decimals; --exponent) {
        if (exponent == -1) {
            digits += '.';
        }
        digits += digitAt(exponent);
    }
    // A negative value that rounds away entirely shows without a sign: -0.004 with 2 decimals
    // gives "0.00".
    const bool allZero = digits.find_first_not_of("0.") == std::string::npos;
    WideString text = expansion.Negative && !allZero ? u"-" : u"";
    for (char ch : digits) {
        text += ch == '.' ? FormatSettings.DecimalSeparator : static_cast<char16_t>(ch);
    }
    return text;
}

// Decimal digits needed to tell 2^bits steps apart, rounded up: 16 bits give 4.8 and so 5. Zero
// bits select 6 digits, and counts outside 1 to 64 select 20.
std::int32_t PrecisionForBits(std::int32_t bits)
{
    if (bits == 0) {
        return 6;
    }
    if (bits < 0 || bits > 64) {
        return 20;
    }
    return static_cast<std::int32_t>(std::ceil(bits * std::log10(2.0)));
}

} // namespace

WideString SIPrefixText(std::int32_t group)
{
    if (group < LowestSIPrefixGroup) {
        // IntToStr supplies the minus sign here, whereas the branch for large groups has to write
        // its plus.
        return u"e" + IntToStr(3 * group);
    }
    if (group > HighestSIPrefixGroup) {
        return u"e+" + IntToStr(3 * group);
    }
    if (group == 0) {
        return {};
    }
    return WideString(1, SIPrefixLetter(group));
}

WideString
FloatToStrSI(double value, std::int32_t digits, std::int32_t decimals, bool keepTrailingZeros)
{
    if (IsTiny(value)) {
        return ZeroText(decimals, keepTrailingZeros) + u" ";
    }
    const TSINumber parts =
        SINumber(value, digits, decimals, keepTrailingZeros, /*grouping=*/false, -1);
    return parts.Number + PrefixSuffix(parts);
}

WideString FloatToStrSIW(double value,
                         std::int32_t digits,
                         std::int32_t decimals,
                         std::int32_t flags,
                         std::int32_t minDigits)
{
    // With both siNoPrefix and siPrefixOnly set the result is empty.
    const bool noPrefix = (flags & siNoPrefix) != 0;
    const bool prefixOnly = (flags & siPrefixOnly) != 0;
    const bool keepZeros = (flags & siKeepTrailingZeros) != 0;
    if (IsTiny(value)) {
        if (prefixOnly) {
            return {};
        }
        WideString text = ZeroText(decimals, keepZeros);
        if (!noPrefix) {
            text += u' ';
        }
        return text;
    }
    const TSINumber parts = SINumber(value,
                                     digits,
                                     decimals,
                                     keepZeros,
                                     /*grouping=*/(flags & siNoGrouping) == 0,
                                     std::max(minDigits, 0));
    WideString text = prefixOnly ? WideString() : parts.Number;
    if (!noPrefix) {
        text += prefixOnly ? SIPrefixText(parts.Group) : PrefixSuffix(parts);
    }
    return text;
}

WideString
FloatToStrSIResolution(double value, double resolution, std::int32_t intDigits, std::int32_t flags)
{
    // The resolution sets both the digit count and its floor, so the prefix cannot hide justified
    // digits. 1234.5 with resolution 0.5 and 3 integer digits gives d = 5 and 2 decimals, which
    // the floor widens to 4: "1.2345 k".
    const std::int32_t d = DigitsForResolution(value, resolution);
    const std::int32_t digits = std::max(d, intDigits);
    return FloatToStrSIW(value, digits, digits - intDigits, flags | siKeepTrailingZeros, d);
}

WideString FloatToStrSIMantissa(double value,
                                std::int32_t digits,
                                std::int32_t decimals,
                                bool keepTrailingZeros)
{
    if (IsTiny(value)) {
        return ZeroText(decimals, keepTrailingZeros);
    }
    return SINumber(value, digits, decimals, keepTrailingZeros, /*grouping=*/false, -1).Number;
}

std::int32_t SIExponentGroup(double value, std::int32_t digits, std::int32_t decimals)
{
    if (IsTiny(value)) {
        return 0;
    }
    // Runs the full formatting so that a carry into the next digit affects the group just as it
    // does in the text.
    return SINumber(value, digits, decimals, /*keepTrailingZeros=*/false, /*grouping=*/false, -1)
        .Group;
}

WideString SIPrefixFor(double value, std::int32_t digits, std::int32_t decimals)
{
    return SIPrefixText(SIExponentGroup(value, digits, decimals));
}

TResolutionScale
ScaleForResolution(double value, std::int32_t bits, double range1, double range2, bool fitToValue)
{
    TResolutionScale scale{};
    scale.Precision = PrecisionForBits(bits);
    // The value takes part as well, so one outside the range widens the scale.
    const double magnitude = std::max({std::fabs(range1), std::fabs(range2), std::fabs(value)});
    const std::int32_t m = magnitude == 0 ? 0 : FloorLog10(magnitude);
    // Large values keep group 0 until their integer part outgrows the precision; values below 1
    // move down at once. With precision 5, 2000000 (m = 6) gets group 1, and 0.02 (m = -2) gets
    // group -1, to be shown as 20 with 3 decimals.
    if (m + 1 > scale.Precision) {
        scale.Group = (m - scale.Precision) / 3 + 1;
    } else if (m < 0) {
        scale.Group = (m + 1) / 3 - 1;
    }
    scale.Decimals = scale.Precision - m + 3 * scale.Group - 1;
    if (fitToValue && value != 0) {
        // Moves up further when the scaled value has more than three integer digits. In the
        // example of 2000000, o is 3, so group 1 with 1 decimal becomes group 2 with 4 decimals:
        // "2.0000", with the same number of digits as before.
        const std::int32_t o = FloorLog10(std::fabs(value)) - 3 * scale.Group;
        if (o + 1 > 3) {
            scale.Group += o / 3;
            scale.Decimals += 3 * (o / 3);
        }
    }
    // Raising to the absolute group and then dividing or multiplying avoids negative powers of
    // 1000, which have no exact double.
    const double power = std::pow(1000.0, std::abs(scale.Group));
    scale.ScaledValue = scale.Group >= 0 ? value / power : value * power;
    return scale;
}

WideString FloatToStrForResolution(
    double value, std::int32_t bits, double range1, double range2, bool fitToValue)
{
    const TResolutionScale scale = ScaleForResolution(value, bits, range1, range2, fitToValue);
    return FixedText(scale.ScaledValue, scale.Precision, scale.Decimals);
}

WideString FloatToStrFixed(double value, std::int32_t precision, std::int32_t decimals)
{
    return FixedText(value, precision, decimals);
}

WideString
PrefixForResolution(double value, std::int32_t bits, double range1, double range2, bool fitToValue)
{
    return SIPrefixText(ScaleForResolution(value, bits, range1, range2, fitToValue).Group);
}

WideString
FloatToStrBinaryPrefix(double value, std::int32_t precision, std::int32_t digits, bool keepDecimals)
{
    static const char16_t *const Prefixes[] = {
        u"", u"Ki", u"Mi", u"Gi", u"Ti", u"Pi", u"Ei", u"Zi", u"Yi"};
    if (!std::isfinite(value)) {
        throw EConvertError(u"'' is not a valid integer value");
    }
    int n = 0;
    WideString text;
    // Besides skipping the prefix, this keeps zero away from ilogb. Without keepDecimals the value
    // is rounded to a whole number: 12.7 shows as "13 ".
    if (std::fabs(value) < 1024) {
        text = FixedText(value, precision, keepDecimals ? digits : 0);
    } else {
        // Ten binary exponents make one prefix step: 1536 has exponent 10, so n is 1 and the
        // scaled value 1.5. The limit 8 is the last index of Prefixes.
        n = std::min(std::ilogb(value) / 10, 8);
        text = FixedText(std::ldexp(value, -10 * n), precision, digits);
    }
    const char16_t separator = FormatSettings.DecimalSeparator;
    const bool scientific = text.find(u'E') != text.npos;
    if (!keepDecimals) {
        // Zeros are stripped only behind a separator; otherwise "100" would lose integer digits
        // and "1E20" part of its exponent.
        if (!scientific && text.find(separator) != text.npos) {
            while (text.back() == u'0') {
                text.pop_back();
            }
            if (text.back() == separator) {
                text.pop_back();
            }
        }
    } else if (digits > 0 && !scientific) {
        const std::size_t at = text.find(separator);
        if (at == text.npos) {
            text += separator;
            text.append(static_cast<std::size_t>(digits), u'0');
        } else {
            const std::size_t have = text.size() - at - 1;
            if (have < static_cast<std::size_t>(digits)) {
                text.append(static_cast<std::size_t>(digits) - have, u'0');
            }
        }
    }
    text += u' ';
    text += Prefixes[n];
    return text;
}

WideString
FloatToStrPrefix(double value, std::int32_t digits, std::int32_t decimals, bool keepTrailingZeros)
{
    // The range test must come before the cast, which is undefined for negative values or from
    // 2^64 up. NaN fails it and reaches FloatToStrSI, which raises.
    if (value >= 1 && value < 0x1p64 && std::trunc(value) == value
        && std::has_single_bit(static_cast<std::uint64_t>(value))) {
        return FloatToStrBinaryPrefix(value, digits, decimals, keepTrailingZeros);
    }
    return FloatToStrSI(value, digits, decimals, keepTrailingZeros);
}

std::int32_t DigitsForResolution(double value, double resolution)
{
    // NaN needs its own test because comparisons with it are false. Past both guards the two
    // magnitudes are finite and above zero, as FloorLog10 requires.
    if (std::isnan(value) || std::isnan(resolution) || std::fabs(value) <= std::fabs(resolution)) {
        return 0;
    }
    if (resolution == 0 || !std::isfinite(value) || !std::isfinite(resolution)) {
        return 16;
    }
    // Counts the decimal places from the first digit of the value to that of the resolution: 12.3
    // with resolution 0.05 gives 1 - (-2) + 1 = 4.
    return FloorLog10(std::fabs(value)) - FloorLog10(std::fabs(resolution)) + 1;
}

bool ReciprocalWithError(double value, double error, double &reciprocal, double &reciprocalError)
{
    const double low = std::min(value - error, value + error);
    const double high = std::max(value - error, value + error);
    // Written as a negated condition so that NaN bounds also return false.
    if (!(low > 0 || high < 0)) {
        return false;
    }
    const double r = 1 / value;
    // Takes the end of the interval nearer to zero, where the reciprocal deviates most: 4 ± 1
    // gives 1/3 - 1/4, about 0.083, against 0.05 at the other end.
    const double e = 1 / (std::fabs(value) - error) - std::fabs(r);
    if (!std::isfinite(r) || !std::isfinite(e)) {
        return false;
    }
    // The outputs are written only after all checks, so they keep their values when the result is
    // false.
    reciprocal = r;
    reciprocalError = e;
    return true;
}

} // namespace kelvara
