/*
 * Turns the program clock into calendar time by adding an offset taken from the wall clock and
 * kept in atomics that the threads share. A clock given to SetWallClock takes effect at the next
 * SyncTimeBase, since GetNowSeconds starts a sync of its own only while none has been done.
 */
#include "common/TimeRoutines.h"

#include "common/StringConversionRoutines.h"
#include "platform/messages/ProgramClock.h"

#include <atomic>

namespace kelvara {

namespace {

constexpr double kSecondsPerDay = 86400;

std::atomic<TWallClock> WallClock{nullptr};
std::atomic<bool> Synced{false};
std::atomic<double> WallClockOffset{0};

} // namespace

double GetTimeSeconds()
{
    return ProgramClockSeconds();
}

double GetNowSeconds()
{
    if (!Synced.load(std::memory_order_acquire)) {
        SyncTimeBase();
    }
    return GetTimeSeconds() + WallClockOffset.load(std::memory_order_relaxed);
}

double SyncTimeBase()
{
    const TWallClock clock = WallClock.load();
    const TDateTime now = clock != nullptr ? clock() : NowDateTime();
    const double seconds = GetTimeSeconds();
    // The offset is stored before the release store of Synced, so a thread whose acquire load sees
    // true also sees a taken offset and not the initial 0.
    WallClockOffset.store(now * kSecondsPerDay - seconds, std::memory_order_relaxed);
    Synced.store(true, std::memory_order_release);
    return seconds;
}

void SetWallClock(TWallClock clock) noexcept
{
    WallClock.store(clock);
}

WideString SecondsToFileStamp(double seconds)
{
    const TDateTimeParts parts = DecodeDateTime(seconds / kSecondsPerDay);
    return IntToStrZeroPad(parts.Year, 4) + IntToStrZeroPad(parts.Month, 2)
           + IntToStrZeroPad(parts.Day, 2) + u"_" + IntToStrZeroPad(parts.Hour, 2)
           + IntToStrZeroPad(parts.Minute, 2) + IntToStrZeroPad(parts.Second, 2) + u"-"
           + IntToStrZeroPad(parts.Millisecond, 3);
}

TDateTime SanitizeDateTime(TDateTime value) noexcept
{
    return value >= 0 && value <= 3650000 ? value : 0;
}

} // namespace kelvara
