/*
 * Converts between day numbers and civil dates with integer arithmetic alone, by splitting time
 * into 400-year eras of 146097 days. Both directions count years from 1 March, which puts the leap
 * day at the end of a year.
 */
#include "platform/rtl/Calendar.h"

namespace kelvara {

namespace {

constexpr std::int64_t kDaysFrom1970To1899 = -25569;

} // namespace

void CivilFromDays(std::int64_t days, std::int64_t &year, unsigned &month, unsigned &day)
{
    std::int64_t z = days + 719468 + kDaysFrom1970To1899;
    // Rounds the era down for negative days too, so that doe stays within 0..146096.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp counts months from March. Day 0 gives doy 304, mp 9 and day 30, hence 1899-12-30.
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
}

bool IsCivilDate(std::int64_t year, unsigned month, unsigned day) noexcept
{
    static constexpr unsigned kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month >= 1 && month <= 12 && day >= 1 && day <= kMonthDays[month - 1]
           && (month != 2 || day != 29 || leap);
}

std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day)
{
    // January and February belong to the year that began the March before.
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yoe = static_cast<unsigned>(year - era * 400);
    const unsigned doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468 - kDaysFrom1970To1899;
}

} // namespace kelvara
