/*
 * Converts between calendar parts and a day count held in a double, whose fraction is the time of
 * day. The Try functions do the work and leave their output untouched on failure; their plain
 * counterparts raise EConvertError instead. Below zero the fraction still counts forward from
 * midnight, so -1.25 is 06:00 of day -1, and both directions keep to that. Local time is broken
 * down through a per-thread cache of the last second and then encoded like any other parts.
 */
#include "platform/rtl/TDateTime.h"

#include "platform/rtl/Calendar.h"
#include "platform/rtl/Exception.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace kelvara {

namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;
// 0001-01-01 and the day after 9999-12-31.
constexpr double kFirstDay = -693593;
constexpr double kEndDay = 2958466;

} // namespace

bool TryEncodeDateTime(const TDateTimeParts &parts, TDateTime &value) noexcept
{
    // The lower bounds are tested first, so the casts to unsigned never see a negative month or
    // day.
    if (parts.Year < 1 || parts.Year > 9999 || parts.Month < 1 || parts.Month > 12 || parts.Day < 1
        || !IsCivilDate(
            parts.Year, static_cast<unsigned>(parts.Month), static_cast<unsigned>(parts.Day))
        || parts.Hour < 0 || parts.Hour > 23 || parts.Minute < 0 || parts.Minute > 59
        || parts.Second < 0 || parts.Second > 59 || parts.Millisecond < 0
        || parts.Millisecond > 999) {
        return false;
    }
    const auto days = static_cast<double>(DaysFromCivil(
        parts.Year, static_cast<unsigned>(parts.Month), static_cast<unsigned>(parts.Day)));
    // The sum is at most 86,399,999 ms, so the fraction stays below 1 and cannot spill into the
    // next day.
    const double time =
        static_cast<double>(((parts.Hour * 60 + parts.Minute) * 60 + parts.Second) * 1000
                            + parts.Millisecond)
        / static_cast<double>(kMsPerDay);
    // Day -2 at 18:00 becomes -2.75; adding the time would give -1.25, which decodes as 06:00 of
    // day -1.
    value = days >= 0 ? days + time : days - time;
    return true;
}

TDateTime EncodeDateTime(const TDateTimeParts &parts)
{
    TDateTime value = 0;
    if (!TryEncodeDateTime(parts, value)) {
        throw EConvertError(std::string_view("Invalid argument to date encode"));
    }
    return value;
}

bool TryDecodeDateTime(TDateTime value, TDateTimeParts &parts) noexcept
{
    // Negated so that NaN, which fails both comparisons, is refused. The lower limit lies a day
    // below kFirstDay because times on that day go downwards: -693593.5 is its noon.
    if (!(value > kFirstDay - 1 && value < kEndDay)) {
        return false;
    }
    const double whole = std::trunc(value);
    auto days = static_cast<std::int64_t>(whole);
    auto ms = static_cast<std::int64_t>(
        std::nearbyint(std::fabs(value - whole) * static_cast<double>(kMsPerDay)));
    // Rounding to whole milliseconds can reach a full day, which is midnight of the next one.
    // Counting up is right below zero too: -1.9999999999 becomes day 0 at 00:00.
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        ++days;
    }
    // Checked again because that carry can move the last moment of 9999-12-31 to kEndDay.
    if (days < kFirstDay || days >= kEndDay) {
        return false;
    }
    std::int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    CivilFromDays(days, year, month, day);
    parts.Year = static_cast<std::int32_t>(year);
    parts.Month = static_cast<std::int32_t>(month);
    parts.Day = static_cast<std::int32_t>(day);
    // For example, 45,296,789 ms gives 12:34:56.789; the hour needs no remainder since `ms` is
    // below one day.
    parts.Millisecond = static_cast<std::int32_t>(ms % 1000);
    parts.Second = static_cast<std::int32_t>(ms / 1000 % 60);
    parts.Minute = static_cast<std::int32_t>(ms / 60000 % 60);
    parts.Hour = static_cast<std::int32_t>(ms / 3600000);
    return true;
}

TDateTimeParts DecodeDateTime(TDateTime value)
{
    TDateTimeParts parts;
    if (!TryDecodeDateTime(value, parts)) {
        throw EConvertError(std::string_view("Invalid date value"));
    }
    return parts;
}

namespace {

std::string DateTimePartsText(const char *format, const TDateTimeParts &parts)
{
    char text[32];
    std::snprintf(text,
                  sizeof text,
                  format,
                  parts.Year,
                  parts.Month,
                  parts.Day,
                  parts.Hour,
                  parts.Minute,
                  parts.Second);
    return text;
}

} // namespace

std::string CompactDateTimeText(const TDateTimeParts &parts)
{
    return DateTimePartsText("%04d%02d%02d_%02d%02d%02d", parts);
}

std::string DateTimeText(const TDateTimeParts &parts)
{
    return DateTimePartsText("%04d-%02d-%02d %02d:%02d:%02d", parts);
}

TDateTime NowDateTime()
{
    return LocalDateTimeAt(std::chrono::system_clock::now());
}

TDateTime LocalDateTimeAt(std::chrono::system_clock::time_point at)
{
    using namespace std::chrono;
    const std::time_t seconds = system_clock::to_time_t(at);
    // Breaking a second down into local time takes a locked look into the time-zone rules
    // (about 0.2 µs), and instruments stamp every block: each thread keeps the breakdown of
    // the last second it asked for, which is the same for every instant in that second.
    struct TLastSecond
    {
        std::time_t Seconds = 0;
        // Tells an unused cache from one holding second 0, which is a valid time.
        bool Known = false;
        std::tm Local{};
    };
    thread_local TLastSecond last;
    if (!last.Known || last.Seconds != seconds) {
        std::tm local{};
        localtime_r(&seconds, &local);
        last = {seconds, true, local};
    }
    const std::tm &local = last.Local;
    // Taken from `at` on each call, since the cached breakdown knows only whole seconds.
    const auto ms = duration_cast<milliseconds>(at.time_since_epoch()).count() % 1000;
    TDateTimeParts parts;
    parts.Year = local.tm_year + 1900;
    parts.Month = local.tm_mon + 1;
    parts.Day = local.tm_mday;
    parts.Hour = local.tm_hour;
    parts.Minute = local.tm_min;
    // A leap second reads as the last second of its minute.
    parts.Second = local.tm_sec > 59 ? 59 : local.tm_sec;
    parts.Millisecond = static_cast<std::int32_t>(ms < 0 ? ms + 1000 : ms);
    return EncodeDateTime(parts);
}

} // namespace kelvara
