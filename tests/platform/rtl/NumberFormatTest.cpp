/*
 * Checks the conversions between numbers and text in both directions, mostly through tables of
 * inputs and expected results. Each parser comes as a Try form, which reports failure by its
 * return value and leaves the target alone, and most also as a throwing form, whose EConvertError
 * quotes the text; the tables run both on the same input. Floats are written with up to fifteen
 * significant digits, and the separators come from a settings object or the program's default.
 */
#include "platform/rtl/NumberFormat.h"

#include "platform/rtl/Exception.h"

#include "support/FloatSpecials.h"
#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace kelvara {
namespace {

using test_values::Inf;
using test_values::Nan;

// The float tables below expect a dot without passing any settings, so they depend on these
// defaults.
TEST(NumberFormatTest, ProgramFormatUsesDotAndComma)
{
    EXPECT_EQ(FormatSettings.DecimalSeparator, u'.');
    EXPECT_EQ(FormatSettings.ThousandSeparator, u',');
}

TEST(NumberFormatTest, IntToStrCoversFullRanges)
{
    EXPECT_EQ(IntToStr(std::int32_t{0}), u"0");
    // The smallest signed value has no positive counterpart in its type, so its digits cannot be
    // had by simply negating it.
    EXPECT_EQ(IntToStr(std::numeric_limits<std::int32_t>::min()), u"-2147483648");
    EXPECT_EQ(IntToStr(std::numeric_limits<std::uint32_t>::max()), u"4294967295");
    EXPECT_EQ(IntToStr(std::numeric_limits<std::int64_t>::min()), u"-9223372036854775808");
    EXPECT_EQ(IntToStr(std::numeric_limits<std::uint64_t>::max()), u"18446744073709551615");
}

// One text is read at both widths, and the results may differ: a number can be too large for 32
// bits and still fit 64.
struct TIntCase
{
    const char16_t *Text;
    bool Ok32;
    std::int32_t Value32;
    bool Ok64;
    std::int64_t Value64;
};

TEST(NumberFormatTest, StrToIntTable)
{
    // Decimal texts must lie in the signed range, but hexadecimal ones give a bit pattern that
    // need only fit the width. So $FFFFFFFF is -1 in 32 bits and 4294967295 in 64, while decimal
    // 2147483648 is refused for 32 bits. A sign goes before the prefix: -$10 is -16.
    const TIntCase cases[] = {
        {u"0", true, 0, true, 0},
        {u"  +42\t", true, 42, true, 42},
        {u"-17", true, -17, true, -17},
        {u"2147483647", true, 2147483647, true, 2147483647},
        {u"-2147483648", true, -2147483647 - 1, true, -2147483648LL},
        {u"2147483648", false, 0, true, 2147483648LL},
        {u"9223372036854775807", false, 0, true, std::numeric_limits<std::int64_t>::max()},
        {u"-9223372036854775808", false, 0, true, std::numeric_limits<std::int64_t>::min()},
        {u"9223372036854775808", false, 0, false, 0},
        {u"$FF", true, 255, true, 255},
        {u"0x1a", true, 26, true, 26},
        {u"-$10", true, -16, true, -16},
        {u"$FFFFFFFF", true, -1, true, 0xFFFFFFFFLL},
        {u"$100000000", false, 0, true, 0x100000000LL},
        {u"$FFFFFFFFFFFFFFFF", false, 0, true, -1},
        {u"$", false, 0, false, 0},
        {u"0x", false, 0, false, 0},
        {u"", false, 0, false, 0},
        {u"  ", false, 0, false, 0},
        {u"-", false, 0, false, 0},
        {u"1.0", false, 0, false, 0},
        {u"1 2", false, 0, false, 0},
        {u"--1", false, 0, false, 0},
        {u"12abc", false, 0, false, 0},
        {u"$G", false, 0, false, 0},
    };
    for (const TIntCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.Text));
        // 99 does not occur as an expected value in the table, so an unwanted store by a failed
        // parse shows.
        std::int32_t v32 = 99;
        std::int64_t v64 = 99;
        EXPECT_EQ(TryStrToInt(c.Text, v32), c.Ok32);
        EXPECT_EQ(TryStrToInt64(c.Text, v64), c.Ok64);
        if (c.Ok32) {
            EXPECT_EQ(v32, c.Value32);
            EXPECT_EQ(StrToInt(c.Text), c.Value32);
        } else {
            EXPECT_EQ(v32, 99) << "a failed parse leaves the value alone";
            EXPECT_THROW(StrToInt(c.Text), EConvertError);
        }
        if (c.Ok64) {
            EXPECT_EQ(v64, c.Value64);
            EXPECT_EQ(StrToInt64(c.Text), c.Value64);
        } else {
            EXPECT_THROW(StrToInt64(c.Text), EConvertError);
        }
    }
}

