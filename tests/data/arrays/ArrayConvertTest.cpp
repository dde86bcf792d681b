/*
 * Checks the bulk conversion of typed element runs and the filling of a run with one number.
 * ConvertValues gets raw source bytes, two element types, a count, a gain and an offset; the tests
 * compare the bytes it leaves with literal tables or with a reference worked out element by
 * element. Its result says whether the pair of types is supported, while a value the destination
 * cannot take raises an exception. Several output buffers are prefilled with a marker, so a write
 * where none is due shows up. The fill tests at the end apply similar rounding and marker checks
 * to FillValues.
 */
#include "data/arrays/ArrayConvert.h"

#include "ArrayTestSupport.h"

#include "data/arrays/ArrayFill.h"
#include "platform/rtl/Exception.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <vector>

namespace kelvara {
namespace {

using array_test::Bytes;
using array_test::kInf;
using array_test::kNaN;
using array_test::Raw;



// One row of the conversion table. Both sides are held as raw bytes, so a single loop can drive
// element types of different sizes; the bytes must therefore be built with the C++ type that
// matches SrcType or DstType.
struct ConvertCase
{
    const char *Name;
    TJXVarType SrcType;
    // The element count is derived from this size, so it must be a whole multiple of the size of
    // SrcType.
    Bytes Src;
    TJXVarType DstType;
    // Applied before the offset, with each step rounded to double on its own: 0.1 * 3 - 0.3 must
    // give about 5.55e-17, where a fused multiply-add would give about 2.78e-17.
    double Gain;
    double Offset;
    // Also sets the size of the output buffer, so it needs one destination element for each source
    // element.
    Bytes Expected;
};

TEST(ArrayConvertTest, ConvertsPairsWithRoundingAndWrapAround)
{
    // The integer results follow from scaling, rounding halves to even and then keeping the low
    // bits. 200 is 0xC8, which reads as -56 in a signed byte; 70000 - 65536 leaves 4464; 3e9 -
    // 2^32 leaves -1294967296. 7 * 0.5 = 3.5 goes up to 4, while 4000000000.5 goes down to
    // 4000000000. In the sections case 10 * 2 + 1 gives 21, and in the index case 10 * 0.5 + 1
    // gives 6.
    const ConvertCase cases[] = {
        {"ties to even",
         vtFloat64,
         Raw<double>({2.5, 3.5, -2.5, 0.5, -0.5, 1.5}),
         vtInt16,
         1,
         0,
         Raw<std::int16_t>({2, 4, -2, 0, 0, 2})},
        {"wrap to Int8", vtFloat64, Raw<double>({200.0}), vtInt8, 1, 0, Raw<std::int8_t>({-56})},
        {"wrap to Int16 from 64 bits",
         vtFloat64,
         Raw<double>({70000.0, -4294967296.0 - 3}),
         vtInt16,
         1,
         0,
         Raw<std::int16_t>({4464, -3})},
        {"wrap to Int32",
         vtFloat64,
         Raw<double>({3e9}),
         vtInt32,
         1,
         0,
         Raw<std::int32_t>({-1294967296})},
        {"UInt32 low bits",
         vtFloat64,
         Raw<double>({4294967301.0, -1.0}),
         vtUInt32,
         1,
         0,
         Raw<std::uint32_t>({5, 4294967295u})},
        {"plain integer narrowing",
         vtInt16,
         Raw<std::int16_t>({300}),
         vtInt8,
         1,
         0,
         Raw<std::int8_t>({44})},
        {"sign extension",
         vtInt8,
         Raw<std::int8_t>({-1}),
         vtUInt16,
         1,
         0,
         Raw<std::uint16_t>({65535})},
        {"sign extension 32",
         vtInt8,
         Raw<std::int8_t>({-1}),
         vtUInt32,
         1,
         0,
         Raw<std::uint32_t>({4294967295u})},
        {"gain rounds to even",
         vtUInt8,
         Raw<std::uint8_t>({7}),
         vtInt16,
         0.5,
         0,
         Raw<std::int16_t>({4})},
        {"offset rounds to even",
         vtUInt32,
         Raw<std::uint32_t>({4000000000u}),
         vtInt64,
         1,
         0.5,
         Raw<std::int64_t>({4000000000})},
        {"sections",
         vtSection32,
         Raw<std::int32_t>({10, 20}),
         vtSection64,
         2,
         1,
         Raw<std::int64_t>({21, 41})},
        {"Bool16 unsigned",
         vtBool16,
         Raw<std::uint16_t>({0xFFFF}),
         vtFloat64,
         1,
         0,
         Raw<double>({65535.0})},
        {"to Bool8", vtFloat64, Raw<double>({1.0}), vtBool8, 1, 0, Raw<std::uint8_t>({1})},
        {"UInt64 to double",
         vtUInt64,
         Raw<std::uint64_t>({0xFFFFFFFFFFFFFFFFull, 3}),
         vtFloat64,
         1,
         0,
         Raw<double>({18446744073709551616.0, 3.0})},
        {"UInt64 to single",
         vtUInt64,
         Raw<std::uint64_t>({0x8000000000000000ull}),
         vtFloat32,
         1,
         0,
         Raw<float>({9223372036854775808.0f})},
        {"index", vtIndex32, Raw<std::int32_t>({10}), vtFloat64, 0.5, 1, Raw<double>({6.0})},
        {"one rounding to single",
         vtInt32,
         Raw<std::int32_t>({2147483647}),
         vtFloat32,
         1,
         0,
         Raw<float>({2147483648.0f})},
        // Through a double the halfway values 2^54 + 2^30, 2^63 + 2^39 and 2^63 + 2^10 would
        // round a second time, down to even.
        {"Int64 rounds once to single",
         vtInt64,
         Raw<std::int64_t>({(1ll << 54) + (1ll << 30) + 1}),
         vtFloat32,
         1,
         0,
         Raw<float>({0x1p54f + 0x1p31f})},
        {"UInt64 rounds once to single",
         vtUInt64,
         Raw<std::uint64_t>({(1ull << 63) + (1ull << 39) + 1}),
         vtFloat32,
         1,
         0,
         Raw<float>({0x1p63f + 0x1p40f})},
        {"UInt64 rounds once to double",
         vtUInt64,
         Raw<std::uint64_t>({(1ull << 63) + (1ull << 10) + 1}),
         vtFloat64,
         1,
         0,
         Raw<double>({0x1p63 + 0x1p11})},
        {"full, no fused multiply-add",
         vtFloat64,
         Raw<double>({0.1}),
         vtFloat64,
         3,
         -0.3,
         Raw<double>({0.1 * 3 - 0.3})},
        {"NaN and infinity stay",
         vtFloat64,
         Raw<double>({kNaN, kInf}),
         vtFloat32,
         2,
         0,
         Raw<float>(
             {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})},
        {"negative zero offset copies",
         vtInt16,
         Raw<std::int16_t>({1, -7}),
         vtInt16,
         1,
         -0.0,
         Raw<std::int16_t>({1, -7})},
        {"float sections copy",
         vtSectionFloat64,
         Raw<double>({kNaN, 1}),
         vtSectionFloat64,
         1,
         0,
         Raw<double>({kNaN, 1})},
    };
    for (const ConvertCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // The marker makes an element that was never written differ from the expected bytes, which
        // a zeroed buffer would hide in the rows that expect 0.
        Bytes dst(c.Expected.size(), 0xAB);
        const auto count = static_cast<std::int32_t>(c.Src.size() / JXVarTypeSize(c.SrcType));
        EXPECT_TRUE(
            ConvertValues(c.Src.data(), dst.data(), c.SrcType, c.DstType, count, c.Gain, c.Offset));
        // Comparing bytes rather than numbers lets NaN match itself and tells -0.0 from 0.0. It
        // also means a NaN has to arrive with the expected bit pattern.
        EXPECT_EQ(dst, c.Expected);
    }
}

// The destination must keep its marker in each row, for a refused pair as well as for an accepted
// one with nothing to convert. A pair of equal types can pass as a plain copy and still be refused
// once it has to be scaled: vtSectionFloat64 copies with gain 1 in the table above but is refused
// here with gain 2.
TEST(ArrayConvertTest, UnsupportedPairsWriteNothing)
{
    struct Pair
    {
        TJXVarType Src, Dst;
        double Gain;
        std::int32_t Count;
        // The expected return value. It depends on the types and the gain, not on the count: Bool8
        // to Float64 is refused even for zero elements, while Int16 to Float64 is accepted for a
        // count of -5.
        bool Supported;
    } pairs[] = {
        {vtBool8, vtFloat64, 1, 1, false},
        {vtFloat64, vtUInt64, 1, 1, false},
        {vtInt32, vtUInt64, 2, 1, false},
        {vtSection32, vtInt32, 1, 1, false},
        {vtSectionFloat64, vtSectionFloat64, 2, 1, false},
        {vtIndexFloat32, vtFloat64, 1, 1, false},
        {vtIUnknown, vtIJXData, 1, 1, false},
        {vtRecord, vtRecord, 2, 1, false},
        {vtBool8, vtFloat64, 1, 0, false},
        {vtInt16, vtFloat64, 2, 0, true},
        {vtInt16, vtFloat64, 2, -5, true},
        {vtRecord, vtRecord, 1, 4, true}, // a record has no size here: nothing copied
    };
    for (const Pair &p : pairs) {
        SCOPED_TRACE(::testing::Message() << int(p.Src) << " -> " << int(p.Dst));
        // The source pattern differs from the marker, so even a raw copy of one element would be
        // noticed.
        Bytes src(64, 0x11);
        Bytes dst(64, 0xAB);
        EXPECT_EQ(ConvertValues(src.data(), dst.data(), p.Src, p.Dst, p.Count, p.Gain, 0),
                  p.Supported);
        EXPECT_EQ(dst, Bytes(64, 0xAB));
    }
    // Source and destination may be the same address. With equal types, gain 1 and offset 0 the
    // value must come through unchanged.
    Bytes same = Raw<double>({1.5});
    EXPECT_TRUE(ConvertValues(same.data(), same.data(), vtFloat64, vtFloat64, 1, 1, 0));
    EXPECT_EQ(same, Raw<double>({1.5}));
}

// A fault raises with the elements before the faulty one written and the rest untouched,
// whether it lies in the first block, a later one, or at the end of a partial block.
TEST(ArrayConvertTest, FaultWritesOnlyTheElementsBeforeIt)
{
    struct Fault
    {
        const char *Name;
        TJXVarType DstType;
        // Placed at one position in a run of 3.0, a value that none of the rows turns into a
        // fault.
        double Bad;
        double Gain;
        double Offset;
        // Chooses the exception: EOverflow when finite operands give a result too large for a
        // floating destination, EInvalidOp when the result is NaN born of infinities or has no
        // 64-bit integer form. 1e300 * -1.7e8 - 1e307 is -1.8e308, just past the double limit of
        // about 1.798e308, although the product alone still fits.
        bool Overflow;
    } faults[] = {
        {"NaN to Int32", vtInt32, kNaN, 1, 0, false},
        {"infinity to Int16", vtInt16, kInf, 1, 0, false},
        {"beyond Int64 to Int64", vtInt64, 1e19, 1, 0, false},
        {"beyond Int64 to UInt32", vtUInt32, -1e19, 1, 0, false},
        {"single overflow", vtFloat32, 1e39, 1, 0, true},
        {"double overflow by gain", vtFloat64, 1e300, 1e10, 0, true},
        {"double overflow by offset", vtFloat64, 1.7e308, 1, 1e308, true},
        {"double overflow by a negative gain and offset", vtFloat64, 1e300, -1.7e8, -1e307, true},
        {"single overflow by a negative gain", vtFloat32, 1e30, -1e9, 0, true},
        {"infinity times zero", vtFloat64, kInf, 0, 0, false},
        {"infinity minus infinity", vtFloat32, kInf, 1, -kInf, false},
    };
    for (const Fault &f : faults) {
        // Covers the first and the last element, the two sides of a multiple of 256, and places in
        // between. At 0 the written prefix is empty, so the whole buffer must keep its marker.
        for (std::int32_t at : {0, 10, 255, 256, 700, 999, 1100, 1600, 2499}) {
            SCOPED_TRACE(::testing::Message() << f.Name << " at " << at);
            // In the last row 3 + -infinity is -infinity, which is stored without a fault;
            // infinity + -infinity is what raises.
            std::vector<double> src(2500, 3.0);
            src[at] = f.Bad;
            const std::int32_t size = JXVarTypeSize(f.DstType);
            Bytes dst(2500 * size, 0xAB);
            // Wrapped in a lambda so that both exception checks below can run the same call. It
            // runs once for each buffer, since a second run would blur what the first one wrote.
            auto call = [&] {
                ConvertValues(src.data(), dst.data(), vtFloat64, f.DstType, 2500, f.Gain, f.Offset);
            };
            if (f.Overflow) {
                EXPECT_THROW(call(), EOverflow);
            } else {
                EXPECT_THROW(call(), EInvalidOp);
            }
            Bytes before(dst.begin(), dst.begin() + at * size);
            // Starts as zeros while the tested buffer starts as 0xAB, so two prefixes that were
            // both left unwritten cannot pass as equal.
            Bytes expected(at * size, 0);
            // Converts just the elements before the fault. The prefix of the failed call must
            // equal a successful call with count at.
            ConvertValues(src.data(), expected.data(), vtFloat64, f.DstType, at, f.Gain, f.Offset);
            EXPECT_EQ(before, expected);
            // The range begins at the faulty element itself, so not even its own slot may be
            // touched.
            EXPECT_TRUE(std::all_of(
                dst.begin() + at * size, dst.end(), [](std::uint8_t b) { return b == 0xAB; }));
        }
    }
}

// Integer sources whose scaled range fits the destination skip the checks; a gain that
// could overflow keeps them, with the partial-write rule.
TEST(ArrayConvertTest, IntegerSourcesScaledBeyondTheDestinationStillRaise)
{
    // 1 * 1e36 fits a float, whose limit is about 3.4e38, but 1000 * 1e36 = 1e39 does not. The
    // fault therefore depends on the value of one element and not on the gain alone.
    std::vector<std::int16_t> src(600, 1);
    src[300] = 1000;
    // -7 is the marker here; no element of this run scales to it.
    std::vector<float> dst(600, -7.0f);
    EXPECT_THROW(ConvertValues(src.data(), dst.data(), vtInt16, vtFloat32, 600, 1e36, 0),
                 EOverflow);
    EXPECT_TRUE(std::all_of(dst.begin(), dst.begin() + 300, [](float f) { return f == 1e36f; }));
    EXPECT_TRUE(std::all_of(dst.begin() + 300, dst.end(), [](float f) { return f == -7.0f; }));

    // Even the widest Int16, 32768 * 1e290, is about 3.3e294 and stays far below the double limit,
    // so this run cannot overflow whatever the elements hold.
    std::vector<double> wide(600);
    ASSERT_TRUE(ConvertValues(src.data(), wide.data(), vtInt16, vtFloat64, 600, 1e290, -1));
    EXPECT_EQ(wide[300], 1000 * 1e290 - 1);
}

// Every source kind to every destination kind against a plain per-element reference.
TEST(ArrayConvertTest, AllPairsMatchAPlainReference)
{
    const TJXVarType sources[] = {vtInt8,
                                  vtInt16,
                                  vtInt32,
                                  vtInt64,
                                  vtUInt8,
                                  vtUInt16,
                                  vtUInt32,
                                  vtUInt64,
                                  vtFloat32,
                                  vtFloat64};
    // vtUInt64 is left out because conversion to it from other types is refused, as the table of
    // unsupported pairs shows for Float64 and Int32.
    const TJXVarType destinations[] = {
        vtInt8, vtInt16, vtInt32, vtInt64, vtUInt8, vtUInt16, vtUInt32, vtFloat32, vtFloat64};
    // The fixed seed repeats the same sequence on each run, so a reported element can be found
    // again.
    std::mt19937_64 random(12345);
    constexpr int count = 600;
    for (TJXVarType s : sources) {
        // Source values, kept as doubles of what the element holds.
        std::vector<double> values(count);
        Bytes src(count * JXVarTypeSize(s));
        for (int i = 0; i < count; ++i) {
            // Rounding to quarters makes exact halves common, which is where rounding to even
            // differs from rounding away from zero. The range of 1e5 reaches past the 16-bit
            // types, so narrowing has to wrap.
            double v =
                std::round(std::uniform_real_distribution<double>(-1e5, 1e5)(random) * 4) / 4;
            // Each case stores the element and then reads v back from it, so the reference starts
            // from what the source really holds and not from the random draw.
            switch (s) {
            case vtInt8: {
                // The step through a 64-bit integer is needed because casting an out-of-range
                // double straight to a narrow type is undefined, while integer narrowing wraps:
                // 300.25 becomes 300 and then 44.
                auto e = static_cast<std::int8_t>(static_cast<std::int64_t>(v));
                std::memcpy(&src[i], &e, 1);
                v = e;
                break;
            }
            case vtUInt8: {
                auto e = static_cast<std::uint8_t>(static_cast<std::int64_t>(v));
                std::memcpy(&src[i], &e, 1);
                v = e;
                break;
            }
            case vtInt16: {
                auto e = static_cast<std::int16_t>(static_cast<std::int64_t>(v));
                std::memcpy(&src[2 * i], &e, 2);
                v = e;
                break;
            }
            case vtUInt16: {
                auto e = static_cast<std::uint16_t>(static_cast<std::int64_t>(v));
                std::memcpy(&src[2 * i], &e, 2);
                v = e;
                break;
            }
            case vtInt32: {
                // At most 1e5 * 1000 = 1e8, well inside Int32, so the direct cast from double is
                // defined.
                auto e = static_cast<std::int32_t>(v * 1000);
                std::memcpy(&src[4 * i], &e, 4);
                v = e;
                break;
            }
            case vtUInt32: {
                // The absolute value is taken first because casting a negative double to an
                // unsigned type is undefined.
                auto e = static_cast<std::uint32_t>(std::fabs(v) * 1000);
                std::memcpy(&src[4 * i], &e, 4);
                v = e;
                break;
            }
            case vtInt64: {
                // Magnitudes reach 1e11, far below 2^53, so turning the integer back into a double
                // below loses nothing and the reference stays exact.
                auto e = static_cast<std::int64_t>(v * 1e6);
                std::memcpy(&src[8 * i], &e, 8);
                v = static_cast<double>(e);
                break;
            }
            case vtUInt64: {
                auto e = static_cast<std::uint64_t>(std::fabs(v) * 1e6);
                std::memcpy(&src[8 * i], &e, 8);
                v = static_cast<double>(e);
                break;
            }
            case vtFloat32: {
                // Quarters up to 1e5 need at most 19 significant bits and fit the 24 of a float,
                // so v keeps its value.
                auto e = static_cast<float>(v);
                std::memcpy(&src[4 * i], &e, 4);
                v = e;
                break;
            }
            default:
                std::memcpy(&src[8 * i], &v, 8);
                break;
            }
            values[i] = v;
        }
        for (TJXVarType d : destinations) {
            // Covers no scaling, gain alone, offset alone, and both with a negative gain. The
            // largest result, about 2.5e11, fits a 64-bit integer, so none of these conversions
            // should raise.
            for (auto [gain, offset] :
                 {std::pair{1.0, 0.0}, {0.37, 0.0}, {1.0, -3.5}, {-2.5, 1.25}}) {
                SCOPED_TRACE(::testing::Message() << int(s) << " -> " << int(d) << " gain " << gain
                                                << " offset " << offset);
                const bool plain = gain == 1.0 && offset == 0.0;
                Bytes dst(count * JXVarTypeSize(d));
                ASSERT_TRUE(ConvertValues(src.data(), dst.data(), s, d, count, gain, offset));
                for (int i = 0; i < count; ++i) {
                    // Works in double, rounding the product before the offset is added, and takes
                    // the stored value as it is when there is no scaling.
                    const double y = plain ? values[i] : values[i] * gain + offset;
                    // nearbyint follows the default rounding mode, ties to even, so 2.5 gives 2
                    // and 3.5 gives 4. The integer cases below narrow this one 64-bit value, which
                    // gives the expected wrap-around.
                    const auto rounded = static_cast<std::int64_t>(std::nearbyint(y));
                    std::uint8_t *at = dst.data() + i * JXVarTypeSize(d);
                    bool same = true;
                    switch (d) {
                    case vtInt8:
                        same = *reinterpret_cast<std::int8_t *>(at)
                               == static_cast<std::int8_t>(rounded);
                        break;
                    case vtUInt8:
                        same = *at == static_cast<std::uint8_t>(rounded);
                        break;
                    case vtInt16: {
                        // The bytes are copied into a typed local because the buffer is an array
                        // of bytes, not of this type.
                        std::int16_t e;
                        std::memcpy(&e, at, 2);
                        same = e == static_cast<std::int16_t>(rounded);
                        break;
                    }
                    case vtUInt16: {
                        std::uint16_t e;
                        std::memcpy(&e, at, 2);
                        same = e == static_cast<std::uint16_t>(rounded);
                        break;
                    }
                    case vtInt32: {
                        std::int32_t e;
                        std::memcpy(&e, at, 4);
                        same = e == static_cast<std::int32_t>(rounded);
                        break;
                    }
                    case vtUInt32: {
                        std::uint32_t e;
                        std::memcpy(&e, at, 4);
                        same = e == static_cast<std::uint32_t>(rounded);
                        break;
                    }
                    case vtInt64: {
                        std::int64_t e;
                        std::memcpy(&e, at, 8);
                        same = e == rounded;
                        break;
                    }
                    case vtFloat32: {
                        float e;
                        std::memcpy(&e, at, 4);
                        // Narrowing y from double is the expected rounding to single. For the
                        // unscaled integer sources y is exact, so it is also the one rounding they
                        // get.
                        same = e == static_cast<float>(y);
                        break;
                    }
                    default: {
                        double e;
                        std::memcpy(&e, at, 8);
                        same = e == y;
                        break;
                    }
                    }
                    // The break leaves the loop over elements, so a broken pair reports its first
                    // bad element once instead of up to 600 times, and the next scaling still
                    // runs.
                    if (!same) {
                        ADD_FAILURE() << "element " << i << " value " << values[i];
                        break;
                    }
                }
            }
        }
    }
}

// Element i is read at byte 8 * i and written at 4 * i, so going upwards the writes never reach a
// source element that is still to be read. Going downwards would destroy it.
TEST(ArrayConvertTest, ConvertsInPlaceToANarrowerType)
{
    // Doubled, 1e9 gives 2000000000, which is still below the Int32 limit of 2147483647.
    std::vector<double> data = {1.5, 2.5, -7.0, 1e9};
    ConvertValues(data.data(), data.data(), vtFloat64, vtInt32, 4, 2, 0);
    const auto *out = reinterpret_cast<const std::int32_t *>(data.data());
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[1], 5);
    EXPECT_EQ(out[2], -14);
    EXPECT_EQ(out[3], 2000000000);
}

// Values about the reach of the fast integer rounding (2^51), each in a run of ordinary
// values so that blocks on both sides of the reach are taken, against a per-element
// reference; then the same across many blocks in place.
TEST(ArrayConvertTest, RoundsLargeValuesExactlyAboutTheFastReach)
{
    const double p51 = 2251799813685248.0;
    // Doubles from 2^51 to 2^52 are 0.5 apart, so p51 + 0.5 is a real tie and goes to the even
    // 2^51, as p51 - 0.5 does from below. 0.49999999999999994 is the largest double under 0.5:
    // adding 0.5 and taking the floor would give 1, but the right answer is 0. 3e9 + 0.5 also
    // leaves the Int32 range.
    const double edges[] = {p51 - 0.5,
                            p51 - 1.5,
                            p51,
                            p51 + 0.5,
                            -p51,
                            -p51 - 0.5,
                            -p51 + 0.5,
                            2 * p51 - 1,
                            2 * p51 + 2,
                            -4 * p51,
                            0.49999999999999994,
                            -0.0,
                            3e9 + 0.5,
                            -5e17};
    std::vector<double> src(3000);
    for (std::size_t i = 0; i < src.size(); ++i) {
        // The filler runs from -40.5 to 55.5, and each value is an exact tie: -40.5 and -39.5 both
        // round to -40.
        src[i] = static_cast<double>(i % 97) - 40.5;
    }
    for (std::size_t e = 0; e < std::size(edges); ++e) {
        // The odd step puts the edges at different offsets within any block whose size is a power
        // of two. The last one lands at 13 * 211 + 7 = 2750, inside the 3000 elements.
        src[e * 211 + 7] = edges[e];
    }
    const auto rounded = [](double y) { return static_cast<std::int64_t>(std::nearbyint(y)); };
    std::vector<std::int64_t> out64(src.size());
    ConvertValues(src.data(), out64.data(), vtFloat64, vtInt64, std::int32_t(src.size()), 1, 0);
    std::vector<std::int16_t> out16(src.size());
    ConvertValues(src.data(), out16.data(), vtFloat64, vtInt16, std::int32_t(src.size()), 1, 0);
    // Works on a copy, since src is still needed as the input of the reference below.
    std::vector<double> inPlace = src;
    ConvertValues(
        inPlace.data(), inPlace.data(), vtFloat64, vtUInt32, std::int32_t(src.size()), 1, 0);
    // The results lie packed at four-byte spacing in the first half of the buffer.
    const auto *out32 = reinterpret_cast<const std::uint32_t *>(inPlace.data());
    for (std::size_t i = 0; i < src.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "element " << i << " value " << src[i]);
        ASSERT_EQ(out64[i], rounded(src[i]));
        ASSERT_EQ(out16[i], static_cast<std::int16_t>(rounded(src[i])));
        // The same 64-bit rounding serves the three widths; the narrower ones keep its low bits,
        // so -40 is 4294967256 as UInt32.
        ASSERT_EQ(out32[i], static_cast<std::uint32_t>(rounded(src[i])));
    }
}

