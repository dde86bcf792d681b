/*
 * Checks the numeric helpers on fixed values, mostly where they break easily: bounds passed in
 * reverse, empty arrays, NaN and infinities, halves, and values at the edge of 64 bits. The tests
 * share no state. The pair and min/max helpers write through reference arguments, so they are
 * called on locals that are read back afterwards. Rounding is table-driven: one input runs through
 * four functions whose results part at halves.
 */
#include "common/JxMath.h"

#include "support/FloatSpecials.h"
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>

namespace kelvara {
namespace {

using test_values::Inf;
using test_values::Nan;
constexpr std::int64_t Int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t Int64Min = std::numeric_limits<std::int64_t>::min();

TEST(JxMath, PairsAndClamping)
{
    double a = 3, b = -1;
    OrderDouble(a, b);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, 3);
    std::int32_t i = 5, j = 4;
    OrderInteger(i, j);
    EXPECT_EQ(i, 4);
    SwapInteger(i, j);
    EXPECT_EQ(i, 5);

    const double values[] = {4, -2, 7, 1};
    double lo = 0, hi = 0;
    MinMaxDouble(values, lo, hi);
    EXPECT_EQ(lo, -2);
    EXPECT_EQ(hi, 7);
    MinMaxDouble({}, lo, hi);
    EXPECT_EQ(lo, -2) << "an empty array leaves the outputs alone";

    // The result is the index of an element within the tolerance, here 3 because 1.05 is 0.05 away
    // from the 1 stored there. At 1.5 the nearest element is 0.5 away, so nothing matches and the
    // answer is -1.
    EXPECT_EQ(IndexOfValueWithin(1.05, values, 0.1), 3);
    EXPECT_EQ(IndexOfValueWithin(1.5, values, 0.1), -1);
    EXPECT_EQ(IndexOfValueWithin(1, {}, 10), -1);

    // The two bounds may come in either order, and both belong to the interval.
    EXPECT_TRUE(IsBetween(2, 5, 1));
    EXPECT_TRUE(IsBetween(5, 5, 1));
    EXPECT_FALSE(IsBetween(5.5, 5, 1));
    EXPECT_TRUE(RangesOverlap(0, 1, 1, 2)) << "touching ranges overlap";
    EXPECT_TRUE(RangesOverlap(1, 0, 2, 0.5));
    EXPECT_FALSE(RangesOverlap(0, 1, 1.01, 2));

    EXPECT_EQ(ClampDouble(-5, 0, 1), 0);
    EXPECT_EQ(ClampDouble(5, 0, 1), 1);
    EXPECT_EQ(LimitToDoubleRange(-Inf), -std::numeric_limits<double>::max());
    EXPECT_TRUE(std::isnan(LimitToDoubleRange(Nan)));

    std::array<double, 2> pair{1, 2};
    EXPECT_FALSE(AssignPairChanged(pair, 1, 2));
    EXPECT_TRUE(AssignPairChanged(pair, 1, 3));
    EXPECT_EQ(pair[1], 3);
    pair = {Nan, 0};
    EXPECT_TRUE(AssignPairChanged(pair, Nan, 0)) << "a NaN always counts as changed";
}

TEST(JxMath, Rounding)
{
    struct Case
    {
        double Value;
        std::int64_t Ceil, Floor, HalfAway, Saturated;
    };
    // For 2.5 rounding half away gives 3 while the saturated form goes to the even 2; 3.5 gives 4
    // in both. 0.49999999999999994 is the largest double below 0.5: adding 0.5 and taking the
    // floor would wrongly reach 1. Values beyond the 64-bit range stop at its ends, and NaN
    // becomes 0.
    const Case cases[] = {
        {2.5, 3, 2, 3, 2},
        {-2.5, -2, -3, -3, -2},
        {-0.5, 0, -1, -1, 0},
        {2.4, 3, 2, 2, 2},
        {3.5, 4, 3, 4, 4},
        {0.49999999999999994, 1, 0, 0, 0},
        {-7, -7, -7, -7, -7},
        {1e19, Int64Max, Int64Max, Int64Max, Int64Max},
        {-1e19, Int64Min, Int64Min, Int64Min, Int64Min},
        {Inf, Int64Max, Int64Max, Int64Max, Int64Max},
        {Nan, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(CeilInt64(c.Value), c.Ceil);
        EXPECT_EQ(FloorInt64(c.Value), c.Floor);
        EXPECT_EQ(RoundHalfAwayFromZero(c.Value), c.HalfAway);
        EXPECT_EQ(RoundToInt64Saturated(c.Value), c.Saturated);
    }
    // This is 2^63, one above Int64Max, which a double cannot hold exactly.
    EXPECT_EQ(RoundToInt64Saturated(9223372036854775808.0), Int64Max);
}

TEST(JxMath, SignificantDigitCount)
{
    // Zeros that only place the decimal point do not count, so 120 has 2 digits and 0.05 has 1,
    // while the inner zeros of 100.25 do count. 0 itself has 1.
    const std::pair<double, std::int32_t> cases[] = {{0, 1},
                                                     {1.5, 2},
                                                     {0.25, 2},
                                                     {0.5, 1},
                                                     {500, 1},
                                                     {-500, 1},
                                                     {1234.5, 5},
                                                     {100.25, 5},
                                                     {10.5, 3},
                                                     {0.05, 1},
                                                     {1, 1},
                                                     {120, 2}};
    for (auto [value, digits] : cases) {
        EXPECT_EQ(SignificantDigitCount(value), digits) << value;
    }
}

TEST(JxMath, Bits)
{
    constexpr std::uint64_t top = std::uint64_t{1} << 63;
    EXPECT_EQ(BitCountInt64(-1), 64);
    EXPECT_EQ(BitCountInt64(0), 0);
    EXPECT_EQ(BitCountInt64(Int64Min), 1);
    const std::uint8_t bytes[] = {0xFF, 0x01, 0x80, 0x5A};
    // The bytes add up to 8 + 1 + 1 + 4 bits; a count of zero or less gives 0.
    EXPECT_EQ(BitCountBuffer(bytes, 4), 14);
    EXPECT_EQ(BitCountBuffer(bytes, 1), 8);
    EXPECT_EQ(BitCountBuffer(bytes, 0), 0);
    EXPECT_EQ(BitCountBuffer(bytes, -3), 0);

    EXPECT_FALSE(IsPowerOfTwo(0));
    EXPECT_TRUE(IsPowerOfTwo(1));
    EXPECT_TRUE(IsPowerOfTwo(0x80000000u));
    EXPECT_FALSE(IsPowerOfTwo(6));
    EXPECT_TRUE(IsPowerOfTwo64(top));
    EXPECT_FALSE(IsPowerOfTwo64(0));
    EXPECT_FALSE(HasSeveralBitsSet(top));
    EXPECT_FALSE(HasSeveralBitsSet(0));
    EXPECT_TRUE(HasSeveralBitsSet(top | 1));
    EXPECT_EQ(LowestSetBit(0), -1);
    EXPECT_EQ(LowestSetBit(top), 63);
    EXPECT_EQ(LowestSetBit(12), 2);
}

} // namespace
} // namespace kelvara
