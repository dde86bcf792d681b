/*
 * Checks the conversions between times and text in both directions: durations, nanosecond stamps
 * counted from 1970, and day-based date values whose day 0 is 1899-12-30. The tables of cases fix
 * how results are rounded or cut and which texts are refused. The fixture's test needs the global
 * unit texts, which are set up before it and cleared after it.
 */
#include "common/TimeStringRoutines.h"

#include "common/TextTable.h"
#include "common/UnitTexts.h"
#include "platform/rtl/Exception.h"
#include "support/CatalogueTexts.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

constexpr std::int64_t Second = 1000000000;

// The unit texts in English, as the program has them after start-up.
class TimeTextsTest : public ::testing::Test
{
protected:
    TimeTextsTest()
    {
        // The text tables must be filled first, since the unit texts are made from them.
        test::FillTextTablesFromCatalogue();
        InitUnitTexts();
    }
    ~TimeTextsTest() override
    {
        DoneUnitTexts();
        EnglishTexts = TJXIDWideStrings();
        UITexts = TJXIDWideStrings();
    }
};

TEST_F(TimeTextsTest, DurationToStr)
{
    struct Case
    {
        double Seconds, Resolution;
        bool ShowUnit;
        std::u16string_view Expected;
    };
    // Rounding comes before the split into minutes, so 59.999 at 0.01 becomes 60.00 and prints as
    // "1:00.00", not "0:60.00". The resolution sets the number of decimals, not a step: at 0.3
    // there is one, and 61.06 gives "1:01.1". Without the unit the scale letter stays, as in "250
    // m". A resolution of 0 gives fifteen decimals.
    const Case cases[] = {
        {-65, 1, false, u"-1:05"},
        {59, 1, true, u"59 s"},
        {5.25, 0.01, true, u"5.25 s"},
        {3725, 1, true, u"1:02:05"},
        {90061, 1, false, u"1d 01:01:01"},
        {59.999, 0.01, false, u"1:00.00"},
        {59.994, 0.01, true, u"59.99 s"},
        {-1.5, 0.1, true, u"-1.5 s"},
        {3599.9996, 0.001, false, u"1:00:00.000"},
        {61.06, 0.3, false, u"1:01.1"},
        {1.25, 0, false, u"1.250000000000000"},
        {0.25, 0.001, true, u"250 ms"},
        {0.25, 0.001, false, u"250 m"},
        {-5, 1e93, false, u"-5"}, // a resolution far coarser than the value
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Seconds << " at " << c.Resolution);
        EXPECT_EQ(DurationToStr(c.Seconds, c.Resolution, 3, c.ShowUnit), c.Expected);
    }
    EXPECT_EQ(DurationToStr(1e300, 1, 0, true), u"1E300");
}

TEST(TimeTexts, NanosecondsToTimeStr)
{
    // Nine digits are the finest step, so 12 decimals print like 9, and the 5 nanoseconds vanish
    // at 8. Negative counts coarsen the text: -1 zeroes the seconds, -2 drops them, -3 zeroes the
    // minutes and -4 leaves just the hours.
    const std::int64_t stamp = (3600 + 2 * 60 + 3) * Second + 5;
    const std::pair<std::int32_t, std::u16string_view> cases[] = {
        {3, u"01:02:03.000"},
        {9, u"01:02:03.000000005"},
        {12, u"01:02:03.000000005"},
        {8, u"01:02:03.00000000"},
        {0, u"01:02:03"},
        {-1, u"01:02:00"},
        {-2, u"01:02"},
        {-3, u"01:00"},
        {-4, u"01"},
    };
    for (auto [decimals, expected] : cases) {
        EXPECT_EQ(NanosecondsToTimeStr(stamp, decimals), expected) << decimals;
    }
    EXPECT_EQ(NanosecondsToTimeStr(stamp + 86400 * Second, 0), u"01:02:03") << "days dropped";
    EXPECT_EQ(NanosecondsToTimeStr(0, 3), u"-");
    EXPECT_EQ(NanosecondsToTimeStr(-5, 3), u"-");
}

