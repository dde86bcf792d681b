/*
 * Exercises the conversions from double to integer and the checked division at the edges of their
 * ranges. Round and Trunc produce 64-bit values, RoundTo and TruncTo also check the range of the
 * target type, and RoundWrap cuts the rounded 64-bit value down to the low bits. A value that
 * cannot be converted raises EInvalidOp, while the division tells three kinds of fault apart by
 * exception class.
 */
#include "platform/rtl/CheckedMath.h"

#include "platform/rtl/Exception.h"

#include "support/FloatSpecials.h"
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>

namespace kelvara {
namespace {

using test_values::Inf;
using test_values::Nan;
constexpr double kTwo63 = 9223372036854775808.0;
// The largest double below 2^63 and the next double below -2^63.
constexpr double kBelowTwo63 = 9223372036854774784.0;
// Doubles are 1024 apart just below 2^63 and 2048 apart just beyond it, which is why the two
// neighbours lie at different distances from the limit.
constexpr double kBelowMinusTwo63 = -9223372036854777856.0;
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

struct RoundCase
{
    double value;
    std::int64_t round;
    std::int64_t trunc;
};

TEST(CheckedMathTest, RoundHalvesToEvenAndTruncGoesTowardZero)
{
    // Adding 0.5 and cutting off would fail here: 0.49999999999999994 is the largest double below
    // one half, and that sum already rounds to 1. 4503599627370495.5 is 2^52 - 0.5, the largest
    // double that still has a fraction, and its tie goes to the even 2^52.
    const RoundCase cases[] = {
        {0.5, 0, 0},
        {-0.5, 0, 0},
        {1.5, 2, 1},
        {-1.5, -2, -1},
        {2.5, 2, 2},
        {-2.5, -2, -2},
        {3.5, 4, 3},
        {2.9, 3, 2},
        {-2.9, -3, -2},
        {0.49999999999999994, 0, 0},
        {4503599627370495.5, 4503599627370496, 4503599627370495},
        {-kTwo63, kInt64Min, kInt64Min},
        {kBelowTwo63, 9223372036854774784, 9223372036854774784},
    };
    for (const RoundCase &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Round(c.value), c.round);
        EXPECT_EQ(Trunc(c.value), c.trunc);
    }
}

TEST(CheckedMathTest, NonFiniteAndOutOfRangeRaiseInvalidOp)
{
    // The signed range is lopsided: -2^63 fits but 2^63 does not. RoundWrap refuses these values
    // too, since it wraps only what first fits in 64 bits.
    for (double value : {Nan, Inf, -Inf, kTwo63, kBelowMinusTwo63, 1e300, -1e300}) {
        SCOPED_TRACE(value);
        EXPECT_THROW(Round(value), EInvalidOp);
        EXPECT_THROW(Trunc(value), EInvalidOp);
        EXPECT_THROW(RoundWrap<std::int16_t>(value), EInvalidOp);
        EXPECT_THROW(TruncTo<std::int64_t>(value), EInvalidOp);
    }
    try {
        Round(Nan);
    } catch (const Exception &e) {
        EXPECT_STREQ(e.what(), "Invalid floating point operation");
    }
}

TEST(CheckedMathTest, ConversionsCheckTheTargetRange)
{
    // The range applies to the rounded value, not to the input: 255.5 ties to 256 and is refused,
    // while -0.5 ties to 0 and -128.5 to -128, and both pass.
    EXPECT_EQ(RoundTo<std::uint8_t>(255.4), 255);
    EXPECT_THROW(RoundTo<std::uint8_t>(255.5), EInvalidOp);
    EXPECT_EQ(RoundTo<std::uint8_t>(-0.5), 0);
    EXPECT_THROW(RoundTo<std::uint8_t>(-0.6), EInvalidOp);
    EXPECT_EQ(RoundTo<std::int8_t>(-128.5), -128);
    EXPECT_THROW(RoundTo<std::int8_t>(-128.6), EInvalidOp);
    EXPECT_EQ(RoundTo<std::int16_t>(32767.0), 32767);
    EXPECT_THROW(RoundTo<std::int16_t>(32767.5), EInvalidOp);
    EXPECT_EQ(RoundTo<std::uint16_t>(65535.0), 65535);
    EXPECT_THROW(RoundTo<std::uint16_t>(65536.0), EInvalidOp);

    // Here too the fraction goes first, so -0.9 becomes 0 and fits an unsigned type, and
    // 2147483647.9 still fits 32 bits.
    EXPECT_EQ(TruncTo<std::uint8_t>(-0.9), 0);
    EXPECT_THROW(TruncTo<std::uint32_t>(-1.0), EInvalidOp);
    EXPECT_EQ(TruncTo<std::int32_t>(2147483647.9), 2147483647);
    EXPECT_THROW(TruncTo<std::int32_t>(2147483648.0), EInvalidOp);
    EXPECT_EQ(TruncTo<std::int32_t>(-2147483648.9), -2147483647 - 1);
    EXPECT_THROW(TruncTo<std::int32_t>(-2147483649.0), EInvalidOp);
    EXPECT_EQ(TruncTo<std::uint32_t>(4294967295.5), 4294967295u);
    EXPECT_THROW(TruncTo<std::uint32_t>(4294967296.0), EInvalidOp);
    // The unsigned 64-bit target reaches up to 2^64, so it must accept 2^63 although plain Trunc
    // refuses it.
    EXPECT_EQ(TruncTo<std::uint64_t>(kTwo63), 9223372036854775808u);
    EXPECT_THROW(TruncTo<std::uint64_t>(18446744073709551616.0), EInvalidOp);
    EXPECT_THROW(TruncTo<std::uint64_t>(Nan), EInvalidOp);
}

struct WrapCase
{
    double value;
    std::int64_t int8, uint8, int16, uint16, int32, uint32;
};

TEST(CheckedMathTest, RoundWrapKeepsTheLowBitsOfTheRounded64BitValue)
{
    // -129.5 first rounds to the even -130; its low 8 bits read as 126 and its low 16 bits as
    // 65406 unsigned. 40000 is 0x9C40, so 8 bits keep 0x40 = 64, and the signed 16-bit reading is
    // 40000 - 65536 = -25536.
    const WrapCase cases[] = {
        {127.0, 127, 127, 127, 127, 127, 127},
        {128.0, -128, 128, 128, 128, 128, 128},
        {255.0, -1, 255, 255, 255, 255, 255},
        {256.0, 0, 0, 256, 256, 256, 256},
        {-1.0, -1, 255, -1, 65535, -1, 4294967295},
        {2.5, 2, 2, 2, 2, 2, 2},
        {-129.5, 126, 126, -130, 65406, -130, 4294967166},
        {40000.0, 64, 64, -25536, 40000, 40000, 40000},
        {2147483648.0, 0, 0, 0, 0, -2147483648, 2147483648},
        {4294967299.0, 3, 3, 3, 3, 3, 3},
        {-kTwo63, 0, 0, 0, 0, 0, 0},
    };
    for (const WrapCase &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(RoundWrap<std::int8_t>(c.value), c.int8);
        EXPECT_EQ(RoundWrap<std::uint8_t>(c.value), c.uint8);
        EXPECT_EQ(RoundWrap<std::int16_t>(c.value), c.int16);
        EXPECT_EQ(RoundWrap<std::uint16_t>(c.value), c.uint16);
        EXPECT_EQ(RoundWrap<std::int32_t>(c.value), c.int32);
        EXPECT_EQ(RoundWrap<std::uint32_t>(c.value), c.uint32);
    }
    EXPECT_EQ(RoundWrap<std::uint64_t>(-1.0), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(RoundWrap<std::uint64_t>(-kTwo63), 9223372036854775808u);
}

TEST(CheckedMathTest, CheckedDivideRaisesTheFaultsOfTheDivision)
{
    // A quotient too small for a double becomes 0 without an error, and infinite or NaN operands
    // pass through as IEEE arithmetic has them, even over a zero divisor.
    EXPECT_EQ(CheckedDivide(6.0, 3.0), 2.0);
    EXPECT_EQ(CheckedDivide(1e-300, 1e300), 0.0);
    EXPECT_EQ(CheckedDivide(1.0, Inf), 0.0);
    EXPECT_EQ(CheckedDivide(Inf, 2.0), Inf);
    EXPECT_EQ(CheckedDivide(-Inf, 0.0), -Inf);
    EXPECT_TRUE(std::isnan(CheckedDivide(Nan, 0.0)));
    EXPECT_TRUE(std::isnan(CheckedDivide(0.0, Nan)));

    // A finite nonzero value over zero is a zero divide, whereas 0/0 and Inf/Inf have no defined
    // result and are invalid operations. 1e300 / 1e-300 would be 1e600, beyond the range of a
    // double, and so overflows.
    EXPECT_THROW(CheckedDivide(1.0, 0.0), EZeroDivide);
    EXPECT_THROW(CheckedDivide(-1.0, -0.0), EZeroDivide);
    EXPECT_THROW(CheckedDivide(0.0, 0.0), EInvalidOp);
    EXPECT_THROW(CheckedDivide(Inf, -Inf), EInvalidOp);
    EXPECT_THROW(CheckedDivide(1e300, 1e-300), EOverflow);
    EXPECT_THROW(CheckedDivide(-1e300, 1e-300), EOverflow);
}

} // namespace
} // namespace kelvara
