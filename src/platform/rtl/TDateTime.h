#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace kelvara {

// A date and time: days since 1899-12-30 00:00, the time of day as the fraction. For
// days before that origin the fraction still counts forward from midnight: -1.25 is
// 1899-12-29 06:00. Years 1 to 9999 of the proleptic Gregorian calendar.
using TDateTime = double;

struct TDateTimeParts
{
    std::int32_t Year = 0;
    std::int32_t Month = 0;
    std::int32_t Day = 0;
    std::int32_t Hour = 0;
    std::int32_t Minute = 0;
    std::int32_t Second = 0;
    std::int32_t Millisecond = 0;

    friend constexpr bool operator==(const TDateTimeParts &, const TDateTimeParts &) = default;
};

// False for parts outside their ranges (year 1..9999, a day the month has, hour 0..23,
// minute and second 0..59, millisecond 0..999).
bool TryEncodeDateTime(const TDateTimeParts &parts, TDateTime &value) noexcept;
// Raises EConvertError "Invalid argument to date encode" where TryEncodeDateTime fails.
TDateTime EncodeDateTime(const TDateTimeParts &parts);

// The parts of `value`, the time rounded to the nearest millisecond (halves to even); false
// for NaN, infinities and values outside years 1..9999.
bool TryDecodeDateTime(TDateTime value, TDateTimeParts &parts) noexcept;
// Raises EConvertError "Invalid date value" where TryDecodeDateTime fails.
TDateTimeParts DecodeDateTime(TDateTime value);

// "yyyymmdd_hhnnss" of `parts`, the stamp file names carry.
std::string CompactDateTimeText(const TDateTimeParts &parts);
// "yyyy-mm-dd hh:nn:ss" of `parts`.
std::string DateTimeText(const TDateTimeParts &parts);

// The system's wall clock in local time, to the millisecond.
TDateTime NowDateTime();
// The local time of the instant `at`, to the millisecond, as NowDateTime gives it.
TDateTime LocalDateTimeAt(std::chrono::system_clock::time_point at);

} // namespace kelvara
