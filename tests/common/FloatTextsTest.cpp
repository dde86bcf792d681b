#include "common/FloatTexts.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace kelvara {
namespace {

using F = TFloatTextFormat;

std::string Text(double v, F format, int precision, int digits, char point = '.')
{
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

} // namespace
} // namespace kelvara
