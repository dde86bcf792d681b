#pragma once

#include <cstdint>

namespace kelvara {

// The proleptic Gregorian calendar over day numbers counted from 1899-12-30 (day 0), the
// whole part of a TDateTime. Safe on any thread.

// The civil date of day number `days`.
void CivilFromDays(std::int64_t days, std::int64_t &year, unsigned &month, unsigned &day);
// Whether the civil date exists (month 1..12, day within the month, 29 February in leap
// years only).
bool IsCivilDate(std::int64_t year, unsigned month, unsigned day) noexcept;
// The day number of a civil date (month 1..12, day 1..31; not checked).
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day);

} // namespace kelvara