TEST(TimeTexts, StampsAndDateTimes)
{
    // 25569 is the day number of 1970-01-01, so 25570.5 is a day and a half later, 129600 seconds.
    // Zero stands for no time on both sides: stamp 0 gives 0, not 25569. A date too large for the
    // stamp gives the largest 64-bit number.
    EXPECT_EQ(DateTimeToUnixNanoseconds(25569), 0);
    EXPECT_EQ(UnixNanosecondsToDateTime(0), 0);
    EXPECT_EQ(DateTimeToUnixNanoseconds(0), 0);
    EXPECT_EQ(DateTimeToUnixNanoseconds(25570.5), 129600 * Second);
    EXPECT_DOUBLE_EQ(UnixNanosecondsToDateTime(129600 * Second), 25570.5);
    EXPECT_EQ(DateTimeToUnixNanoseconds(1e300), std::numeric_limits<std::int64_t>::max());

    EXPECT_EQ(UnixNanosecondsToStr(0), u"-");
    EXPECT_EQ(UnixNanosecondsToStr(86400 * Second + 5), u"1970-01-02 00:00:00.000000005");
    EXPECT_EQ(UnixNanosecondsToStr(1700000000 * Second + 123), u"2023-11-14 22:13:20.000000123");
    EXPECT_EQ(UnixNanosecondsToStr(-Second), u"1969-12-31 23:59:59.000000000");

    // Division truncates toward zero and the remainder takes the dividend's sign: 2 * -3 + -1 =
    // -7. The smallest number divided by -1 would be 2^63, which does not fit.
    std::int64_t q = 0, r = 0;
    DivModInt64(-7, 2, q, r);
    EXPECT_EQ(q, -3);
    EXPECT_EQ(r, -1);
    EXPECT_THROW(DivModInt64(1, 0, q, r), EDivByZero);
    EXPECT_THROW(DivModInt64(std::numeric_limits<std::int64_t>::min(), -1, q, r), EIntOverflow);
}

TEST(TimeTexts, DateTimeSecondsToStr)
{
    const double start = 45000.25; // 2023-03-15 06:00:00
    EXPECT_EQ(DateTimeSecondsToStr(start, 0, 1), u"2023-03-15 06:00:00");
    EXPECT_EQ(DateTimeSecondsToStr(start, 3661.7, 1), u"2023-03-15 07:01:01");
    EXPECT_EQ(DateTimeSecondsToStr(start, 1.25, 0.01), u"2023-03-15 06:00:01.25");
    EXPECT_EQ(DateTimeSecondsToStr(start, 59.999, 0.01), u"2023-03-15 06:01:00.00");
    EXPECT_EQ(DateTimeSecondsToStr(start, -0.5, 0.1), u"2023-03-15 05:59:59.5");
    EXPECT_EQ(DateTimeSecondsToStr(start, 18 * 3600, 1), u"2023-03-16 00:00:00");
    // In a negative date value the fraction still counts forward from midnight: -1.25 is day -1,
    // 1899-12-29, plus a quarter of a day.
    EXPECT_EQ(DateTimeSecondsToStr(-1.25, 0, 1), u"1899-12-29 06:00:00");
    EXPECT_THROW(DateTimeSecondsToStr(start, 1e18, 1), EConvertError);
    EXPECT_THROW(DateTimeSecondsToStr(start, 1e300, 0.001), EConvertError);
}

TEST(TimeTexts, StrToDuration)
{
    // Two fields are minutes and seconds, and a leading sign covers the whole: "-1:30.5" is -(60 +
    // 30.5). The blank after "d" may be left out, but the days need all three time fields after
    // them.
    const std::pair<std::u16string_view, double> cases[] = {
        {u"1:30", 90},
        {u"2d 01:00:00", 2 * 86400 + 3600},
        {u"2d01:00:00.5", 2 * 86400 + 3600.5},
        {u"-1.5", -1.5},
        {u"100m", 0.1},
        {u"1:02:03", 3723},
        {u"1:02:03.25", 3723.25},
        {u"-1:30.5", -90.5},
        {u"45", 45},
    };
    for (auto [text, seconds] : cases) {
        EXPECT_DOUBLE_EQ(StrToDuration(text), seconds) << WideToUtf8(text);
    }
    for (std::u16string_view bad :
         {u"12d", u"1:30x", u"", u"-", u"x", u"1::2", u"1d 2:3", u"1:", u"1d 1:2:3:4"}) {
        SCOPED_TRACE(WideToUtf8(bad));
        try {
            StrToDuration(bad);
            ADD_FAILURE() << "no exception";
        } catch (const EConvertError &e) {
            EXPECT_STREQ(e.what(), "Invalid format");
        }
    }
    try {
        // The fraction is read as a number of its own, with a 0 put before the point, so the
        // message names '0.5x' and not the whole text.
        StrToDuration(u"1:30.5x");
        ADD_FAILURE() << "no exception";
    } catch (const EConvertError &e) {
        EXPECT_STREQ(e.what(), "'0.5x' is not a valid floating point value");
    }
}

TEST(TimeTexts, StrToSecondsSince)
{
    const double since = 45000.25; // 2023-03-15 06:00:00
    EXPECT_EQ(StrToSecondsSince(u"2023-03-15 06:01:30", since), 90);
    EXPECT_EQ(StrToSecondsSince(u"2023-03-15 05:58:30", since), 90) << "absolute value";
    EXPECT_DOUBLE_EQ(StrToSecondsSince(u"2023-03-16 06:00:00.25", since), 86400.25);
    // A date alone means its midnight, six hours before the start, and the distance comes back
    // positive.
    EXPECT_EQ(StrToSecondsSince(u"2023-03-15", since), 6 * 3600);
    EXPECT_THROW(StrToSecondsSince(u"15.03.2023", since), EConvertError);
    EXPECT_THROW(StrToSecondsSince(u"2023/03/15", since), EConvertError);
}

} // namespace
} // namespace kelvara
