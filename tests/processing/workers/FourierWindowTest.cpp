/*
 * Checks the windows that ApplyWindow and TPreparedWindow produce: against short tables of known
 * values, against properties such as symmetry and a mean near 1, and bit for bit against
 * TwoPassWindow, which evaluates the formulas directly. WindowOnOnes windows a record of ones, so
 * what it returns is the window itself times its gain. AllWindows feeds the loops over types, so a
 * type added to WindowTypeNames enters them by itself, but it then also needs its own case in
 * TwoPassWindow, which otherwise returns the values unchanged.
 */
#include "processing/workers/FourierWindow.h"

#include "support/ReferenceDft.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

namespace kelvara {
namespace {

// Every window type, by ordinal.
const std::vector<TWindowType> AllWindows = [] {
    std::vector<TWindowType> types;
    // The cast needs the enumerators to run from 0 without gaps, in the order of WindowTypeNames.
    for (std::size_t i = 0; i < WindowTypeNames.size(); ++i) {
        types.push_back(static_cast<TWindowType>(i));
    }
    return types;
}();

std::vector<double> WindowOnOnes(TWindowType type, std::int32_t n, double gain = 1)
{
    std::vector<double> values(static_cast<std::size_t>(n), 1.0);
    ApplyWindow(values.data(), n, type, gain);
    return values;
}

// The windows written out in two passes, the window first and then its constant, each value
// computed from the formula of its type at the nearer end of the record (the windows are
// symmetric).
std::vector<double> TwoPassWindow(std::vector<double> v, TWindowType type, double g)
{
    using enum TWindowType;
    const auto n = static_cast<std::int32_t>(v.size());
    const double N = n;
    // The angle reaches 2π at index n - 1, so both end points lie on the window's edge. For n = 5,
    // b is π/2 and the Hann factors are 0, 0.5, 1, 0.5, 0; the constant 1 / 0.5 turns them into 0,
    // 1, 2, 1, 0. A single point would divide by zero, so callers pass at least two.
    const double b = 2 * std::numbers::pi / (N - 1);
    // The index is folded at the middle (0, 1, 2, 1, 0 for n = 5), so mirrored samples get a
    // factor with the same bits.
    auto each = [&](auto factor) {
        for (std::int32_t i = 0; i < n; ++i) {
            v[i] = v[i] * factor(static_cast<double>(std::min(i, n - 1 - i)));
        }
    };
    // The constant is a second multiplication on purpose: v · (factor · c) can round differently
    // from (v · factor) · c, and the results are compared bit for bit.
    auto constant = [&](double c) {
        for (double &x : v) {
            x = x * c;
        }
    };
    switch (type) {
    case wtRectangle:
        constant(g);
        break;
    case wtHanning:
        each([&](double i) { return 0.5 - 0.5 * std::cos(b * i); });
        constant(g / 0.5);
        break;
    case wtHamming:
        each([&](double i) { return 0.54 - 0.46 * std::cos(b * i); });
        constant(g / 0.54);
        break;
    case wtBlackman:
        each([&](double i) { return 0.42 - 0.5 * std::cos(b * i) + 0.08 * std::cos(2 * b * i); });
        constant(g / 0.42);
        break;
    case wtBartlett: {
        // The slope brings the triangle to 2g at the middle index (N - 1) / 2. For n = 5 and g =
        // 1, e is 1 and the factors are 0, 1, 2, 1, 0.
        const double e = 4 * g / (N - 1);
        // Walks the mirrored pairs only. For n = 5 and for n = 4 alike i takes 0 and 1; the middle
        // of an odd record is left to the step below.
        for (std::int32_t i = 0; i <= (n - 2) / 2; ++i) {
            v[i] = v[i] * (e * i);
            v[n - 1 - i] = v[n - 1 - i] * (e * i);
        }
        if (n % 2 == 1) {
            v[(n - 1) / 2] = v[(n - 1) / 2] * (2 * g);
        }
        break;
    }
    case wtParzen: {
        // h is one more than c, so the ends stay above zero. For n = 5: h = 3, c = 2, gp = 5/3,
        // and the end factor is 5/3 · (1 - 2/3) = 5/9.
        const double h = (N + 1) / 2;
        const double c = (N - 1) / 2;
        const double gp = g * N / (N - 2 * h * (N - h) / (N + 1));
        each([&](double i) { return gp * (1 - std::fabs((i - c) / h)); });
        break;
    }
    case wtWelch: {
        // For n = 5 gp is 2, and index 1 has e = -0.5, which gives 2 · 0.75 = 1.5. With n = 2 the
        // divisor is zero and the product is not a number, so that length must not come here.
        const double gp = g * 3 * (N - 1) / (2 * (N - 2));
        each([&](double i) {
            const double e = (2 * i - (N - 1)) / (N - 1);
            return gp * (1 - e * e);
        });
        break;
    }
    case wtBlackmanHarris:
        each([&](double i) {
            return g
                   * (1
                      - (1.3699826853455062 * std::cos(b * i)
                         - 0.40541026736524927 * std::cos(2 * b * i)
                         + 0.035427582019743206 * std::cos(3 * b * i)));
        });
        break;
    case wtFlatTop:
        // The gain sits inside the factor, so there is no second pass. At the ends the bracket is
        // 1.93 - 1.29 + 0.388 - 0.028 = 1 and the factor 0; at the middle of an odd record the
        // cosines alternate in sign and the factor is 4.636 g.
        each([&](double i) {
            return g
                   * (1
                      - (1.93 * std::cos(b * i) - 1.29 * std::cos(2 * b * i)
                         + 0.388 * std::cos(3 * b * i) - 0.028 * std::cos(4 * b * i)));
        });
        break;
    }
    return v;
}

struct TWindowCase
{
    TWindowType Type;
    std::int32_t N;
    std::vector<double> Expected;
};

TEST(FourierWindowTest, WindowsOnOnesGiveTheirNormalisedValues)
{
    using enum TWindowType;
    // The Hamming ends are 0.08 / 0.54, the Blackman shoulders 0.34 / 0.42 and its peak 1 / 0.42.
    // Welch over two points has to give zeros although its formula divides by zero there.
    const TWindowCase cases[] = {
        {wtRectangle, 5, {1, 1, 1, 1, 1}},
        {wtRectangle, 4, {1, 1, 1, 1}},
        {wtHanning, 5, {0, 1, 2, 1, 0}},
        {wtHanning, 4, {0, 1.5, 1.5, 0}},
        {wtHanning, 3, {0, 2, 0}},
        {wtHamming, 5, {0.148148148, 1, 1.851851852, 1, 0.148148148}},
        {wtBartlett, 5, {0, 1, 2, 1, 0}},
        {wtBartlett, 4, {0, 4.0 / 3, 4.0 / 3, 0}},
        {wtWelch, 5, {0, 1.5, 2, 1.5, 0}},
        {wtWelch, 4, {0, 2, 2, 0}},
        {wtWelch, 2, {0, 0}},
        {wtBlackman, 5, {0, 0.809523810, 2.380952381, 0.809523810, 0}},
        {wtParzen, 5, {5.0 / 9, 10.0 / 9, 5.0 / 3, 10.0 / 9, 5.0 / 9}},
    };
    for (const TWindowCase &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << WindowTypeNames[static_cast<int>(c.Type)] << " N=" << c.N);
        const std::vector<double> got = WindowOnOnes(c.Type, c.N);
        // Stops here on a wrong length, since the loop indexes Expected by the size of got.
        ASSERT_EQ(got.size(), c.Expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_FALSE(std::isnan(got[i])) << i;
            EXPECT_NEAR(got[i], c.Expected[i], 1e-8) << i;
        }
    }
}

TEST(FourierWindowTest, OnePointTakesTheGainAndNoPointsAreLeftAlone)
{
    using enum TWindowType;
    for (TWindowType type : AllWindows) {
        SCOPED_TRACE(static_cast<int>(type));
        // A single point is exactly the gain, without the window's constant; the formulas divide
        // by N - 1, which is 0 here.
        EXPECT_EQ(WindowOnOnes(type, 1, 3), std::vector<double>{3});
        double untouched = 7;
        ApplyWindow(&untouched, 0, type, 3);
        ApplyWindow(&untouched, -4, type, 3);
        EXPECT_EQ(untouched, 7);
    }
    EXPECT_EQ(WindowOnOnes(wtRectangle, 4, 2), (std::vector<double>{2, 2, 2, 2}));
}

// Each window keeps a sine's amplitude: its mean is about 1 over a long record.
TEST(FourierWindowTest, LongWindowsHaveAMeanOfAboutOne)
{
    for (TWindowType type : AllWindows) {
        SCOPED_TRACE(static_cast<int>(type));
        double sum = 0;
        // The mean misses 1 slightly because both end points count: the Hann window sums to 4000
        // over 4001 points, about 0.00025 short.
        for (double w : WindowOnOnes(type, 4001)) {
            sum += w;
        }
        EXPECT_NEAR(sum / 4001, 1, 2e-3);
    }
}

// Every window is symmetric over its N points bit for bit: the cosine windows evaluated by
// formula at both ends are not (the Hann window over 5 points read 0.49999999999999994 and
// 0.5000000000000001 at its two shoulders).
TEST(FourierWindowTest, WindowsAreSymmetricBitForBit)
{
    for (std::int32_t n : {2, 3, 4, 5, 6, 7, 64, 1000, 1001, 65537}) {
        for (TWindowType type : AllWindows) {
            SCOPED_TRACE(::testing::Message() << static_cast<int>(type) << " N=" << n);
            const std::vector<double> w = WindowOnOnes(type, n);
            for (std::int32_t i = 0; i < n / 2; ++i) {
                // Comparing the bits also tells 0.0 from -0.0, which a comparison of doubles takes
                // as equal.
                ASSERT_EQ(std::bit_cast<std::uint64_t>(w[i]),
                          std::bit_cast<std::uint64_t>(w[n - 1 - i]))
                    << i;
            }
        }
    }
}

// The kept tables, applied as value · table · constant, give the bits of the two passes, also
// when the table is taken again from the cache and for a gain the divisor applies to.
TEST(FourierWindowTest, CachedTablesEqualTheTwoPassComputationBitForBit)
{
    using enum TWindowType;
    for (std::int32_t n : {2, 3, 7, 64, 1000, 1001}) {
        const std::vector<double> values = test::RandomValues(static_cast<std::size_t>(n), n);
        for (TWindowType type : AllWindows) {
            if (type == wtWelch && n == 2) {
                continue; // the formula divides by zero there; the window is 0, 0
            }
            SCOPED_TRACE(::testing::Message() << static_cast<int>(type) << " N=" << n);
            const std::vector<double> expected = TwoPassWindow(values, type, 1);
            for (int round = 0; round < 2; ++round) {
                std::vector<double> got = values;
                ApplyWindow(got.data(), n, type, 1);
                for (std::int32_t i = 0; i < n; ++i) {
                    ASSERT_EQ(std::bit_cast<std::uint64_t>(got[i]),
                              std::bit_cast<std::uint64_t>(expected[i]))
                        << i;
                }
            }
        }
        // These three divide the gain by their leading coefficient, so for Hann the constant is
        // 2.5 / 0.5 = 5.
        for (TWindowType type : {wtHanning, wtHamming, wtBlackman}) {
            std::vector<double> got = values;
            ApplyWindow(got.data(), n, type, 2.5);
            EXPECT_EQ(got, TwoPassWindow(values, type, 2.5));
        }
    }
}

// A record windowed in pieces equals the whole record windowed at once.
TEST(FourierWindowTest, APreparedWindowAppliesPieceByPiece)
{
    using enum TWindowType;
    const std::vector<double> values = test::RandomValues(1000, 5);
    std::vector<double> whole = values;
    ApplyWindow(whole.data(), 1000, wtFlatTop, 1);
    std::vector<double> pieces = values;
    const TPreparedWindow window(wtFlatTop, 1000, 1);
    // Both calls pass the start of the record, then a first index and a count: 0 to 299, then 300
    // to 999.
    window.Apply(pieces.data(), 0, 300);
    window.Apply(pieces.data(), 300, 700);
    EXPECT_EQ(pieces, whole);
    // The rectangle has only its constant to apply, so it keeps no table; the Hann constant is 1 /
    // 0.5.
    EXPECT_EQ(TPreparedWindow(wtRectangle, 1000, 1).Table(), nullptr);
    EXPECT_EQ(TPreparedWindow(wtHanning, 8, 1).Constant(), 2);
}

} // namespace
} // namespace kelvara
