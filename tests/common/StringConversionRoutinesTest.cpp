/*
 * Checks conversions between numbers and text in both directions. The NumberTexts tests cover
 * output with SI or binary prefixes, digit counts derived from a resolution, version numbers and
 * separated lists. The NumberExpressions tests cover the parsers, which evaluate arithmetic with
 * prefix letters and report failures through distinct exception types. Expected texts are compared
 * exactly, including trailing spaces, thin spaces and error messages, so a change in any of these
 * is a visible change for callers. The tests are independent of each other.
 */
#include "common/StringConversionRoutines.h"

#include "platform/rtl/Exception.h"

#include <cmath>
#include <gtest/gtest.h>

namespace kelvara {
namespace {

// U+2009, the thin space used as the digit group separator in the expected texts.
const WideString Thin = u"\u2009";

TEST(NumberTexts, FloatToStrSI)
{
    struct Case
    {
        double Value;
        int Digits;
        int Decimals;
        bool Keep;
        std::u16string_view Expected;
    };
    // Digits limits the significant digits and Decimals the places after the point, and the
    // tighter one wins: 12.3456 k gives 12.35 with 4 and 2, but 12 with 4 and 0. Rounding can
    // carry into the next prefix, so 999999.7 at 6 digits becomes 1 M, not 1000 k. The space
    // before the prefix stays even when there is no prefix. Values too small to show become a
    // plain zero without a sign.
    const Case cases[] = {
        {12345.6, 4, 2, false, u"12.35 k"},
        {12345.6, 4, 0, false, u"12 k"},
        {12345.6, 6, 3, false, u"12.346 k"},
        {1, 6, 3, false, u"1 "},
        {1, 6, 3, true, u"1.000 "},
        {0.0012, 6, 3, false, u"1.2 m"},
        {-0.000123456, 6, 3, false, u"-123.456 \u00B5"},
        {0.5, 6, 3, false, u"500 m"},
        {999999.7, 6, 3, false, u"1 M"},
        {99960, 4, 0, false, u"100 k"},
        {5e7, 6, 3, false, u"50 M"},
        {2.5e20, 6, 3, false, u"250 E"},
        {1.5e-16, 6, 3, false, u"0 "},
        {-1.5e-16, 6, 3, false, u"0 "},
        {0, 6, 3, true, u"0.000 "},
        {-12.5, 6, 3, true, u"-12.500 "},
        {1e-12, 6, 3, false, u"1 p"},
        {3e21, 6, 3, false, u"3 e+21"},
        {1234.5, 4, 3, false, u"1.235 k"},
        {0.999, 2, 1, false, u"1 "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(FloatToStrSI(c.Value, c.Digits, c.Decimals, c.Keep), c.Expected);
    }
    EXPECT_EQ(FloatToStrSIMantissa(12345.6, 4, 2, false), u"12.35");
    EXPECT_EQ(FloatToStrSIMantissa(0, 6, 3, true), u"0.000");
    // The group is the exponent of 1000. It follows the rounded value, so 999999.7 is already in
    // group 2, the same group its text shows.
    EXPECT_EQ(SIExponentGroup(999999.7, 6, 3), 2);
    EXPECT_EQ(SIExponentGroup(1e-20, 6, 3), 0);
    EXPECT_EQ(SIPrefixFor(0.0012, 6, 3), u"m");
    EXPECT_THROW(FloatToStrSI(NAN, 6, 3, false), EConvertError);
}

TEST(NumberTexts, SIPrefixText)
{
    // Groups without a letter here fall back to an exponent of three times the group: -5 gives
    // e-15 and 7 gives e+21.
    const std::pair<int, std::u16string_view> cases[] = {
        {-5, u"e-15"}, {-4, u"p"}, {-2, u"\u00B5"}, {0, u""}, {1, u"k"}, {6, u"E"}, {7, u"e+21"}};
    for (const auto &[group, text] : cases) {
        EXPECT_EQ(SIPrefixText(group), text) << group;
    }
}

TEST(NumberTexts, FloatToStrSIW)
{
    struct Case
    {
        double Value;
        int Digits;
        int Decimals;
        int Flags;
        int MinDigits;
        WideString Expected;
    };
    // Digits are grouped by three on both sides of the point, but a four-digit integer part stays
    // whole: 1234 has no separator while 12345 has one. A fraction is split even when its last
    // group is short, as in 234 and 50. siNoPrefix drops the space together with the prefix,
    // siPrefixOnly leaves the prefix without a space, and both together leave nothing.
    const Case cases[] = {
        {1234567.891, 10, 4, 0, 10, u"1234.567" + Thin + u"891 k"},
        {123456789, 9, 0, 8, 9, u"123" + Thin + u"456" + Thin + u"789 "},
        {1234, 4, 0, 0, 0, u"1234 "},
        {12345, 5, 0, 0, 0, u"12" + Thin + u"345 "},
        {-12345, 5, 0, 0, 0, u"-12" + Thin + u"345 "},
        {123456, 6, 0, 0, 0, u"123" + Thin + u"456 "},
        {123456, 6, 0, siNoGrouping, 0, u"123456 "},
        {1.2345, 6, 5, 8, 6, u"1.234" + Thin + u"50 "},
        {1.23456, 7, 6, 8, 7, u"1.234" + Thin + u"560 "},
        {12345.6, 4, 2, siNoPrefix, 0, u"12.35"},
        {12345.6, 4, 2, siPrefixOnly, 0, u"k"},
        {12345.6, 4, 2, siPrefixOnly | siNoPrefix, 0, u""},
        {0, 6, 3, siPrefixOnly, 0, u""},
        {0, 6, 3, siNoPrefix | siKeepTrailingZeros, 0, u"0.000"},
        {0, 6, 3, 0, 0, u"0 "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(FloatToStrSIW(c.Value, c.Digits, c.Decimals, c.Flags, c.MinDigits), c.Expected);
    }
}

TEST(NumberTexts, Resolution)
{
    // 1.23456 in steps of 0.001 is 1.235, which has 4 significant digits. A zero resolution or an
    // infinite value gives 16 digits, and NaN gives 0.
    EXPECT_EQ(DigitsForResolution(1.23456, 0.001), 4);
    EXPECT_EQ(DigitsForResolution(5, 5), 0);
    EXPECT_EQ(DigitsForResolution(5, 0), 16);
    EXPECT_EQ(DigitsForResolution(NAN, 1), 0);
    EXPECT_EQ(DigitsForResolution(INFINITY, 1), 16);
    EXPECT_EQ(FloatToStrSIResolution(1.23456, 0.001, 3, 0), u"1.235 ");
    // A resolution of 0.01 keeps 12345.68, so 7 digits survive the move to the k prefix even
    // though the third argument is 3.
    EXPECT_EQ(FloatToStrSIResolution(12345.678, 0.01, 3, 0), u"12.345" + Thin + u"68 k");
    EXPECT_EQ(FloatToStrSIResolution(12345.678, 0.01, 3, 5), u"12.34568");
    EXPECT_EQ(FloatToStrSIResolution(12345.678, 0.01, 3, 2), u"k");

    // The integer digits come from the range, not from the value: 10 needs two, which leaves 4 - 2
    // = 2 decimals, and 1.23456 is shown as 1.23. Values in the same range thus keep the same
    // number of decimals.
    const TResolutionScale volts = ScaleForResolution(1.23456, 12, 10, -10, false);
    EXPECT_EQ(volts.Precision, 4);
    EXPECT_EQ(volts.Group, 0);
    EXPECT_EQ(volts.Decimals, 2);
    EXPECT_DOUBLE_EQ(volts.ScaledValue, 1.23456);
    EXPECT_EQ(FloatToStrForResolution(1.23456, 12, 10, -10, false), u"1.23");

    // The limit 0.002 selects group -1, where it reads 2 and has one integer digit, so a precision
    // of 3 leaves two decimals.
    const TResolutionScale small = ScaleForResolution(0.00123, 8, 0.002, 0, false);
    EXPECT_EQ(small.Precision, 3);
    EXPECT_EQ(small.Group, -1);
    EXPECT_EQ(small.Decimals, 2);
    EXPECT_EQ(FloatToStrForResolution(0.00123, 8, 0.002, 0, false), u"1.23");
    EXPECT_EQ(PrefixForResolution(0.00123, 8, 0.002, 0, false), u"m");

    // With both limits zero the value itself sets the scale: 123.456789 in group 2 has three
    // integer digits, leaving 5 - 3 = 2 decimals.
    const TResolutionScale large = ScaleForResolution(123456789, 16, 0, 0, false);
    EXPECT_EQ(large.Precision, 5);
    EXPECT_EQ(large.Group, 2);
    EXPECT_EQ(large.Decimals, 2);
    EXPECT_EQ(FloatToStrForResolution(123456789, 16, 0, 0, false), u"123.46");

    // Fitting to a value far above the range moves into its group.
    const TResolutionScale fitted = ScaleForResolution(5e6, 16, 1, 1, true);
    EXPECT_EQ(fitted.Group, 2);
    // Significant digits of a bit resolution, at the edges of each step.
    const std::pair<int, int> precisions[] = {
        {0, 6},   {1, 1},   {3, 1},   {4, 2},   {6, 2},   {7, 3},   {9, 3},   {10, 4},  {13, 4},
        {14, 5},  {16, 5},  {17, 6},  {19, 6},  {20, 7},  {23, 7},  {24, 8},  {26, 8},  {30, 10},
        {33, 10}, {50, 16}, {53, 16}, {60, 19}, {63, 19}, {64, 20}, {65, 20}, {-1, 20},
    };
    // From 1 to 65 bits the rows equal bits times log10(2), rounded up: 9 bits give 2.71 and so 3
    // digits, 10 bits give 3.01 and so 4. Zero and negative counts do not follow this formula;
    // they give 6 and 20.
    for (const auto &[bits, precision] : precisions) {
        EXPECT_EQ(ScaleForResolution(0, bits, 0, 0, false).Precision, precision) << bits;
    }
}

// Zero and minus zero have one integer digit and no sign, like the non-zero values beside them.
TEST(NumberTexts, FixedPointZero)
{
    // The logarithm of zero is not finite, so a digit count taken from the magnitude needs its own
    // case for zero. The rows with 0.001 and 0.25 are non-zero values that round to the same text.
    const struct
    {
        WideString Text;
        const char16_t *Expected;
    } cases[] = {
        {FloatToStrForResolution(0.0, 12, 10, -10, false), u"0.00"},
        {FloatToStrForResolution(-0.0, 12, 10, -10, false), u"0.00"},
        {FloatToStrForResolution(0.001, 12, 10, -10, false), u"0.00"},
        {FloatToStrForResolution(0.0, 8, 0.002, 0, false), u"0.00"},
        {FloatToStrBinaryPrefix(0.0, 6, 3, false), u"0 "},
        {FloatToStrBinaryPrefix(-0.0, 6, 3, false), u"0 "},
        {FloatToStrBinaryPrefix(0.0, 6, 3, true), u"0.000 "},
        {FloatToStrBinaryPrefix(0.0, 6, 0, true), u"0 "},
        {FloatToStrBinaryPrefix(0.25, 6, 0, false), u"0 "},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.Text, c.Expected);
    }
}

TEST(NumberTexts, BinaryPrefixes)
{
    EXPECT_EQ(FloatToStrBinaryPrefix(1536, 6, 3, false), u"1.5 Ki");
    EXPECT_EQ(FloatToStrBinaryPrefix(2048, 6, 3, false), u"2 Ki");
    EXPECT_EQ(FloatToStrBinaryPrefix(1000, 6, 3, false), u"1000 ");
    EXPECT_EQ(FloatToStrBinaryPrefix(1536, 6, 3, true), u"1.500 Ki");
    EXPECT_EQ(FloatToStrBinaryPrefix(-3 * 1048576.0, 6, 3, false), u"-3 Mi");
    EXPECT_EQ(FloatToStrBinaryPrefix(0x1p80, 6, 3, false), u"1 Yi");
    // Yi is the largest binary prefix, so the number in front of it grows instead: 2^91 is 2^11
    // times 2^80.
    EXPECT_EQ(FloatToStrBinaryPrefix(0x1p91, 6, 3, false), u"2048 Yi");
    EXPECT_EQ(FloatToStrPrefix(512, 6, 3, false), u"512 ");
    EXPECT_EQ(FloatToStrPrefix(1024, 6, 3, false), u"1 Ki");
    EXPECT_EQ(FloatToStrPrefix(32768, 6, 3, false), u"32 Ki");
    // FloatToStrPrefix takes the binary prefix for 1024 and 32768, which are powers of two.
    // 3145728 is a whole number of Mi but not a power of two, so it gets the decimal prefix, as do
    // -1024 and 1024.5.
    EXPECT_EQ(FloatToStrPrefix(3 * 1048576.0, 6, 3, false), u"3.146 M");
    EXPECT_EQ(FloatToStrPrefix(-1024, 6, 3, false), u"-1.024 k");
    EXPECT_EQ(FloatToStrPrefix(0, 6, 3, false), u"0 ");
    EXPECT_EQ(FloatToStrPrefix(1024.5, 6, 3, false), u"1.025 k");
}

TEST(NumberTexts, ReciprocalWithError)
{
    double r = 0;
    double e = 0;
    EXPECT_TRUE(ReciprocalWithError(4, 2, r, e));
    EXPECT_DOUBLE_EQ(r, 0.25);
    // The error is the larger of the two deviations: the input may be as small as 2, and 1/2 - 1/4
    // = 0.25, while the other end gives only 1/4 - 1/6. A first-order estimate, 2/16, would be too
    // small.
    EXPECT_DOUBLE_EQ(e, 0.25);
    EXPECT_TRUE(ReciprocalWithError(-4, 2, r, e));
    EXPECT_DOUBLE_EQ(r, -0.25);
    // The call fails when the error interval reaches or contains zero, as the reciprocal is then
    // unbounded.
    EXPECT_FALSE(ReciprocalWithError(1, 1, r, e));
    EXPECT_FALSE(ReciprocalWithError(-1, 2, r, e));
    EXPECT_FALSE(ReciprocalWithError(NAN, 0, r, e));
}

TEST(NumberExpressions, FloatValues)
{
    // A prefix letter can stand in for the decimal point, so 1k5 is 1500. The sign after an
    // exponent's e belongs to the number and must not be taken as an operator, as 1e-3+1 shows.
    // Operators of equal rank work from left to right: 8/2*4 is 16. Spaces inside a number are
    // skipped.
    const std::pair<std::u16string_view, double> cases[] = {
        {u"1+2*3", 7},     {u"2*3+1", 7},      {u"1+(2*3)", 7}, {u"(1+2)*3", 9},
        {u"6/2/3", 1},     {u"10-2-3", 5},     {u"2*-3", -6},   {u"3--2", 5},
        {u"--5", 5},       {u"1e-3", 0.001},   {u"1E+3", 1000}, {u"1k5", 1500},
        {u"1.5k", 1500},   {u"1500", 1500},    {u"100m", 0.1},  {u"2\u00B5", 2e-6},
        {u"2u", 2e-6},     {u"1 000", 1000},   {u"-(2)", -2},   {u"-(1+2)*3", -9},
        {u"2*-(3-1)", -4}, {u"1-2*3-4", -9},   {u"8/2*4", 16},  {u"2*(3+4)", 14},
        {u"3f", 3e-15},    {u"1.5G", 1.5e9},   {u" 1 + 1 ", 2}, {u"-2*3+1", -5},
        {u"+-5*2", -10},   {u"1e-3+1", 1.001},
    };
    for (const auto &[text, value] : cases) {
        SCOPED_TRACE(WideToUtf8(text));
        // Scaling by a prefix may round, so this comparison allows a few units in the last place.
        EXPECT_DOUBLE_EQ(StrToFloatEx(text), value);
    }
}

TEST(NumberExpressions, FloatFailures)
{
    // The message quotes the operand that failed, after prefix replacement, and not the whole
    // input. In 1m5k the m becomes the point and adds e-3 at the end, which leaves 1.5ke-3. A
    // missing operand, as after 2*, is quoted as empty text.
    const std::pair<std::u16string_view, std::string_view> cases[] = {
        {u"(12", "'(12' is not a valid floating point value"},
        {u"1m5k", "'1.5ke-3' is not a valid floating point value"},
        {u"1.2k5", "'1.2.5e3' is not a valid floating point value"},
        {u"", "'' is not a valid floating point value"},
        {u"2*", "'' is not a valid floating point value"},
        {u"+", "'+' is not a valid floating point value"},
        {u"abc", "'abc' is not a valid floating point value"},
        {u"(1+2)*(3", "'(1' is not a valid floating point value"},
        {u"NAN", "'NAN' is not a valid floating point value"},
        {u"1\t", "'1\t' is not a valid floating point value"},
        {u"$10", "'$10' is not a valid floating point value"},
    };
    for (const auto &[text, message] : cases) {
        SCOPED_TRACE(WideToUtf8(text));
        try {
            StrToFloatEx(text);
            ADD_FAILURE() << "no error";
        } catch (const EConvertError &error) {
            // Only EConvertError is caught, so another exception type also fails the test.
            EXPECT_EQ(std::string_view(error.what()), message);
        }
    }
    EXPECT_THROW(StrToFloatEx(u"1/0"), EZeroDivide);
    EXPECT_THROW(StrToFloatEx(u"1e300*1e300"), EOverflow);
    // Nesting depth is limited: 100 levels are refused with an ordinary conversion error, while 20
    // must work.
    const WideString deep = WideString(100, u'(') + u"1" + WideString(100, u')');
    EXPECT_THROW(StrToFloatEx(deep), EConvertError);
    const WideString fine = WideString(20, u'(') + u"1" + WideString(20, u')');
    EXPECT_EQ(StrToFloatEx(fine), 1);
    // A long chain of operators must not count as nesting: 100000 additions still evaluate, giving
    // 1 + 100000.
    WideString longSum = u"1";
    for (int i = 0; i < 100000; ++i) {
        longSum += u"+1";
    }
    EXPECT_EQ(StrToFloatEx(longSum), 100001);

    double value = 42;
    // The Try variant turns a division by zero into false as well, not just a bad number, and
    // leaves the output unchanged on failure.
    EXPECT_FALSE(TryStrToFloatEx(u"1/0", value));
    EXPECT_FALSE(TryStrToFloatEx(u"x", value));
    EXPECT_EQ(value, 42);
    EXPECT_TRUE(TryStrToFloatEx(u"2k", value));
    EXPECT_EQ(value, 2000);
}

TEST(NumberExpressions, Integers)
{
    // Decimals are accepted as far as the prefix turns them into whole units: 1.25k is 1250, while
    // 1.2345k fails below because k covers only three places. Division truncates towards zero, so
    // -7/2 is -3.
    const std::pair<std::u16string_view, std::int32_t> cases[] = {
        {u"5k", 5000},
        {u"1k5", 1500},
        {u"1.5k", 1500},
        {u"1.25k", 1250},
        {u"2M", 2000000},
        {u"1+2*3", 7},
        {u"7/2", 3},
        {u"-7/2", -3},
        {u"10-2-3", 5},
        {u"-(2+1)", -3},
        {u"2*-3", -6},
        {u"(4)", 4},
        {u"$10", 16},
        {u"--5", 5},
        {u"1G", 1000000000},
    };
    for (const auto &[text, value] : cases) {
        SCOPED_TRACE(WideToUtf8(text));
        EXPECT_EQ(StrToIntEx(text), value);
    }
    EXPECT_EQ(StrToInt64Ex(u"3T"), 3000000000000);
    // The range check of the 64-bit variant lets 1.5P through as 1500000000000000 before the
    // division.
    EXPECT_EQ(StrToInt64Ex(u"1.5P/3"), 500000000000000);

    // 3G is quoted as 3000000000 because the prefix is expanded before the 32-bit range check.
    const std::pair<std::u16string_view, std::string_view> failures[] = {
        {u"1.5", "'1.5' is not a valid integer value"},
        {u"1.2345k", "'1.2345' is not a valid integer value"},
        {u"1k2345", "'1k2345' is not a valid integer value"},
        {u"()", "'' is not a valid integer value"},
        {u"(", "'(' is not a valid integer value"},
        {u"3G", "'3000000000' is not a valid integer value"},
        // A prefix letter needs decimal digits of its own to stand for zeros after.
        {u"k", "'k' is not a valid integer value"},
        {u"-M", "'-M' is not a valid integer value"},
        {u".k", "'.k' is not a valid integer value"},
        {u"$1k", "'$1k' is not a valid integer value"},
        {u"0xk", "'0xk' is not a valid integer value"},
    };
    for (const auto &[text, message] : failures) {
        SCOPED_TRACE(WideToUtf8(text));
        try {
            StrToIntEx(text);
            ADD_FAILURE() << "no error";
        } catch (const EConvertError &error) {
            EXPECT_EQ(std::string_view(error.what()), message);
        }
    }
    EXPECT_THROW(StrToIntEx(u"1/0"), EDivByZero);
    // Each operand fits 32 bits but the sum does not, so this is an arithmetic overflow and not a
    // conversion error.
    EXPECT_THROW(StrToIntEx(u"2000000000+2000000000"), EIntOverflow);
    // The bracket yields the smallest 64-bit value, and dividing it by -1 gives 2^63, one more
    // than the type can hold.
    EXPECT_THROW(StrToInt64Ex(u"(-9223372036854775807-1)/-1"), EIntOverflow);
    std::int32_t value = 9;
    EXPECT_FALSE(TryStrToIntEx(u"1.5", value));
    EXPECT_EQ(value, 9);
    EXPECT_TRUE(TryStrToIntEx(u"1k", value));
    EXPECT_EQ(value, 1000);
}

TEST(NumberTexts, Versions)
{
    // Each part takes 16 bits, the first one highest, and absent parts are zero. Malformed text
    // gives 0 instead of an exception, including a part above 65535 or a fifth part.
    EXPECT_EQ(StrToVersion(u"1.2.3.4"), 0x0001000200030004u);
    EXPECT_EQ(StrToVersion(u"1.2"), 0x0001000200000000u);
    EXPECT_EQ(StrToVersion(u" 7 . 65535 "), 0x0007FFFF00000000u);
    EXPECT_EQ(StrToVersion(u"1..2"), 0u);
    EXPECT_EQ(StrToVersion(u""), 0u);
    EXPECT_EQ(StrToVersion(u"1.x"), 0u);
    EXPECT_EQ(StrToVersion(u"65536"), 0u);
    EXPECT_EQ(StrToVersion(u"1.2.3.4.5"), 0u);
    EXPECT_EQ(VersionToStr(0x0001000200030004u), u"1.2.3.4");
    EXPECT_EQ(VersionToStr(0xFFFF000000000000u), u"65535.0.0.0");
    EXPECT_EQ(IntToStrZeroPad(7, 3), u"007");
    // The width is a minimum, so longer numbers are not cut.
    EXPECT_EQ(IntToStrZeroPad(1234, 3), u"1234");
}

TEST(NumberTexts, Lists)
{
    EXPECT_EQ(StrToDoubleArray(u"1;2k;100m", u';'), (std::vector<double>{1, 2000, 0.1}));
    EXPECT_TRUE(StrToDoubleArray(u"", u';').empty());
    // An empty text is an empty list, but an empty element between separators is an error.
    EXPECT_THROW(StrToDoubleArray(u"1;;2", u';'), EConvertError);
    // Elements may be expressions, and the last argument is the number of fraction bits: 2.5/2^22
    // times 2^24 is 10.
    EXPECT_EQ(StrToFixedPointArray(u"1;0.5;2.5/4194304", u';', 24),
              (std::vector<std::int64_t>{1 << 24, 1 << 23, 10}));
    // 1.5 and 2.5 units of 2^-1 round half to even.
    EXPECT_EQ(StrToFixedPointArray(u"0.75;1.25", u';', 1), (std::vector<std::int64_t>{2, 2}));
    EXPECT_EQ(StrToFixedPointArray2D(u"1,2;3", u';', 0),
              (std::vector<std::vector<std::int64_t>>{{1, 2}, {3}}));
    // Here the last argument is added to each element and is not a shift: 256 - 1 = 255 fits a
    // byte.
    EXPECT_EQ(StrToByteArray(u"1;2;256", u';', -1), (std::vector<std::uint8_t>{0, 1, 255}));
    EXPECT_EQ(StrToByteArray2D(u"1,2;3", u';', 0),
              (std::vector<std::vector<std::uint8_t>>{{1, 2}, {3}}));
    // Words are accepted in either case, and a number counts as true unless it is zero.
    EXPECT_EQ(StrToBoolArray(u"true;0;FALSE;2", u';'),
              (std::vector<bool>{true, false, false, true}));
    EXPECT_THROW(StrToBoolArray(u"yes", u';'), EConvertError);
}

} // namespace
} // namespace kelvara