TEST(NumberFormatTest, TryStrToUInt64TakesTheFullUnsignedRange)
{
    std::uint64_t value = 0;
    EXPECT_TRUE(TryStrToUInt64(u" 18446744073709551615 ", value));
    EXPECT_EQ(value, std::numeric_limits<std::uint64_t>::max());
    EXPECT_TRUE(TryStrToUInt64(u"$FFFFFFFFFFFFFFFF", value));
    EXPECT_EQ(value, std::numeric_limits<std::uint64_t>::max());
    EXPECT_TRUE(TryStrToUInt64(u"+7", value));
    EXPECT_EQ(value, 7u);
    EXPECT_FALSE(TryStrToUInt64(u"18446744073709551616", value));
    EXPECT_FALSE(TryStrToUInt64(u"-1", value));
    // The unsigned parser refuses the minus sign itself, even before a zero.
    EXPECT_FALSE(TryStrToUInt64(u"-0", value));
}

TEST(NumberFormatTest, StrToIntMessageQuotesTheText)
{
    try {
        StrToInt(u"abc");
        FAIL() << "no exception";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), u"'abc' is not a valid integer value");
    }
}

struct TFloatTextCase
{
    double Value;
    const char16_t *Text;
};

TEST(NumberFormatTest, FloatToStrTable)
{
    // The notation changes with size: 999999999999999 has fifteen digits and is written in full,
    // 1e15 gets an exponent; at the small end 0.0001 stays plain and 0.00001 becomes 1E-5. The
    // literal 9.9999999999999999e14 is already 1e15 once stored as a double. The smallest denormal
    // shows the fifteen digits of its true value, not "5E-324", and negative zero loses its sign.
    const TFloatTextCase cases[] = {
        {0.1, u"0.1"},
        {100, u"100"},
        {-2.5, u"-2.5"},
        {1e20, u"1E20"},
        {1.5e-7, u"1.5E-7"},
        {123456789012345678.0, u"1.23456789012346E17"},
        {999999999999999.0, u"999999999999999"},
        {1e15, u"1E15"},
        {0.0001, u"0.0001"},
        {0.00001, u"1E-5"},
        {0.00012345, u"0.00012345"},
        {1.0 / 3.0, u"0.333333333333333"},
        {2.0 / 3.0, u"0.666666666666667"},
        {9.9999999999999999e14, u"1E15"},
        {-0.0, u"0"},
        {0.0, u"0"},
        {5e-324, u"4.94065645841247E-324"},
        {1.7976931348623157e308, u"1.79769313486232E308"},
        {Nan, u"NAN"},
        {Inf, u"INF"},
        {-Inf, u"-INF"},
    };
    for (const TFloatTextCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.Text));
        EXPECT_EQ(FloatToStr(c.Value), c.Text);
    }
}

TEST(NumberFormatTest, FloatFormattingFollowsSettingsAndPrecision)
{
    const TFormatSettings comma{u',', u'.'};
    EXPECT_EQ(FloatToStr(1.5, comma), u"1,5");
    EXPECT_EQ(FloatToStr(1.5e-7, comma), u"1,5E-7");
    // The float nearest to 0.1 is about 0.1000000015, so seven digits hide the difference that
    // fifteen would show.
    EXPECT_EQ(FloatToStrGeneral(static_cast<float>(0.1), 7, FormatSettings), u"0.1");
    // The number has seven digits before the point but only three are allowed, so it takes an
    // exponent.
    EXPECT_EQ(FloatToStrGeneral(1234567.0, 3, FormatSettings), u"1.23E6");
}

