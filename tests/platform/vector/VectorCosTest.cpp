/*
 * Checks VectorCos and its group kernels against std::cos, allowing a distance of one ulp. A large
 * sweep measures accuracy, while short arrays with a sentinel behind them check in-place use and
 * the end of the written range. The kernels are also called directly, because they do whole groups
 * only and return how many elements they finished, leaving the rest to their caller.
 */
#include "platform/vector/VectorCos.h"

#include "platform/vector/VectorCos_p.h"
#include "support/UlpDistance.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <vector>

namespace kelvara {
namespace {

using test::UlpDistance;

// Every length exercises the four-wide, two-wide and single tails; the sweep covers the
// synthesis range [0, 2π] densely and some larger arguments.
TEST(VectorCosTest, WithinOneUlpOfTheLibraryCosineOverADenseSweep)
{
    constexpr std::size_t count = 1'000'003;
    std::vector<double> source(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Dividing by count - 1 brings the last index to 2π, so both ends of the range are
        // included.
        source[i] = 2.0 * std::numbers::pi * static_cast<double>(i) / (count - 1);
    }
    source.insert(source.end(), {-1.0, 1e6 + 0.3, -123456.789, 0.0, -0.0, 1e-300});
    std::vector<double> target(source.size());
    VectorCos(source.data(), target.data(), source.size());
    std::int64_t worst = 0;
    double worstAt = 0.0;
    for (std::size_t i = 0; i < source.size(); ++i) {
        const std::int64_t d = UlpDistance(target[i], std::cos(source[i]));
        if (d > worst) {
            worst = d;
            worstAt = source[i];
        }
    }
    SCOPED_TRACE(worstAt);
    EXPECT_LE(worst, 1);
}

TEST(VectorCosTest, EveryLengthInPlaceAndNonFiniteArguments)
{
    for (std::size_t count = 0; count <= 9; ++count) {
        SCOPED_TRACE(count);
        // The extra element at the end is a sentinel that a write past count would change.
        std::vector<double> values(count + 1, 0.0);
        for (std::size_t i = 0; i < count; ++i) {
            values[i] = 0.5 * static_cast<double>(i);
        }
        values[count] = 42.0; // must stay untouched
        // Despite its name this holds the arguments, not the cosines: the call below overwrites
        // values, and the check still needs the inputs.
        std::vector<double> expected(values);
        VectorCos(values.data(), values.data(), count);
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_LE(UlpDistance(values[i], std::cos(expected[i])), 1);
        }
        EXPECT_EQ(values[count], 42.0);
    }
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double special[] = {std::numeric_limits<double>::quiet_NaN(), inf, -inf};
    double out[3];
    VectorCos(special, out, 3);
    for (double v : out) {
        EXPECT_TRUE(std::isnan(v));
    }
}

// The narrower group kernels that VectorCos passes over on wider processors.
TEST(VectorCosTest, EveryGroupKernelTheProcessorRuns)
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
        {"four", __builtin_cpu_supports("avx") != 0, &vector_cos::CosFours, 4},
        {"eight", __builtin_cpu_supports("avx512f") != 0, &vector_cos::CosEights, 8},
    };
    std::vector<double> source(1003);
    for (std::size_t i = 0; i < source.size(); ++i) {
        source[i] = 0.00627 * static_cast<double>(i) - 0.1;
    }
    for (const TKernel &kernel : kernels) {
        // Running a kernel whose instructions the processor lacks would end the program, so it is
        // skipped.
        if (!kernel.available) {
            continue;
        }
        SCOPED_TRACE(kernel.name);
        std::vector<double> target(source.size(), 42.0);
        const std::size_t done = kernel.groups(source.data(), target.data(), source.size());
        // For 1003 elements both widths finish 1000: 250 groups of four or 125 groups of eight.
        // The last three targets must keep their 42.
        EXPECT_EQ(done, source.size() / kernel.width * kernel.width);
        for (std::size_t i = 0; i < source.size(); ++i) {
            if (i < done) {
                EXPECT_LE(UlpDistance(target[i], std::cos(source[i])), 1) << source[i];
            } else {
                EXPECT_EQ(target[i], 42.0);
            }
        }
    }
}

} // namespace
} // namespace kelvara
