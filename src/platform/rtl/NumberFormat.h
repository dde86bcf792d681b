#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>
#include <string_view>

namespace kelvara {

// Separators used when numbers are written as text or read from text.
struct TFormatSettings
{
    char16_t DecimalSeparator = u'.';
    char16_t ThousandSeparator = u',';
};

// The program's own number format: "." as decimal separator whatever the user's locale,
// as files, ini values and descriptions require. Constant for the life of the process.
extern const TFormatSettings FormatSettings;

// The value of a hexadecimal digit of either case; -1 for any other character.
int HexDigitValue(char16_t c) noexcept;

WideString IntToStr(std::int32_t value);
WideString IntToStr(std::uint32_t value);
WideString IntToStr(std::int64_t value);
WideString IntToStr(std::uint64_t value);

// Integer text: blanks at both ends, an optional sign, then decimal digits or hexadecimal
// digits after "$" or "0x". Hexadecimal texts may fill the whole width of the type (so
// "$FFFFFFFF" is -1 as a 32-bit value); decimal texts must lie in the type's range.
bool TryStrToInt(std::u16string_view text, std::int32_t &value) noexcept;
bool TryStrToInt64(std::u16string_view text, std::int64_t &value) noexcept;
// No sign but "+"; decimal texts up to 18446744073709551615.
bool TryStrToUInt64(std::u16string_view text, std::uint64_t &value) noexcept;
// As the Try forms; raise EConvertError "'<text>' is not a valid integer value".
std::int32_t StrToInt(std::u16string_view text);
std::int64_t StrToInt64(std::u16string_view text);

// General format with 15 significant digits: fixed notation while the number has at most
// 15 integer digits and is at least 0.0001, scientific otherwise ("1E20", "1.5E-7");
// trailing zeros dropped, -0 written as "0", NaN as "NAN", infinities as "INF"/"-INF".
WideString FloatToStr(double value);
WideString FloatToStr(double value, const TFormatSettings &settings);
// The general format with `precision` significant digits (1..17); 7 suits Single values.
WideString FloatToStrGeneral(double value, int precision, const TFormatSettings &settings);

// Float text: blanks at both ends, an optional sign, digits with at most one decimal
// separator (at least one digit in all), an optional exponent "E"/"e" with optional sign
// and digits; also "NAN", "INF", "-INF" as FloatToStr writes them (any letter case).
// A value too large for a double fails; one too small becomes zero.
bool TryStrToFloat(std::u16string_view text, double &value) noexcept;
bool TryStrToFloat(std::u16string_view text,
                   double &value,
                   const TFormatSettings &settings) noexcept;
// As the Try forms; raise EConvertError "'<text>' is not a valid floating point value".
double StrToFloat(std::u16string_view text);
double StrToFloat(std::u16string_view text, const TFormatSettings &settings);

} // namespace kelvara
