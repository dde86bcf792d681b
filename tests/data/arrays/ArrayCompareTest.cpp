/*
 * Checks comparison, minimum and maximum, and hex text of arrays passed as raw memory with a type
 * tag or, for the kernels, as a template type. Small hand-written arrays pin exact results and
 * exceptions, while long generated ones are checked against std::min_element and std::max_element.
 * The generating helpers take one random generator by reference, so the order of their calls
 * decides which values each type gets. The active kernel level is shared state: the test that
 * walks through the levels saves it first and sets it back at the end.
 */
#include "data/arrays/ArrayCompare.h"

#include "ArrayTestSupport.h"

#include "data/arrays/ArrayMinMax.h"
#include "data/arrays/ArrayToHex.h"
#include "data/arrays/KernelLevel.h"
#include "platform/rtl/Exception.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <vector>

namespace kelvara {
namespace {

using array_test::Bytes;
using array_test::kNaN;
using array_test::Raw;



TEST(ArrayCompareTest, ComparesExactlyFromTheFirstDifference)
{
    // Small integers and booleans return the plain difference of the first unequal pair: {1, 5}
    // against {1, 2} gives 5 - 2 = 3, and Bool8 1 against 255 gives -254, so two true values can
    // differ. Int32 wraps: 2147483647 - (-1) becomes -2147483648. For floats two NaNs are equal
    // whatever their signs, a NaN ranks above a number, and 0.0 equals -0.0.
    struct Case
    {
        const char *Name;
        TJXVarType Type;
        Bytes A, B;
        // Counts elements, not bytes or numbers: one Section64 is a pair of 64-bit values, and
        // with a count of 0 the differing data is not compared.
        std::int32_t Count;
        std::int32_t Expected; // 0, or the sign expected when Exact is false
        // False where a plain difference would not fit the result. The low 32 bits of 1 << 40 are
        // all zero, and 1.0 - 1.25 cut to an integer is 0, yet both pairs must compare as unequal.
        bool Exact;
    } cases[] = {
        {"empty", vtInt8, Raw<std::int8_t>({1}), Raw<std::int8_t>({2}), 0, 0, true},
        {"Int8", vtInt8, Raw<std::int8_t>({1, 5}), Raw<std::int8_t>({1, 2}), 2, 3, true},
        {"UInt8", vtUInt8, Raw<std::uint8_t>({0}), Raw<std::uint8_t>({255}), 1, -255, true},
        {"Int32 modulo",
         vtInt32,
         Raw<std::int32_t>({2147483647}),
         Raw<std::int32_t>({-1}),
         1,
         -2147483647 - 1,
         true},
        {"Bool16", vtBool16, Raw<std::uint16_t>({0xFFFF}), Raw<std::uint16_t>({1}), 1, 65534, true},
        {"Int64 high bits",
         vtInt64,
         Raw<std::int64_t>({1ll << 40}),
         Raw<std::int64_t>({0}),
         1,
         1,
         false},
        {"Float64 close values", vtFloat64, Raw<double>({1.0}), Raw<double>({1.25}), 1, -1, false},
        {"Float64 NaN pair",
         vtFloat64,
         Raw<double>({kNaN, 0.0}),
         Raw<double>({-kNaN, -0.0}),
         2,
         0,
         true},
        {"Float64 NaN against number",
         vtFloat64,
         Raw<double>({kNaN}),
         Raw<double>({1.0}),
         1,
         1,
         false},
        {"Float32", vtFloat32, Raw<float>({3.0f, 0.5f}), Raw<float>({3.0f, 0.25f}), 2, 1, false},
        {"UInt64", vtUInt64, Raw<std::uint64_t>({1}), Raw<std::uint64_t>({~0ull}), 1, -1, false},
        {"Bool8", vtBool8, Raw<std::uint8_t>({1}), Raw<std::uint8_t>({255}), 1, -254, true},
        {"Section64 end",
         vtSection64,
         Raw<std::int64_t>({1, 2}),
         Raw<std::int64_t>({1, 3}),
         1,
         -1,
         false},
        {"interface identity",
         vtIUnknown,
         Raw<std::uint64_t>({0x1000}),
         Raw<std::uint64_t>({0x2000}),
         1,
         -1,
         false},
        {"index float", vtIndexFloat32, Raw<float>({0.0f}), Raw<float>({-0.0f}), 1, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        std::int32_t r = CompareValues(c.A.data(), c.B.data(), c.Type, c.Count);
        if (c.Exact) {
            EXPECT_EQ(r, c.Expected);
        } else {
            // Reduces the result to -1, 0 or 1, so the size of a non-zero result is left open.
            EXPECT_EQ((r > 0) - (r < 0), c.Expected);
        }
    }
}

TEST(ArrayCompareTest, LongRunsAndRecords)
{
    std::vector<std::int16_t> a(3000, 7), b(3000, 7);
    EXPECT_EQ(CompareValues(a.data(), b.data(), vtInt16, 3000), 0);
    // The only difference sits in the last element, 7 - 9 = -2, and a count of 2999 stops just
    // before it.
    b[2999] = 9;
    EXPECT_EQ(CompareValues(a.data(), b.data(), vtInt16, 3000), -2);
    EXPECT_EQ(CompareValues(a.data(), b.data(), vtInt16, 2999), 0);
    // The earlier difference now decides: 7 - 6 = 1 at index 600 hides the -2 at the end.
    b[600] = 6;
    EXPECT_EQ(CompareValues(a.data(), b.data(), vtInt16, 3000), 1);

    // The last argument is the record size in bytes. Two records of 3 bytes reach the differing
    // last byte, 6 - 7 = -1, while one record ends after the equal 1, 2, 3.
    Bytes r1 = Raw<std::uint8_t>({1, 2, 3, 4, 5, 6}), r2 = Raw<std::uint8_t>({1, 2, 3, 4, 5, 7});
    EXPECT_EQ(CompareValues(r1.data(), r2.data(), vtRecord, 2, 3), -1);
    EXPECT_EQ(CompareValues(r1.data(), r2.data(), vtRecord, 1, 3), 0);
}

TEST(ArrayMinMaxTest, ExtremesAsDouble)
{
    Bytes u8 = Raw<std::uint8_t>({200, 3, 7});
    EXPECT_EQ(ArrayMinValue(vtUInt8, u8.data(), 3, 0), 3.0);
    // The last two arguments are the count and then the start index: two elements from index 1 are
    // 3 and 7.
    EXPECT_EQ(ArrayMinValue(vtUInt8, u8.data(), 2, 1), 3.0);
    EXPECT_EQ(ArrayMaxValue(vtUInt8, u8.data(), 1, 2), 7.0);
    Bytes i8 = Raw<std::int8_t>({-1, -128});
    EXPECT_EQ(ArrayMaxValue(vtInt8, i8.data(), 2, 0), -1.0);
    Bytes u32 = Raw<std::uint32_t>({4294967295u, 0});
    EXPECT_EQ(ArrayMaxValue(vtUInt32, u32.data(), 2, 0), 4294967295.0);
    // A count of 0 gives 0.0 without reading an element; the buffer, 3 bytes long, could not hold
    // a double.
    EXPECT_EQ(ArrayMinValue(vtFloat64, u8.data(), 0, 0), 0.0);
    Bytes u64 = Raw<std::uint64_t>({~0ull, 5});
    // 2^64 - 1 has no exact double, so the expected value is the nearest one, 2^64.
    EXPECT_EQ(ArrayMaxValue(vtUInt64, u64.data(), 2, 0), 18446744073709551616.0);
    // A section type yields 0.0, although its first section here holds -1 twice.
    EXPECT_EQ(ArrayMinValue(vtSection32, u64.data(), 2, 0), 0.0);

    // Long runs through the lanes, with the extreme near the end.
    std::vector<double> values(1001);
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = std::sin(double(i));
    }
    // Sines stay within -1 and 1, so these two are certain to be the extremes.
    values[997] = -5.0;
    values[998] = 6.0;
    EXPECT_EQ(ArrayMinValue(vtFloat64, values.data(), 1001, 0), -5.0);
    EXPECT_EQ(ArrayMaxValue(vtFloat64, values.data(), 1001, 0), 6.0);
    // 998 elements still take in the -5.0 at index 997 but end before the 6.0, so the maximum must
    // be the largest sine, found here one by one.
    double reference = values[0];
    for (int i = 0; i < 998; ++i) {
        reference = values[i] > reference ? values[i] : reference;
    }
    EXPECT_EQ(ArrayMaxValue(vtFloat64, values.data(), 998, 0), reference);

    // The first of equal zeros stays.
    std::vector<double> zeros(20, 1.0);
    zeros[3] = 0.0;
    // The two zeros compare equal, so only the sign bit tells which was kept. From index 0 the
    // positive one at 3 comes first; from index 4 the negative one at 12 is the first left.
    zeros[12] = -0.0;
    EXPECT_FALSE(std::signbit(ArrayMinValue(vtFloat64, zeros.data(), 20, 0)));
    EXPECT_TRUE(std::signbit(ArrayMinValue(vtFloat64, zeros.data(), 16, 4)));
}

// Long runs of every kind through the vector lanes and the tail, from an unaligned start,
// against a per-element reference; infinities of both signs take part without raising.
template <class T>
void CheckLongRun(std::mt19937_64 &random)
{
    // Start 3 plus count 1000 uses the buffer to its very end, so a larger start or count below
    // needs a longer one.
    std::vector<T> values(1003);
    for (T &v : values) {
        // Random bits cast to integers cover the whole range of the type. Floats are drawn from a
        // range instead, which keeps NaN out, since a NaN would raise.
        if constexpr (std::is_floating_point_v<T>) {
            v = static_cast<T>(std::uniform_real_distribution<double>(-1e6, 1e6)(random));
        } else {
            v = static_cast<T>(random());
        }
    }
    // Only the runs of 1000 reach these; the runs of 37 end long before and see finite values.
    if constexpr (std::is_floating_point_v<T>) {
        values[500] = std::numeric_limits<T>::infinity();
        values[501] = -std::numeric_limits<T>::infinity();
    }
    // Start 3 shifts the data by 3 to 24 bytes, depending on the type, so the two starts cannot
    // both lie on a 32-byte boundary.
    for (std::int32_t start : {0, 3}) {
        for (std::int32_t count : {1000, 37}) {
            SCOPED_TRACE(::testing::Message()
                         << "size " << sizeof(T) << " start " << start << " count " << count);
            const auto first = values.begin() + start;
            EXPECT_EQ(TExtremeKernels<T>::Min(values.data(), count, start),
                      *std::min_element(first, first + count));
            EXPECT_EQ(TExtremeKernels<T>::Max(values.data(), count, start),
                      *std::max_element(first, first + count));
            T min;
            T max;
            TExtremeKernels<T>::MinMax(values.data(), count, start, min, max);
            EXPECT_EQ(min, *std::min_element(first, first + count));
            EXPECT_EQ(max, *std::max_element(first, first + count));
        }
    }
}

TEST(ArrayMinMaxTest, LongRunsOfEveryKind)
{
    // The fixed seed makes a failure repeatable. Inserting a type between these calls changes the
    // values drawn for the types after it.
    std::mt19937_64 random(99);
    CheckLongRun<std::int8_t>(random);
    CheckLongRun<std::int16_t>(random);
    CheckLongRun<std::int32_t>(random);
    CheckLongRun<std::int64_t>(random);
    CheckLongRun<std::uint8_t>(random);
    CheckLongRun<std::uint16_t>(random);
    CheckLongRun<std::uint32_t>(random);
    CheckLongRun<std::uint64_t>(random);
    CheckLongRun<float>(random);
    CheckLongRun<double>(random);
}

TEST(ArrayMinMaxTest, ExtremesAsInt64AndFaults)
{
    Bytes f64 = Raw<double>({1.5, 2.5});
    // A half is not rounded up: 2.5 gives 2, and 0.5 below gives 0.
    EXPECT_EQ(ArrayMaxValueInt64(vtFloat64, f64.data(), 2), 2);
    Bytes f32 = Raw<float>({0.5f});
    EXPECT_EQ(ArrayMaxValueInt64(vtFloat32, f32.data(), 1), 0);
    Bytes u32 = Raw<std::uint32_t>({4294967295u});
    EXPECT_EQ(ArrayMinValueInt64(vtUInt32, u32.data(), 1), 4294967295);

    Bytes nan = Raw<double>({1.0, kNaN});
    EXPECT_THROW(ArrayMinValue(vtFloat64, nan.data(), 2, 0), EInvalidOp);
    EXPECT_THROW(ArrayMaxValue(vtFloat64, nan.data(), 1, 1), EInvalidOp);
    // Comparisons with NaN are false, so a plain search through these equal values would pass over
    // it; the kernel has to detect it separately.
    std::vector<float> longNaN(300, 1.0f);
    longNaN[150] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_THROW(ArrayMaxValue(vtFloat32, longNaN.data(), 300, 0), EInvalidOp);
    // 1e19 lies above the largest Int64, about 9.22e18, so it raises on its own, as the call with
    // a count of 1 shows.
    Bytes huge = Raw<double>({1e19, std::numeric_limits<double>::infinity()});
    std::vector<double> lateNaN(1000, -1.0);
    // Infinities are accepted as values, so the exception has to come from the NaN far behind.
    lateNaN[0] = std::numeric_limits<double>::infinity();
    lateNaN[900] = kNaN;
    EXPECT_THROW(ArrayMinValue(vtFloat64, lateNaN.data(), 1000, 0), EInvalidOp);
    double min;
    double max;
    EXPECT_THROW(ArrayMinMaxValue(vtFloat64, lateNaN.data(), 1000, 0, min, max), EInvalidOp);
    std::int64_t imin;
    std::int64_t imax;
    EXPECT_THROW(ArrayMinMaxValueInt64(vtFloat64, huge.data(), 2, imin, imax), EInvalidOp);
    EXPECT_THROW(ArrayMinValueInt64(vtFloat64, huge.data(), 1), EInvalidOp);
    EXPECT_THROW(ArrayMaxValueInt64(vtFloat64, huge.data(), 2), EInvalidOp);
}

// The lengths where the vector loops change: around one vector, one and two passes of four
// 32-byte vectors and of four 64-byte ones with one to three single vectors after them, and
// around 1024 bytes, from where the widest loop runs.
template <class T>
std::vector<std::int32_t> LengthsAroundTheLoops()
{
    // The edges below are byte counts turned into element counts. For double, 32 bytes are 4
    // elements, giving lengths 3, 4 and 5; the smallest length stays above 0 for types up to 8
    // bytes.
    const std::int32_t size = static_cast<std::int32_t>(sizeof(T));
    std::vector<std::int32_t> lengths;
    // 160 is 128 + 32, one pass and one 32-byte vector, and 224 is one pass and three. After 1024
    // bytes, 448 is 256 + 3 * 64, one more wide pass and three single vectors.
    for (std::int32_t edge : {32 / size, 128 / size, 160 / size, 224 / size, 256 / size,
                              384 / size, 512 / size, 1024 / size, 1024 / size + 256 / size,
                              1024 / size + 448 / size, 1024 / size + 512 / size}) {
        for (std::int32_t d = -1; d <= 1; ++d) {
            lengths.push_back(edge + d);
        }
    }
    return lengths;
}

// Extremes of every vector kind over lengths around the loops' edges, from offsets 0 and 1,
// against the per-element ones.
template <class T>
void CheckLengthsAroundTheLoops(std::mt19937_64 &random)
{
    // The longest length is 1024 and 512 bytes' worth of elements plus 1, and start 1 adds
    // another. The 8 spare elements cover both; a longer edge or a larger start needs more room
    // here.
    std::vector<T> values(1024 / sizeof(T) + 512 / sizeof(T) + 8);
    for (T &v : values) {
        v = std::is_floating_point_v<T>
                ? static_cast<T>(std::uniform_real_distribution<double>(-1e4, 1e4)(random))
                : static_cast<T>(random());
    }
    for (std::int32_t start : {0, 1}) {
        for (std::int32_t count : LengthsAroundTheLoops<T>()) {
            SCOPED_TRACE(::testing::Message() << "size " << sizeof(T) << " start " << start
                                            << " count " << count);
            const auto first = values.begin() + start;
            T min;
            T max;
            TExtremeKernels<T>::MinMax(values.data(), count, start, min, max);
            EXPECT_EQ(min, *std::min_element(first, first + count));
            EXPECT_EQ(max, *std::max_element(first, first + count));
            // Max runs its own search, so it is held against the MinMax result already checked
            // above.
            EXPECT_EQ(TExtremeKernels<T>::Max(values.data(), count, start), max);
        }
    }
}

// A NaN of either sign raises from every entry point: at every position of the lengths
// around the loops' edges, and first, in the middle and last for every shorter length.
template <class T>
void CheckNaNPositions(TJXVarType type)
{
    std::vector<T> values(1024 / sizeof(T) + 512 / sizeof(T) + 8);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Gives halves from -25 to 25, exact in both float and double: index 0 gives -25 and index
        // 1 gives (37 - 50) * 0.5 = -6.5. No NaN arises, so the one placed later is the only one.
        values[i] = static_cast<T>((static_cast<int>(i * 37 % 101) - 50) * 0.5);
    }
    auto raises = [&](std::int32_t start, std::int32_t count, std::int32_t at) {
        // Works on a copy, so that a NaN from one call does not remain for the next. The position
        // counts from the start index, and even positions get a positive NaN, odd ones a negative.
        std::vector<T> withNaN = values;
        withNaN[start + at] =
            std::copysign(std::numeric_limits<T>::quiet_NaN(), T(at % 2 == 0 ? 1 : -1));
        const void *data = withNaN.data();
        T min;
        T max;
        double dmin;
        double dmax;
        EXPECT_THROW(TExtremeKernels<T>::MinMax(data, count, start, min, max), EInvalidOp)
            << "start " << start << " count " << count << " NaN at " << at;
        EXPECT_THROW(TExtremeKernels<T>::Min(data, count, start), EInvalidOp);
        EXPECT_THROW(TExtremeKernels<T>::Max(data, count, start), EInvalidOp);
        // Goes in through the type tag instead of the template, so the tag passed in has to match
        // T.
        EXPECT_THROW(ArrayMinMaxValue(type, data, count, start, dmin, dmax), EInvalidOp);
    };
    for (std::int32_t start : {0, 1}) {
        for (std::int32_t count : LengthsAroundTheLoops<T>()) {
            for (std::int32_t at = 0; at < count; ++at) {
                raises(start, count, at);
            }
        }
        // Three positions for each shorter length take in the scalar tails and the vector loops
        // alike. With a count of 1 all three are the same element.
        for (std::int32_t count = 1; count < 1024 / std::int32_t(sizeof(T)); ++count) {
            raises(start, count, 0);
            raises(start, count, count / 2);
            raises(start, count, count - 1);
        }
    }
}

TEST(ArrayMinMaxTest, LoopEdgesAndNaNPositionsAtEveryLevel)
{
    const TKernelLevel saved = ActiveKernelLevel();
    for (TKernelLevel level : KernelLevels) {
        // A level that cannot be set is passed over without failing the test.
        if (!SetActiveKernelLevel(level)) {
            continue;
        }
        SCOPED_TRACE(::testing::Message() << "level " << static_cast<int>(level));
        // Seeding again inside the loop gives each level the same values, so a failure at just one
        // level points to that level's code.
        std::mt19937_64 random(7);
        CheckLengthsAroundTheLoops<std::int8_t>(random);
        CheckLengthsAroundTheLoops<std::uint8_t>(random);
        CheckLengthsAroundTheLoops<std::int16_t>(random);
        CheckLengthsAroundTheLoops<std::uint16_t>(random);
        CheckLengthsAroundTheLoops<std::int32_t>(random);
        CheckLengthsAroundTheLoops<std::uint32_t>(random);
        CheckLengthsAroundTheLoops<std::int64_t>(random);
        CheckLengthsAroundTheLoops<float>(random);
        CheckLengthsAroundTheLoops<double>(random);
        CheckNaNPositions<float>(vtFloat32);
        CheckNaNPositions<double>(vtFloat64);
    }
    // Without this, tests that run later would use the last level that was set.
    SetActiveKernelLevel(saved);
}

TEST(ArrayToHexTest, Texts)
{
    Bytes bytes = Raw<std::uint8_t>({0, 31, 255});
    EXPECT_EQ(UInt8ValuesToHex(bytes.data(), 3, 2), u"00 1F FF");
    Bytes ten = Raw<std::uint8_t>({10, 255});
    EXPECT_EQ(UInt8ValuesToHex(ten.data(), 1, 2), u"0A");
    // The last argument is a minimum number of digits, not a fixed one: 255 still takes two with a
    // width of 1, while a width of 4 pads 10 to 000A.
    EXPECT_EQ(UInt8ValuesToHex(ten.data(), 2, 1), u"A FF");
    EXPECT_EQ(UInt8ValuesToHex(ten.data(), 1, 4), u"000A");
    Bytes bools = Raw<std::uint16_t>({0xFFFF, 0, 2});
    // Any non-zero value is written as 1, so 0xFFFF and 2 look the same.
    EXPECT_EQ(Bool16ValuesToHex(bools.data(), 3, 1), u"1 0 1");
    EXPECT_EQ(Bool16ValuesToHex(bools.data(), 0, 1), u"");
    // A null pointer gives an empty text even though the count is 3.
    EXPECT_EQ(UInt8ValuesToHex(nullptr, 3, 2), u"");
}

} // namespace
} // namespace kelvara