// NaNs, infinities and values too large for a fast block, which raise nothing on their way
// to a float, scattered over a long run: the blocks about them match a per-element
// reference, and so do the blocks after them, at two alignments of the destination.
TEST(ArrayConvertTest, FloatRunsWithValuesBeyondTheFastBlocksMatchAPlainReference)
{
    struct Scaled
    {
        // A floating type, since NaN and infinity would raise on their way to an integer.
        TJXVarType DstType;
        double Gain, Offset;
        // The result stays in range in each row: -1.5e308 + 1e308 is -5e307, and 7e307 * 1e-300 is
        // 7e7, which a float can hold.
        double Large; // beyond what a fast block takes, but without a fault
    } cases[] = {{vtFloat64, -2.5, 1.25, 1e300},
                 {vtFloat64, 1, 1e308, -1.5e308},
                 {vtFloat32, 1e-300, 0, 7e307}};
    // Pairs up with specials by position. 1500 and 1501 put two of them side by side, and 4999
    // puts a NaN in the last element.
    const std::size_t at[] = {3, 700, 1500, 1501, 4095, 4999};
    for (const Scaled &c : cases) {
        std::vector<double> src(5000);
        for (std::size_t i = 0; i < src.size(); ++i) {
            src[i] = static_cast<double>(i % 89) * 0.75 - 30;
        }
        const double specials[] = {kNaN, kInf, -kInf, c.Large, c.Large, kNaN};
        for (std::size_t k = 0; k < std::size(at); ++k) {
            src[at[k]] = specials[k];
        }
        const std::size_t size = static_cast<std::size_t>(JXVarTypeSize(c.DstType));
        // A shift of one whole element keeps the destination aligned for its own type but changes
        // its place within a wider vector. The buffer below has one spare element to make room for
        // it.
        for (std::size_t shift : {0, 1}) {
            SCOPED_TRACE(::testing::Message() << int(c.DstType) << " by " << c.Gain << ", "
                                            << c.Offset << " shifted " << shift);
            Bytes out((src.size() + 1) * size);
            std::uint8_t *dst = out.data() + shift * size;
            ASSERT_TRUE(ConvertValues(
                src.data(), dst, vtFloat64, c.DstType, std::int32_t(src.size()), c.Gain, c.Offset));
            for (std::size_t i = 0; i < src.size(); ++i) {
                const double y = src[i] * c.Gain + c.Offset;
                double got;
                double expected = y;
                if (c.DstType == vtFloat64) {
                    std::memcpy(&got, dst + i * size, size);
                } else {
                    float single;
                    std::memcpy(&single, dst + i * size, size);
                    got = single;
                    // For single output the reference is scaled in double and narrowed once at the
                    // end. With gain 1e-300 the ordinary values become zeros, and comparing as
                    // numbers lets 0.0 equal -0.0.
                    expected = static_cast<float>(y);
                }
                // NaN is unequal to itself, so two NaNs have to be accepted separately.
                ASSERT_TRUE(got == expected || (std::isnan(got) && std::isnan(expected)))
                    << "element " << i << ": " << got << " for " << expected;
            }
        }
    }
}

