#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>
#include <string_view>

namespace kelvara {

// Durations, time stamps and times since a start moment as text, for cursor readouts,
// time axes and scale editing. Date-time numbers are days since 1899-12-30 with the time
// of day as the fraction (25569 is 1970-01-01); time stamps of data are signed 64-bit
// nanosecond counts since 1970-01-01, 0 meaning no time stamp. Stateless; the unit texts
// come from UnitTexts.h.

// 0 for 0, else the nanoseconds since 1970 rounded half to even (saturating; NaN gives 0).
std::int64_t DateTimeToUnixNanoseconds(double value) noexcept;
// 0 for 0, else the date-time number.
double UnixNanosecondsToDateTime(std::int64_t value) noexcept;
// Truncating division and remainder; EDivByZero for a zero divisor, EIntOverflow for the
// one quotient that does not fit.
void DivModInt64(std::int64_t dividend,
                 std::int64_t divisor,
                 std::int64_t &quotient,
                 std::int64_t &remainder);

// Below one second the number with an SI prefix for the resolution ("250 ms" with the
// unit); otherwise "1d 01:01:01", "1:02:05", "1:05" or "59", with as many decimals as a
// resolution below one second asks for (at most 15; a resolution of 0 takes 15), the
// time unit after plain seconds, and "-" in front of negative durations. The seconds
// are rounded to those decimals before they are split, so 59.999 at 0.01 reads
// "1:00.00". Durations that are not finite or beyond 2^63 seconds give their number text.
WideString DurationToStr(double seconds, double resolution, std::int32_t intDigits, bool showUnit);
// "hh:mm:ss.nnnnnnnnn" of the time of day (whole days dropped), cut to Decimals fraction
// digits (1..9); 0 gives "hh:mm:ss", -1 the same with the seconds cut to tens, -2 "hh:mm",
// -3 the same with the minutes cut to tens, below -3 "hh". "-" for counts <= 0.
WideString NanosecondsToTimeStr(std::int64_t nanoseconds, std::int32_t decimals);
// "yyyy-mm-dd hh:mm:ss.nnnnnnnnn", "-" for 0. Stamps before 1970 show their own day and
// time of day.
WideString UnixNanosecondsToStr(std::int64_t value);
// Start plus the whole seconds as "yyyy-mm-dd hh:mm:ss", with the decimals of a
// resolution below one second rounded as in DurationToStr. EConvertError for a moment
// outside the years 1 to 9999.
WideString DateTimeSecondsToStr(double start, double seconds, double resolution);
// Seconds from a number expression ("-1.5", "100m"), or from "[-]N", "N.f", "M:S[.f]",
// "H:M:S[.f]" or "Nd H:M:S[.f]". EConvertError "Invalid format" when the text has none of
// these forms; a fraction that is no number raises the number conversion's error.
double StrToDuration(std::u16string_view s);
// Seconds between the moment "yyyy-mm-dd hh:mm[:ss]" and Since, as a whole number and an
// absolute value, plus the fraction written after the first "." of S. EConvertError when
// the moment does not read.
double StrToSecondsSince(std::u16string_view s, double since);

} // namespace kelvara
