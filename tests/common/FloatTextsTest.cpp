/*
 * Checks the number formatter twice: against a table of expected texts for the three formats, and
 * against a second implementation built on snprintf for many generated values. Text runs the
 * formatter for both, and GeneralFromPrintf supplies the expected text of the second check, which
 * covers the General format only.
 */
#include "common/FloatTexts.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace kelvara {
namespace {

using F = TFloatTextFormat;

std::string Text(double v, F format, int precision, int digits, char point = '.')
{
    // The formatter writes into this buffer, and its result bounds the string, so the text needs
    // no terminating zero.
    char out[FloatTextMax];
    return {out, FormatFloatText(v, format, precision, digits, point, out)};
}

TEST(FloatTextsTest, WritesEachFormat)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        double Value;
        F Format;
        // Precision counts significant digits. Digits is the least number of exponent digits in
        // General and Exponent (3 gives 1E-007), but the number of decimals in Fixed (2 gives
        // 12.50). A Fixed value with too many whole digits for its precision falls back to the
        // exponent form: 123456789 at 8 gives 1.2345679E8.
        int Precision, Digits;
        char Point;
        const char *Expected;
    } cases[] = {
        {1.5e-6, F::General, 8, 0, '.', "1.5E-6"},
        {123456789, F::General, 8, 0, '.', "1.2345679E8"},
        {2.0 / 3, F::General, 8, 0, '.', "0.66666667"},
        {12345678, F::General, 8, 0, '.', "12345678"},
        {0.00001, F::General, 8, 0, '.', "0.00001"},
        {-0.002, F::General, 15, 0, '.', "-0.002"},
        {0.1 + 0.2, F::General, 15, 0, '.', "0.3"},
        {1e-7, F::General, 8, 3, '.', "1E-007"},
        {0, F::General, 8, 0, '.', "0"},
        {-0.0, F::General, 8, 0, '.', "0"},
        {9.99999999, F::General, 8, 0, '.', "10"},
        {12.5, F::Exponent, 8, 2, '.', "1.2500000E+01"},
        {-0.00125, F::Exponent, 3, 0, '.', "-1.25E-3"},
        {12.5, F::Fixed, 8, 2, '.', "12.50"},
        {-0.001, F::Fixed, 8, 2, '.', "0.00"},
        {123456789, F::Fixed, 8, 2, '.', "1.2345679E8"},
        {-1.5, F::General, 8, 0, ',', "-1,5"},
        {0.25, F::Fixed, 8, 3, ',', "0,250"},
        {std::numeric_limits<double>::quiet_NaN(), F::General, 8, 0, '.', "NAN"},
        {inf, F::Exponent, 8, 0, '.', "INF"},
        {-inf, F::Fixed, 8, 0, '.', "-INF"},
        {-1.7976931348623157e308, F::Fixed, 15, 15, '.', "-1.79769313486232E308"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Text(c.Value, c.Format, c.Precision, c.Digits, c.Point), c.Expected)
            << c.Value << " format " << static_cast<int>(c.Format) << " P" << c.Precision
            << " D" << c.Digits;
    }
}

// General's text built from the C library's correctly rounded "%.*e" digits.
std::string GeneralFromPrintf(double v, int precision)
{
    char text[64];
    // "%.*e" counts only the digits after the point, hence precision - 1. The sign is left off
    // here and put back in front of the finished text.
    std::snprintf(text, sizeof text, "%.*e", precision - 1, std::fabs(v));
    std::string digits;
    const char *p = text;
    for (; *p != 'e'; ++p) {
        if (*p != '.') {
            digits += *p;
        }
    }
    // The exponent belongs to the rounded number: 99999999.6 at 8 digits prints as 1.0000000e+08,
    // so the choice below sees 8 and not 7.
    const int exponent = std::atoi(p + 1);
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
    std::string out = v < 0 ? "-" : "";
    // Plain notation needs a value of at least 0.00001 and no more whole digits than the
    // precision. Zero fails the first test and would give 0E0, so callers must not pass it.
    if (std::fabs(v) >= 0.00001 && exponent < precision) {
        if (exponent < 0) {
            // 0.002 has exponent -3, which puts two zeros between the point and the 2.
            return out + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        }
        const auto whole = static_cast<std::size_t>(exponent + 1);
        // Restores zeros stripped above that belong to the whole part: 1200 arrives as "12" with
        // exponent 3 and is padded to four digits.
        digits.resize(std::max(digits.size(), whole), '0');
        out += digits.substr(0, whole);
        return digits.size() > whole ? out + "." + digits.substr(whole) : out;
    }
    out += digits.substr(0, 1);
    if (digits.size() > 1) {
        out += "." + digits.substr(1);
    }
    return out + "E" + std::to_string(exponent);
}

// The rounding to P digits across magnitudes, for doubles of full length, single-precision
// values and the sums of a time column, and at the edges where the rounding carries into a
// new digit.
TEST(FloatTextsTest, GeneralRoundsAsTheCLibrary)
{
    // The fixed seed repeats the same values on each run with a given library.
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> power(-30, 25);
    std::vector<double> values;
    for (int i = 0; i < 20000; ++i) {
        const double v = mantissa(random) * std::pow(10.0, power(random));
        values.push_back(v);
        values.push_back(static_cast<double>(static_cast<float>(v)));
        values.push_back(-v);
    }
    for (int n = 1; n < 5000; ++n) {
        values.push_back(0.25 + n * 0.001);
        values.push_back(n * 1e-7);
    }
    // 999999999999999.6 at 15 digits carries to 1E15 and so changes notation; 0.125 at 2 digits
    // and 2.5 at 1 digit are exact ties.
    for (const double edge : {9.9999999949999, 9.99999995, 0.099999999999999992, 999999999999999.4,
                              999999999999999.6, 1e15, 1e16, 123456789012345678.0, 1e-22, 1e-23,
                              2.5e-5, 1.0000000000000002, 0.125, 2.5, 4503599627370497.0}) {
        values.push_back(edge);
    }
    for (const int precision : {1, 2, 8, 15}) {
        for (const double v : values) {
            // Stops at the first mismatch; hexfloat shows the exact double, which a rounded
            // decimal might hide.
            ASSERT_EQ(Text(v, F::General, precision, 0), GeneralFromPrintf(v, precision))
                << std::hexfloat << v << " P" << precision;
        }
    }
}

} // namespace
} // namespace kelvara