// Filling rounds and wraps like conversion: 2.5 gives 2, 3.5 gives 4, and 300 in a signed byte
// gives 44. Unlike conversion from Float64 it also accepts vtUInt64, where -1 sets all 64 bits.
TEST(ArrayFillTest, FillsWithOneRoundedValue)
{
    struct FillCase
    {
        TJXVarType Type;
        double Value;
        Bytes Expected;
    } cases[] = {
        {vtInt16, 2.5, Raw<std::int16_t>({2, 2, 2})},
        {vtInt16, 3.5, Raw<std::int16_t>({4, 4, 4})},
        {vtInt16, -0.5, Raw<std::int16_t>({0, 0, 0})},
        {vtInt8, 300.0, Raw<std::int8_t>({44, 44, 44})},
        {vtUInt16, -1.0, Raw<std::uint16_t>({65535, 65535, 65535})},
        {vtBool16, 1.0, Raw<std::uint16_t>({1, 1, 1})},
        {vtBool8, -1.0, Raw<std::uint8_t>({255, 255, 255})},
        {vtUInt64, -1.0, Raw<std::uint64_t>({~0ull, ~0ull, ~0ull})},
        {vtFloat32, 0.1, Raw<float>({0.1f, 0.1f, 0.1f})},
        {vtFloat64, kNaN, Raw<double>({kNaN, kNaN, kNaN})},
        {vtIndex64, 5e9, Raw<std::int64_t>({5000000000, 5000000000, 5000000000})},
    };
    for (const FillCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.Type) << " " << c.Value);
        // The eight extra bytes catch a fill that runs past its three elements, by as much as one
        // 64-bit element.
        Bytes data(c.Expected.size() + 8, 0xAB);
        FillValues(data.data(), c.Type, 3, c.Value);
        EXPECT_EQ(Bytes(data.begin(), data.begin() + c.Expected.size()), c.Expected);
        EXPECT_EQ(Bytes(data.end() - 8, data.end()), Bytes(8, 0xAB));
    }
}

TEST(ArrayFillTest, BadValuesAndEmptyRunsWriteNothing)
{
    Bytes data(64, 0xAB);
    EXPECT_THROW(FillValues(data.data(), vtInt32, 4, kNaN), EInvalidOp);
    EXPECT_THROW(FillValues(data.data(), vtInt16, 4, kInf), EInvalidOp);
    // 2^63 would fit in UInt64 but is still refused, so the limit for this type is that of a
    // signed 64-bit integer.
    EXPECT_THROW(FillValues(data.data(), vtUInt64, 4, 9223372036854775808.0), EInvalidOp);
    EXPECT_THROW(FillValues(data.data(), vtFloat32, 4, 1e39), EOverflow);
    FillValues(data.data(), vtInt32, 0, 1.0);
    // An empty run raises nothing, even for a NaN that would be refused with a positive count.
    FillValues(data.data(), vtInt32, -3, kNaN);
    // A type that cannot be filled is passed over in silence, with neither an exception nor a
    // result to tell the caller.
    FillValues(data.data(), vtSection32, 4, 1.0);
    FillValues(data.data(), vtIUnknown, 4, 1.0);
    EXPECT_EQ(data, Bytes(64, 0xAB));
}

} // namespace
} // namespace kelvara
