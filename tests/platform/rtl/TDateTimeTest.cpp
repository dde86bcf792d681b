#include "platform/rtl/TDateTime.h"

#include "platform/rtl/Exception.h"

#include <cmath>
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
        EXPECT_NEAR(EncodeDateTime(c.Parts), c.Value, 1e-9);
    }
}

TEST(TDateTimeTest, DecodingRoundsToTheMillisecondAndCarriesIntoTheNextDay)
{
    EXPECT_EQ(DecodeDateTime(1 + 0.4999 / 86400000).Millisecond, 0);
    EXPECT_EQ(DecodeDateTime(1 + 1.6 / 86400000).Millisecond, 2);
    EXPECT_EQ(DecodeDateTime(1.9999999999), (TDateTimeParts{1900, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(DecodeDateTime(-1.9999999999), (TDateTimeParts{1899, 12, 30, 0, 0, 0, 0}));
}

TEST(TDateTimeTest, RefusesPartsAndValuesOutsideTheCalendar)
{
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

TEST(TDateTimeTest, NowIsAPlausibleLocalTime)
{
    const TDateTimeParts now = DecodeDateTime(NowDateTime());
    EXPECT_GE(now.Year, 2020);
    EXPECT_LE(now.Year, 2200);
}

} // namespace
} // namespace kelvara
