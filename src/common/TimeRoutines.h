#pragma once

#include "platform/rtl/TDateTime.h"
#include "platform/rtl/WideString.h"

namespace kelvara {

// The program's clock in seconds. May be called from any thread.

// Seconds of the program clock (platform/messages): an arbitrary origin, never going
// backwards.
double GetTimeSeconds();
// The current date and time in seconds since 1899-12-30: GetTimeSeconds plus the offset
// that SyncTimeBase took from the wall clock. It keeps rising with the program clock when
// the system's wall clock is set back later. The first call without SyncTimeBase takes
// the offset itself.
double GetNowSeconds();
// Takes the wall clock and GetTimeSeconds and keeps their difference as the offset of
// GetNowSeconds; answers GetTimeSeconds.
double SyncTimeBase();

// The wall clock SyncTimeBase reads (local time); nullptr restores the system's.
using TWallClock = TDateTime (*)();
void SetWallClock(TWallClock clock) noexcept;

// Seconds since 1899-12-30 as "YYYYMMDD_HHNNSS-ZZZ" (milliseconds rounded), for the names
// of automatically saved files. EConvertError for a time outside years 1..9999.
WideString SecondsToFileStamp(double seconds);

// Value when 0 <= Value <= 3650000 (about 10000 years), else 0 (also for NaN): a guard
// for implausible time stamps read from files.
TDateTime SanitizeDateTime(TDateTime value) noexcept;

} // namespace kelvara
