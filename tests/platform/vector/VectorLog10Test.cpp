/*
 * Checks VectorLog10 and its group kernels against std::log10, allowing a distance of one ulp. A
 * shared helper runs an array through the function and returns the worst distance with the value
 * that caused it, for both edge values and a large random sweep. Short in-place arrays check the
 * tails and the end of the written range, and arguments without a finite logarithm are checked one
 * by one. The kernels are also called directly, since they finish whole groups only and report how
 * far they got.
 */
#include "platform/vector/VectorLog10.h"

#include "platform/vector/VectorLog10_p.h"
#include "support/UlpDistance.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <vector>

namespace kelvara {
namespace {

using test::UlpDistance;

// The worst distance from the library's log10 over the values, with the value it occurs at.
std::int64_t WorstUlps(const std::vector<double> &source, double &worstAt)
{
    std::vector<double> target(source.size());
    VectorLog10(source.data(), target.data(), source.size());
    std::int64_t worst = 0;
    for (std::size_t i = 0; i < source.size(); ++i) {
        const std::int64_t d = UlpDistance(target[i], std::log10(source[i]));
        // worstAt changes only when a larger distance turns up, so it keeps the caller's value if
        // every result matches exactly.
        if (d > worst) {
            worst = d;
            worstAt = source[i];
        }
    }
    return worst;
}

TEST(VectorLog10Test, WithinOneUlpAtEdgeValuesAndOverASeededSweep)
{
    // Subnormal values and the neighbours of 1 are the delicate cases: the former lack a
    // normalized mantissa, and the latter have logarithms so near zero that a small absolute error
    // is many ulps.
    std::vector<double> edges{std::numeric_limits<double>::denorm_min(),
                              4.9e-320,
                              std::numeric_limits<double>::min(),
                              1,
                              std::nextafter(1.0, 0.0),
                              std::nextafter(1.0, 2.0),
                              std::numeric_limits<double>::max(),
                              0.5,
                              2,
                              3};
    // These are the powers of ten within the normal range of a double; 1e-308 would already be
    // subnormal.
    for (int e = -307; e <= 308; ++e) {
        edges.push_back(std::pow(10.0, e));
    }
    double worstAt = 0;
    EXPECT_LE(WorstUlps(edges, worstAt), 1) << worstAt;
    // Powers of ten give their exponents exactly.
    std::vector<double> powers{1e-300, 0.001, 1, 10, 1e22, 1e300};
    std::vector<double> logs(powers.size());
    VectorLog10(powers.data(), logs.data(), powers.size());
    // The vectors are compared for equality, so an error of even one ulp fails here.
    EXPECT_EQ(logs, (std::vector<double>{-300, -3, 0, 1, 22, 300}));

    std::mt19937_64 random(20261213);
    std::uniform_real_distribution<double> exponent(-320, 308);
    std::uniform_real_distribution<double> mantissa(1, 10);
    std::vector<double> sweep(1'000'003);
    for (double &v : sweep) {
        // Drawing the exponent separately spreads the values evenly over the decades instead of
        // crowding them near the maximum. The floor yields -320 to 307, so the sweep includes
        // subnormals, and with a mantissa below 10 the product stays finite.
        v = mantissa(random) * std::pow(10.0, std::floor(exponent(random)));
    }
    EXPECT_LE(WorstUlps(sweep, worstAt), 1) << worstAt;
}

TEST(VectorLog10Test, EveryLengthInPlaceAndValuesWithoutLogarithm)
{
    // Lengths up to 17 cover no group at all, single groups with every remainder, and two groups
    // of eight with one element left over.
    for (std::size_t count = 0; count <= 17; ++count) {
        SCOPED_TRACE(count);
        std::vector<double> values(count + 1, -7.0);
        for (std::size_t i = 0; i < count; ++i) {
            // Starting at 1 keeps zero out of the arguments. The check recomputes the argument
            // from the index because the call overwrites it.
            values[i] = static_cast<double>(i + 1);
        }
        VectorLog10(values.data(), values.data(), count);
        for (std::size_t i = 0; i < count; ++i) {
            ASSERT_LE(UlpDistance(values[i], std::log10(static_cast<double>(i + 1))), 1) << i;
        }
        EXPECT_EQ(values[count], -7.0); // nothing written beyond count
    }
    std::vector<double> special{0.0,
                                -0.0,
                                -1.0,
                                std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
    VectorLog10(special.data(), special.data(), special.size());
    EXPECT_EQ(special[0], -std::numeric_limits<double>::infinity());
    // Negative zero counts as zero and gives minus infinity, unlike -1, which gives NaN.
    EXPECT_EQ(special[1], -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(special[2]));
    EXPECT_EQ(special[3], std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(special[4]));
}

// Each wide kernel the processor runs does whole groups only, within 1 ulp.
TEST(VectorLog10Test, EveryGroupKernelTheProcessorRuns)
{
    __builtin_cpu_init();
    struct TKernel
    {
        const char *name;
        bool available;
        std::size_t (*groups)(const double *, double *, std::size_t) noexcept;
        std::size_t width;
    };
    const TKernel kernels[] = {
        {"four", __builtin_cpu_supports("avx") != 0, &vector_log10::Log10Fours, 4},
        {"eight", __builtin_cpu_supports("avx512f") != 0, &vector_log10::Log10Eights, 8},
    };
    std::vector<double> source(1003);
    for (std::size_t i = 0; i < source.size(); ++i) {
        // The values run from 0.37 to 371.11, so the logarithms change sign within the first
        // group.
        source[i] = 0.37 * static_cast<double>(i + 1);
    }
    for (const TKernel &kernel : kernels) {
        if (!kernel.available) {
            continue;
        }
        SCOPED_TRACE(kernel.name);
        std::vector<double> target(source.size(), 42.0);
        const std::size_t done = kernel.groups(source.data(), target.data(), source.size());
        EXPECT_EQ(done, source.size() / kernel.width * kernel.width);
        for (std::size_t i = 0; i < source.size(); ++i) {
            // Finished elements must be within one ulp and the others must still hold 42. Of 1003
            // elements, both widths finish 1000.
            ASSERT_EQ(i < done ? UlpDistance(target[i], std::log10(source[i])) <= 1
                               : target[i] == 42.0,
                      true)
                << i;
        }
    }
}

} // namespace
} // namespace kelvara