struct TStrToFloatCase
{
    const char16_t *Text;
    bool Ok;
    double Value;
};

TEST(NumberFormatTest, StrToFloatTable)
{
    // Too small and too large are treated differently: 1E-400 becomes zero and keeps its sign,
    // while 1E400 is refused. Zero digits stay zero whatever the exponent. Thousand separators are
    // not accepted, and neither is an exponent mark without digits.
    const TStrToFloatCase cases[] = {
        {u"1.5", true, 1.5},
        {u"  -2.25  ", true, -2.25},
        {u"+3", true, 3},
        {u"1e3", true, 1000},
        {u"1.5E-7", true, 1.5e-7},
        {u"2E+2", true, 200},
        {u".5", true, 0.5},
        {u"5.", true, 5},
        {u"1E-400", true, 0},
        {u"-1E-400", true, -0.0},
        {u"0E999999", true, 0},
        {u"1.23456789012346E17", true, 1.23456789012346e17},
        {u"NAN", true, Nan},
        {u"inf", true, Inf},
        {u"-INF", true, -Inf},
        {u"1,5", false, 0},
        {u"1E400", false, 0},
        {u"1,000", false, 0},
        {u"abc", false, 0},
        {u"", false, 0},
        {u".", false, 0},
        {u"1E", false, 0},
        {u"1E+", false, 0},
        {u"1.2.3", false, 0},
        {u"--1", false, 0},
        {u"0x10", false, 0},
        {u"1 5", false, 0},
        {u"1.5f", false, 0},
        // The largest double as fifteen digits write it lies just above it and reads as
        // the largest double; a text beyond that rounding overflows.
        {u"1.79769313486232E308", true, DBL_MAX},
        {u"-1.79769313486232E308", true, -DBL_MAX},
        {u"1.797693134862316E308", true, DBL_MAX},
        {u"1.79769313486233E308", false, 0},
        {u"1.8E308", false, 0},
    };
    for (const TStrToFloatCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.Text));
        double value = 99;
        // ASSERT ends the test at the first wrong verdict, since the checks below depend on which
        // branch applies.
        ASSERT_EQ(TryStrToFloat(c.Text, value), c.Ok);
        if (!c.Ok) {
            EXPECT_EQ(value, 99);
            EXPECT_THROW(StrToFloat(c.Text), EConvertError);
        } else if (std::isnan(c.Value)) {
            // NaN is unequal to itself, so it needs its own test instead of EXPECT_EQ.
            EXPECT_TRUE(std::isnan(value));
        } else {
            EXPECT_EQ(value, c.Value);
            // -0.0 compares equal to 0.0, so only the sign bit shows that "-1E-400" kept its
            // minus.
            EXPECT_EQ(std::signbit(value), std::signbit(c.Value));
            EXPECT_EQ(StrToFloat(c.Text), c.Value);
        }
    }
}

TEST(NumberFormatTest, StrToFloatUsesTheGivenSeparator)
{
    const TFormatSettings comma{u',', u'.'};
    EXPECT_EQ(StrToFloat(u"1,5", comma), 1.5);
    // The given separator replaces the dot instead of being allowed beside it.
    EXPECT_THROW(StrToFloat(u"1.5", comma), EConvertError);
    try {
        StrToFloat(u"1,5");
        FAIL() << "no exception";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), u"'1,5' is not a valid floating point value");
    }
}

TEST(NumberFormatTest, FloatTextRoundTripsAtFifteenDigits)
{
    // These values are written with at most fifteen significant digits, which is what makes the
    // exact comparison hold. A value such as 1.0 / 3.0 would not come back the same from its
    // fifteen digits.
    const double values[] = {0.1, 1e-5, 123.456, -7.25e100, 6.02214076e23, 1e-300};
    for (double v : values) {
        SCOPED_TRACE(v);
        EXPECT_EQ(StrToFloat(FloatToStr(v)), v);
    }
}

} // namespace
} // namespace kelvara
