/*
 * Checks the conversion between calendar parts and a day number held in a double, with the time of
 * day as its fraction. Tables cover both directions, the rounding to milliseconds, the limits of
 * the calendar and the time stamp texts. The last tests turn to the clock: the current time must
 * be plausible, and local times of given instants must match a conversion made independently here.
 */
#include "platform/rtl/TDateTime.h"

#include "platform/rtl/Exception.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <gtest/gtest.h>
#include <limits>

namespace kelvara {
namespace {

struct TDateCase
{
    double Value;
    TDateTimeParts Parts;
};

TEST(TDateTimeTest, EncodesAndDecodesAcrossTheCalendar)
{
    // Day 0 is 30 December 1899, and a day has 86400000 milliseconds. 60 and 61 are 28 February
    // and 1 March because 1900 was no leap year, whereas 36585 is the leap day of 2000. -693593
    // and the last row mark the two ends of the accepted range.
    const TDateCase cases[] = {
        {0, {1899, 12, 30, 0, 0, 0, 0}},
        {1.5, {1899, 12, 31, 12, 0, 0, 0}},
        // Before the origin the fraction still counts forward from midnight.
        {-1.25, {1899, 12, 29, 6, 0, 0, 0}},
        {43000, {2017, 9, 22, 0, 0, 0, 0}},
        {36950, {2001, 2, 28, 0, 0, 0, 0}},
        {36949 + 1.0 / 86400000, {2001, 2, 27, 0, 0, 0, 1}},
        {60, {1900, 2, 28, 0, 0, 0, 0}},
        {61, {1900, 3, 1, 0, 0, 0, 0}},
        {36585, {2000, 2, 29, 0, 0, 0, 0}},
        {-693593, {1, 1, 1, 0, 0, 0, 0}},
        {2958465 + 86399999.0 / 86400000, {9999, 12, 31, 23, 59, 59, 999}},
    };
    for (const TDateCase &c : cases) {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(DecodeDateTime(c.Value), c.Parts);
        // The tolerance of 1e-9 days is about 0.09 milliseconds, well below the smallest unit the
        // parts can hold.
        EXPECT_NEAR(EncodeDateTime(c.Parts), c.Value, 1e-9);
    }
}

TEST(TDateTimeTest, DecodingRoundsToTheMillisecondAndCarriesIntoTheNextDay)
{
    EXPECT_EQ(DecodeDateTime(1 + 0.4999 / 86400000).Millisecond, 0);
    EXPECT_EQ(DecodeDateTime(1 + 1.6 / 86400000).Millisecond, 2);
    // The value is 1e-10 days, under 0.01 milliseconds, short of day 2, so it rounds up to
    // midnight and the date must move along.
    EXPECT_EQ(DecodeDateTime(1.9999999999), (TDateTimeParts{1900, 1, 1, 0, 0, 0, 0}));
    // Below zero the carry also goes forward: day -1 is 29 December, and its almost full fraction
    // leads to the 30th.
    EXPECT_EQ(DecodeDateTime(-1.9999999999), (TDateTimeParts{1899, 12, 30, 0, 0, 0, 0}));
}

TEST(TDateTimeTest, RefusesPartsAndValuesOutsideTheCalendar)
{
    // Each row breaks one limit, and the members left out are zero. Hour 24 and second 60 are
    // refused, not carried over.
    const TDateTimeParts badParts[] = {{0, 1, 1},
                                       {10000, 1, 1},
                                       {2001, 2, 29},
                                       {2000, 13, 1},
                                       {2000, 1, 0},
                                       {2000, 1, 1, 24},
                                       {2000, 1, 1, 0, 60},
                                       {2000, 1, 1, 0, 0, 60},
                                       {2000, 1, 1, 0, 0, 0, 1000},
                                       {2000, 1, 1, -1}};
    for (const TDateTimeParts &parts : badParts) {
        SCOPED_TRACE(parts.Year * 10000 + parts.Month * 100 + parts.Day);
        EXPECT_THROW(EncodeDateTime(parts), EConvertError);
    }
    // The range starts at -693593 and ends before 2958466. The literal 2958465.9999999999 is
    // stored as 2958466, the nearest double, so it is out of range as well.
    for (double value : {std::nan(""),
                         std::numeric_limits<double>::infinity(),
                         -693594.0,
                         2958466.0,
                         2958465.9999999999,
                         1e300}) {
        SCOPED_TRACE(value);
        TDateTimeParts parts;
        EXPECT_FALSE(TryDecodeDateTime(value, parts));
    }
    EXPECT_THROW(DecodeDateTime(-1e9), EConvertError);
}

TEST(TDateTimeTest, WritesTheTimeStampTexts)
{
    struct TStampCase
    {
        TDateTimeParts Parts;
        const char *Compact;
        const char *Text;
    };
    // Milliseconds are dropped, not rounded: 4 seconds and 999 milliseconds still give 04.
    const TStampCase cases[] = {
        {{2026, 3, 7, 9, 5, 4, 999}, "20260307_090504", "2026-03-07 09:05:04"},
        {{1, 1, 1, 0, 0, 0, 0}, "00010101_000000", "0001-01-01 00:00:00"},
        {{9999, 12, 31, 23, 59, 59, 0}, "99991231_235959", "9999-12-31 23:59:59"},
        // The empty parts some callers fall back to for a value that is no date.
        {{}, "00000000_000000", "0000-00-00 00:00:00"},
    };
    for (const TStampCase &c : cases) {
        SCOPED_TRACE(c.Compact);
        EXPECT_EQ(CompactDateTimeText(c.Parts), c.Compact);
        EXPECT_EQ(DateTimeText(c.Parts), c.Text);
    }
}

TEST(TDateTimeTest, NowIsAPlausibleLocalTime)
{
    // The bounds are wide on purpose of lasting, and still catch a wrong origin or a wrong unit.
    const TDateTimeParts now = DecodeDateTime(NowDateTime());
    EXPECT_GE(now.Year, 2020);
    EXPECT_LE(now.Year, 2200);
}

// Instants asked for one after another, forwards and back across second, minute and day
// boundaries, read as a fresh breakdown of each instant reads them: the breakdown kept
// for the last second must never answer for another second.
TEST(TDateTimeTest, LocalTimesOfSuccessiveInstantsAreTheirOwn)
{
    using namespace std::chrono;
    const auto fresh = [](system_clock::time_point at) {
        const std::time_t seconds = system_clock::to_time_t(at);
        std::tm local{};
        localtime_r(&seconds, &local);
        // std::tm counts years from 1900 and months from 0. Second 60, which it allows for a leap
        // second, is lowered to 59 because EncodeDateTime refuses it.
        TDateTimeParts parts{
            local.tm_year + 1900,
            local.tm_mon + 1,
            local.tm_mday,
            local.tm_hour,
            local.tm_min,
            local.tm_sec > 59 ? 59 : local.tm_sec,
            static_cast<std::int32_t>(duration_cast<milliseconds>(at.time_since_epoch()).count()
                                      % 1000)};
        return EncodeDateTime(parts);
    };
    // 2026-03-28 23:59:59.998 UTC, a day before many zones change their clocks.
    const system_clock::time_point base{milliseconds(1'774'742'399'998)};
    // Each step is an offset from the base, not from the step before. An offset of 2 crosses into
    // the next second, minute and UTC day at once, and the 1 after 3 goes back over that boundary.
    const std::int64_t steps[] = {0, 1, 2, 3, 1, 1000, 60'000, 1, 86'400'000, 0, 2, 999, 1'000};
    for (const std::int64_t step : steps) {
        const auto at = base + milliseconds(step);
        SCOPED_TRACE(step);
        EXPECT_EQ(LocalDateTimeAt(at), fresh(at));
    }
}

} // namespace
} // namespace kelvara
