#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace kelvara {

// Numbers as users see and type them: decimal texts with SI prefixes ("12.35 k"), binary
// prefixes ("32 Ki"), small expressions with prefixes ("1k5", "2*(3+4)", "100m"), version
// texts and lists of numbers. The decimal separator is that of FormatSettings. Stateless,
// safe on any thread, apart from the start-up setting DigitGroupSeparator.
//
// The decimal formatters end the number with one blank and the prefix, so that callers
// only append the unit. They expect finite values (EConvertError otherwise).

// Separator of digit groups in FloatToStrSIW: U+2009 THIN SPACE.
extern char16_t DigitGroupSeparator;

// Flags of FloatToStrSIW, ORed.
constexpr std::int32_t siNoPrefix = 1;   // no blank and no prefix after the number
constexpr std::int32_t siPrefixOnly = 2; // the prefix alone, no number and no blank
constexpr std::int32_t siNoGrouping = 4; // no digit groups
constexpr std::int32_t siKeepTrailingZeros = 8;

// Value with at most Digits significant digits and at most Decimals decimals, the
// exponent moved into a decimal prefix: 12345.6 with 4 and 2 gives "12.35 k". Magnitudes
// below 1e-12 give "0 ".
WideString
FloatToStrSI(double value, std::int32_t digits, std::int32_t decimals, bool keepTrailingZeros);
// As FloatToStrSI with flags; MinDigits is a floor on the digits shown: where the prefix
// would cut the digits below it, more decimals are shown instead.
WideString FloatToStrSIW(double value,
                         std::int32_t digits,
                         std::int32_t decimals,
                         std::int32_t flags,
                         std::int32_t minDigits);
// Value with as many digits as Resolution justifies and IntDigits integer digits.
WideString
FloatToStrSIResolution(double value, double resolution, std::int32_t intDigits, std::int32_t flags);
// The number part of FloatToStrSI alone.
WideString FloatToStrSIMantissa(double value,
                                std::int32_t digits,
                                std::int32_t decimals,
                                bool keepTrailingZeros);
// The power-of-1000 group that FloatToStrSI uses; 0 below 1e-12.
std::int32_t SIExponentGroup(double value, std::int32_t digits, std::int32_t decimals);
WideString SIPrefixFor(double value, std::int32_t digits, std::int32_t decimals);
// "p" .. "E" for groups -4..6, empty for 0; "e-15", "e+21" and so on outside.
WideString SIPrefixText(std::int32_t group);

// Display scale of a value measured with a known bit resolution over a range.
struct TResolutionScale
{
    std::int32_t Precision; // significant digits
    std::int32_t Decimals;
    std::int32_t Group; // power of 1000
    double ScaledValue; // the value divided by 1000^Group
};

TResolutionScale
ScaleForResolution(double value, std::int32_t bits, double range1, double range2, bool fitToValue);
WideString FloatToStrForResolution(
    double value, std::int32_t bits, double range1, double range2, bool fitToValue);
WideString
PrefixForResolution(double value, std::int32_t bits, double range1, double range2, bool fitToValue);

// Fixed-point text with at most Precision significant digits and exactly Decimals
// decimals, trailing zeros kept: 12.5 with 6 and 3 gives "12.500"; scientific ("1.5E20")
// when the integer part needs more than Precision digits.
WideString FloatToStrFixed(double value, std::int32_t precision, std::int32_t decimals);

// Value / 1024^n with a binary prefix ("1.5 Ki"); below 1024 no prefix. Magnitudes beyond
// the last prefix are shown in "Yi".
WideString FloatToStrBinaryPrefix(double value,
                                  std::int32_t precision,
                                  std::int32_t digits,
                                  bool keepDecimals);
// Binary-prefix text for positive whole powers of two, FloatToStrSI for everything else.
WideString
FloatToStrPrefix(double value, std::int32_t digits, std::int32_t decimals, bool keepTrailingZeros);
// Significant digits that Resolution justifies for Value: 0 when |Value| <= |Resolution|
// or either is NaN, 16 when Resolution is 0 or the arithmetic fails.
std::int32_t DigitsForResolution(double value, double resolution);
// 1/Value and its uncertainty; false when Value ± Error contains 0 or the arithmetic fails.
bool ReciprocalWithError(double value, double error, double &reciprocal, double &reciprocalError);

// Number expressions: blanks are ignored; "+", "-", "*", "/" with the usual precedence,
// left to right within a level; parentheses (also after a sign); signs after an operator;
// SI prefix letters in the number ("1k5", "1.5k", "100m", "2µ", "2u"). Failures raise
// EConvertError "'<text>' is not a valid floating point value" naming the failing part;
// "1/0" raises EZeroDivide and an overflowing result EOverflow.
double StrToFloatEx(std::u16string_view s);
// The same with integer arithmetic ("/" truncates toward zero) and the prefixes k, M, G, T,
// P standing for zeros ("1.5k" is 1500); EConvertError "'<text>' is not a valid integer
// value", EDivByZero, and EIntOverflow when the result leaves the type.
std::int32_t StrToIntEx(std::u16string_view s);
std::int64_t StrToInt64Ex(std::u16string_view s);
// False, and Value unchanged, when the conversion raised any error.
bool TryStrToFloatEx(std::u16string_view s, double &value);
bool TryStrToIntEx(std::u16string_view s, std::int32_t &value);

// Four 16-bit parts joined by ".", the first in bits 48-63. StrToVersion gives 0 for any
// text it cannot read, also for parts beyond 65535 and for more than four parts.
std::uint64_t StrToVersion(std::u16string_view s);
WideString VersionToStr(std::uint64_t version);

// Decimal text with "0" put in front up to MinWidth characters.
WideString IntToStrZeroPad(std::int32_t value, std::int32_t minWidth);

// Lists split with SplitString (an empty text gives an empty list), each field converted
// with StrToFloatEx, StrToIntEx or StrToBool; the first failing field raises. The 2D forms
// split at Separator and read each part as a list separated by ",".
std::vector<double> StrToDoubleArray(std::u16string_view s, char16_t separator);
// Each value times 2^FractionBits, rounded half to even.
std::vector<std::int64_t>
StrToFixedPointArray(std::u16string_view s, char16_t separator, std::int32_t fractionBits);
std::vector<std::vector<std::int64_t>>
StrToFixedPointArray2D(std::u16string_view s, char16_t separator, std::int32_t fractionBits);
// Each integer plus Offset, keeping the low 8 bits.
std::vector<std::uint8_t>
StrToByteArray(std::u16string_view s, char16_t separator, std::int32_t offset);
std::vector<std::vector<std::uint8_t>>
StrToByteArray2D(std::u16string_view s, char16_t separator, std::int32_t offset);
std::vector<bool> StrToBoolArray(std::u16string_view s, char16_t separator);

} // namespace kelvara
