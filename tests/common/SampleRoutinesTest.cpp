/*
 * Checks conversion, resampling and stream reading of samples that are passed as raw memory plus a
 * numeric type code. Floats map to integer codes through a range: its minimum is the lowest code
 * and its maximum lies one step past the highest, so the top code stands for slightly less than
 * the maximum. The type codes come in a current and an older set; the older ones have sizes and
 * names, but ConvertSamples only copies them to the same code. The tests build up from type
 * lookups and single conversions to resampling in blocks and interleaved streams.
 */
#include "common/SampleRoutines.h"

#include "platform/rtl/TMemoryStream.h"

#include "support/FloatSpecials.h"
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace kelvara {
namespace {

// The bytes of a few values of one type, for tables that mix types.
template <class T>
std::string B(std::initializer_list<T> values)
{
    // Turning the values into bytes lets one table column hold different sample types. Comparison
    // is then bit by bit, so a copied NaN matches itself and 0 differs from -0.
    std::string bytes(values.size() * sizeof(T), '\0');
    std::memcpy(bytes.data(), std::data(values), bytes.size());
    return bytes;
}

using test_values::Nan;

TEST(SampleRoutinesTest, TypeCodesSizesAndTexts)
{
    // An older code shares size and name with its current counterpart but maps to the bare element
    // code, while the current one adds 0x2000: 16 against 0x2010. A 0 in the last column means
    // that there is no Variant type. Code 3 is unknown to these lookups.
    const struct
    {
        std::uint32_t Type;
        std::int32_t Size;
        std::u16string_view Text;
        std::uint16_t VarType;
    } cases[] = {
        {dtInt8, 1, u"INT8", 0x2010},
        {dtOldInt8, 1, u"INT8", 16},
        {dtUInt16, 2, u"UINT16", 0x2012},
        {dtUInt64, 8, u"UINT64", 0},
        {dtFloat64, 8, u"FLOAT64", 0x2005},
        {dtOldFloat64, 8, u"FLOAT64", 5},
        {dtFloat80, 8, u"FLOAT80", 0},
        {dtOldFloat80, 8, u"FLOAT80", 0},
        {3, 0, u"", 0},
        {0, 0, u"", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Type);
        EXPECT_EQ(DataTypeSize(c.Type), c.Size);
        EXPECT_EQ(DataTypeToStr(c.Type), c.Text);
        EXPECT_EQ(DataTypeToVarType(c.Type), c.VarType);
        if (c.VarType != 0) {
            EXPECT_EQ(VarTypeToDataType(c.VarType), c.Type);
        }
    }
    EXPECT_EQ(VarTypeToDataType(21), 0u);
    EXPECT_EQ(VarTypeToDataType(0x2000), 0u);

    // Case is ignored, but the whole text must be a known name, so INT8x is refused. Both sets of
    // codes share the names, and the current code is the one returned.
    const std::pair<std::u16string_view, std::uint32_t> texts[] = {
        {u"float80", dtFloat80},
        {u"FLOAT80", dtFloat80},
        {u"Int16", dtInt16},
        {u"UINT64", dtUInt64},
        {u"INT12", 0},
        {u"FLOAT16", 0},
        {u"INT", 0},
        {u"INT8x", 0},
        {u"8", 0},
        {u"", 0},
    };
    for (const auto &[text, type] : texts) {
        EXPECT_EQ(StrToDataType(text), type) << WideToUtf8(text);
    }
    EXPECT_EQ(VarTypeSize(12), 24);
    EXPECT_EQ(VarTypeSize(11), 2);
    EXPECT_EQ(VarTypeSize(8), 0);
}

TEST(SampleRoutinesTest, StorageAndFloatTypesForBits)
{
    // Storage rounds up to 8, 16, 32 or 64 bits, and -1 says that nothing fits. The unsigned type
    // exists only for exact widths, so 12 bits give 0. The float choice leaves dtFloat32 after 24
    // bits, the precision of a single, and 53 bits already take dtFloat80.
    const struct
    {
        std::int32_t Bits, Storage;
        std::uint32_t Unsigned, Float;
    } cases[] = {
        {0, 8, 0, dtFloat32},
        {8, 8, dtUInt8, dtFloat32},
        {12, 16, 0, dtFloat32},
        {24, 32, 0, dtFloat32},
        {25, 32, 0, dtFloat64},
        {32, 32, dtUInt32, dtFloat64},
        {52, 64, 0, dtFloat64},
        {53, 64, 0, dtFloat80},
        {64, 64, dtUInt64, dtFloat80},
        {65, -1, 0, dtFloat80},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Bits);
        EXPECT_EQ(RoundUpStorageBits(c.Bits), c.Storage);
        EXPECT_EQ(UnsignedDataTypeForBits(c.Bits), c.Unsigned);
        EXPECT_EQ(FloatDataTypeForBits(c.Bits), c.Float);
    }
}

TEST(SampleRoutinesTest, SilenceIsMidScaleForUnsignedTypes)
{
    // The 0x55 pattern marks bytes that must stay untouched. Counts are in samples: three 16-bit
    // values fill 6 bytes, and the fourth word still reads 0x5555.
    std::vector<std::uint8_t> data(16, 0x55);
    FillSilence(data.data(), dtUInt16, 3);
    EXPECT_EQ(std::string(data.begin(), data.begin() + 8),
              B<std::uint16_t>({0x8000, 0x8000, 0x8000, 0x5555}));
    FillSilence(data.data(), dtUInt64, 1);
    EXPECT_EQ(std::string(data.begin(), data.begin() + 8), B<std::uint64_t>({1ull << 63}));
    FillSilence(data.data(), dtFloat32, 2);
    EXPECT_EQ(std::string(data.begin(), data.begin() + 12), B<std::uint32_t>({0, 0, 0x55555555}));
    std::vector<std::uint8_t> untouched(data);
    FillSilence(data.data(), dtOldUInt16, 4);
    FillSilence(data.data(), 3, 4);
    EXPECT_EQ(data, untouched);
    FillWords(0x1234, data.data(), 2);
    EXPECT_EQ(std::string(data.begin(), data.begin() + 6), B<std::uint16_t>({0x1234, 0x1234, 0}));
}

TEST(SampleRoutinesTest, FloatRangeGridAndClamp)
{
    // Range 0..256 with 8 bits: the grid is the integers, the top is 255.
    const std::vector<double> onGrid = {0, 1, 255};
    const std::vector<float> offGrid = {0, 100.5f};
    const std::vector<double> above = {0, 255.5};
    EXPECT_TRUE(FloatSamplesInRange(onGrid.data(), dtFloat64, 3, 0, 256, 8));
    EXPECT_TRUE(FloatSamplesOnGrid(onGrid.data(), dtOldFloat64, 3, 0, 256, 8));
    // One step is 256 / 2^bits: at 8 bits it is 1 and 100.5 falls between two steps, at 9 bits it
    // is 0.5 and the same value fits.
    EXPECT_FALSE(FloatSamplesOnGrid(offGrid.data(), dtFloat32, 2, 0, 256, 8));
    EXPECT_TRUE(FloatSamplesOnGrid(offGrid.data(), dtFloat32, 2, 0, 256, 9));
    // The upper limit is the top code's value, not the end of the range, so 255.5 is too high at 8
    // bits. With 0 bits the same samples pass.
    EXPECT_FALSE(FloatSamplesInRange(above.data(), dtFloat64, 2, 0, 256, 8));
    EXPECT_TRUE(FloatSamplesInRange(above.data(), dtFloat64, 2, 0, 256, 0));
    // With no samples the answer is false here. The buffer that failed as floats passes under an
    // integer type.
    EXPECT_FALSE(FloatSamplesInRange(onGrid.data(), dtFloat64, 0, 0, 256, 12));
    EXPECT_TRUE(FloatSamplesInRange(above.data(), dtInt16, 2, 0, 256, 8));
    // The storage widths 32 and 64 take the whole range as one step: such data stays float.
    EXPECT_FALSE(FloatSamplesOnGrid(offGrid.data(), dtFloat32, 2, 0, 256, 32));

    std::vector<float> samples = {-1, 100, 300, 255};
    // The top is 256 - 256 / 2^8 = 255, so 300 is cut to 255 and -1 is raised to 0.
    ClampFloatSamples(samples.data(), dtFloat32, 4, 0, 256, 8);
    EXPECT_EQ(samples, (std::vector<float>{0, 100, 255, 255}));
    ClampFloatSamples(samples.data(), dtFloat32, 4, 0, 10, 12);
    EXPECT_EQ(samples[1], 100);
}

TEST(SampleRoutinesTest, NormalizeSingles)
{
    std::vector<float> samples = {0.25f, -0.5f};
    std::vector<float> out(2);
    // The return value is the factor applied. The peak is 0.5, so full scale needs 1 / 0.5 = 2;
    // with 8 bits the goal is the top code's value 255/256, which gives 2 * 255 / 256.
    EXPECT_EQ(NormalizeSingles(samples.data(), out.data(), 2, 0), 2.0);
    EXPECT_EQ(out, (std::vector<float>{0.5f, -1}));
    EXPECT_EQ(NormalizeSingles(samples.data(), out.data(), 2, 8), 2.0 * 255 / 256);
    EXPECT_EQ(out[1], -255.0f / 256);
    std::vector<float> zeros = {0, -0.0f};
    out = {7, 7};
    // Silence has no peak to divide by: the factor is 0, and the output is still written,
    // replacing the 7s with zeros.
    EXPECT_EQ(NormalizeSingles(zeros.data(), out.data(), 2, 8), 0.0);
    EXPECT_EQ(out, (std::vector<float>{0, 0}));
}

TEST(SampleRoutinesTest, ConversionTable)
{
    // A float becomes (value - Min) * 2^n / (Max - Min), rounded and held within the codes; signed
    // types then subtract half the scale. For 127/128 in -1 to 1 with 8 bits that is 255/128 * 128
    // = 255, or 127 signed, while 1 would be 256 and is cut to 255. NaN takes the lowest code. A
    // float cannot be converted through a range of zero width.
    const struct
    {
        std::uint32_t Src, Dst;
        double Min, Max;
        std::string In, Out; // Out empty: not converted
    } cases[] = {
        // RangeMin, midpoint, top code's value, RangeMax, below, halves to even, NaN.
        {dtFloat64,
         dtUInt8,
         -1,
         1,
         B<double>({-1, 0, 127.0 / 128, 1, -2, Nan}),
         B<std::uint8_t>({0, 128, 255, 255, 0, 0})},
        {dtFloat64,
         dtInt8,
         -1,
         1,
         B<double>({-1, 0, 127.0 / 128, 1, -2, Nan}),
         B<std::int8_t>({-128, 0, 127, 127, -128, -128})},
        {dtFloat32,
         dtUInt16,
         0,
         65536,
         B<float>({0.5f, 1.5f, 2.5f, 65535.5f, 1e30f, -1e30f, NAN}),
         B<std::uint16_t>({0, 2, 2, 65535, 65535, 0, 0})},
        {dtFloat64,
         dtUInt32,
         0,
         1,
         B<double>({0.5, 1, -1}),
         B<std::uint32_t>({0x80000000u, 0xFFFFFFFFu, 0})},
        {dtFloat80,
         dtInt32,
         0,
         1,
         B<double>({0.5, 1, -1}),
         B<std::int32_t>({0, 0x7FFFFFFF, INT32_MIN})},
        {dtFloat64,
         dtUInt64,
         0,
         1,
         B<double>({0.5, 1, Nan, -1}),
         B<std::uint64_t>({1ull << 63, ~0ull, 0, 0})},
        {dtFloat64,
         dtInt64,
         -1,
         1,
         B<double>({0, 1, -1}),
         B<std::int64_t>({0, INT64_MAX, INT64_MIN})},
        {dtFloat64, dtUInt8, 1, 1, B<double>({1}), ""},
        // Integers to floats: code * (Max - Min) / 2^n + Min, signed codes offset by half.
        {dtUInt8,
         dtFloat64,
         -1,
         1,
         B<std::uint8_t>({0, 128, 255}),
         B<double>({-1, 0, 127.0 / 128})},
        {dtInt8, dtFloat32, -1, 1, B<std::int8_t>({-128, 0, 127}), B<float>({-1, 0, 127.0f / 128})},
        {dtUInt64, dtFloat64, 0, 0x1p64, B<std::uint64_t>({~0ull, 1}), B<double>({0x1p64, 1})},
        {dtInt64, dtFloat64, 0, 0x1p64, B<std::int64_t>({-1, 0}), B<double>({0x1p63, 0x1p63})},
        {dtInt32, dtFloat80, 0, 0x1p32, B<std::int32_t>({-5}), B<double>({0x1p31 - 5})},
        // Integers between widths: the high bits kept, the top bit flipped across signedness.
        {dtUInt8, dtInt16, 0, 0, B<std::uint8_t>({0x80, 0xFF}), B<std::int16_t>({0, 0x7F00})},
        {dtInt16, dtInt8, 0, 0, B<std::int16_t>({-1, 0x1234}), B<std::int8_t>({-1, 0x12})},
        {dtInt8, dtInt16, 0, 0, B<std::int8_t>({-1}), B<std::int16_t>({-256})},
        {dtUInt64,
         dtUInt16,
         0,
         0,
         B<std::uint64_t>({0xABCD000000000000}),
         B<std::uint16_t>({0xABCD})},
        {dtInt32, dtUInt64, 0, 0, B<std::int32_t>({0}), B<std::uint64_t>({1ull << 63})},
        {dtInt8, dtUInt8, 0, 0, B<std::int8_t>({1}), ""},
        {dtUInt32, dtInt32, 0, 0, B<std::uint32_t>({1}), ""},
        // Floats between widths; the extended type is a double.
        {dtFloat64, dtFloat32, 0, 0, B<double>({0.1}), B<float>({0.1f})},
        {dtFloat32, dtFloat80, 0, 0, B<float>({0.1f}), B<double>({double(0.1f)})},
        {dtFloat80, dtFloat64, 0, 0, B<double>({0.1, Nan}), B<double>({0.1, Nan})},
        // Same codes copy, older ones too; an older code with any other does not convert.
        {dtOldInt16, dtOldInt16, 0, 0, B<std::int16_t>({-7}), B<std::int16_t>({-7})},
        {dtOldInt16, dtInt16, 0, 0, B<std::int16_t>({-7}), ""},
        {dtOldFloat64, dtFloat32, 0, 1, B<double>({0.5}), ""},
        {3, 3, 0, 1, "ab", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(DataTypeToStr(c.Src).size()
                         ? WideToUtf8(DataTypeToStr(c.Src) + u">" + DataTypeToStr(c.Dst))
                         : std::to_string(c.Src));
        // An unknown type has size 0; the lower bound of 1 avoids dividing by it.
        const std::uint32_t count =
            std::uint32_t(c.In.size()) / std::uint32_t(std::max(1, DataTypeSize(c.Src)));
        // A refused conversion gets 16 marked bytes, which must come back unchanged.
        std::string out(c.Out.empty() ? 16 : c.Out.size(), '\x5A');
        const std::string before = out;
        const bool converted =
            ConvertSamples(c.In.data(), out.data(), c.Src, c.Dst, count, c.Min, c.Max);
        EXPECT_EQ(converted, !c.Out.empty());
        EXPECT_EQ(out, c.Out.empty() ? before : c.Out);
    }
    // A count of zero succeeds even for a pair that the table refuses, and with null pointers.
    EXPECT_TRUE(ConvertSamples(nullptr, nullptr, dtInt8, dtUInt8, 0, 0, 1));
}

template <class T>
std::vector<T> RandomCodes(std::size_t count, std::mt19937_64 &random)
{
    std::vector<T> codes(count);
    for (T &code : codes) {
        code = T(random());
    }
    return codes;
}

// Integer codes survive the way through floats wide enough for them, and through wider
// integers; blocks long enough for the vectorised loops.
TEST(SampleRoutinesTest, RoundTripsThroughWiderTypes)
{
    std::mt19937_64 random(19);
    const std::size_t n = 1000;
    auto check = [&](auto sample, std::uint32_t type) {
        using T = decltype(sample);
        const std::vector<T> codes = RandomCodes<T>(n, random);
        for (std::uint32_t via : {dtInt8,
                                  dtInt16,
                                  dtInt32,
                                  dtInt64,
                                  dtUInt8,
                                  dtUInt16,
                                  dtUInt32,
                                  dtUInt64,
                                  dtFloat32,
                                  dtFloat64,
                                  dtFloat80}) {
            const bool isFloat = via >= dtFloat32;
            // The number of bits each type carries exactly: 24 for a single and 53 for a double.
            // dtFloat80 counts as a double because its samples are stored in 8 bytes.
            const std::int32_t viaBits = via == dtFloat32   ? 24
                                         : via >= dtFloat64 ? 53
                                                            : DataTypeSize(via) * 8;
            // Only a strictly wider type can give each code back. Thus int32 skips dtFloat32 with
            // its 24 bits but goes through dtFloat64 with 53. This also leaves out pairs of equal
            // width and opposite signedness, which the conversion table shows as refused.
            if (viaBits <= int(sizeof(T) * 8)) {
                continue;
            }
            SCOPED_TRACE(WideToUtf8(DataTypeToStr(type) + u" via " + DataTypeToStr(via)));
            std::vector<std::uint64_t> wide(n * 2);
            std::vector<T> back(n);
            // The range spans 8, a power of two, and starts at a whole number, so scaling only
            // shifts the exponent and adds no rounding error for the types let through above.
            ASSERT_TRUE(ConvertSamples(codes.data(), wide.data(), type, via, n, -3, 5));
            ASSERT_TRUE(ConvertSamples(wide.data(), back.data(), via, type, n, -3, 5));
            EXPECT_EQ(back, codes) << isFloat;
        }
    };
    check(std::int8_t{}, dtInt8);
    check(std::int16_t{}, dtInt16);
    check(std::int32_t{}, dtInt32);
    check(std::uint8_t{}, dtUInt8);
    check(std::uint16_t{}, dtUInt16);
    check(std::uint32_t{}, dtUInt32);
}

TEST(SampleRoutinesTest, Resampling)
{
    const std::vector<double> four = {1, 3, 5, 9};
    const std::vector<double> two = {2, 6};
    std::vector<double> out(4);
    // Halving takes elements 0 and 2; doubling repeats each element twice.
    ResampleNearest(four.data(), out.data(), 4, 2);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 5);
    ResampleNearest(two.data(), out.data(), 2, 4);
    EXPECT_EQ(out, (std::vector<double>{2, 2, 6, 6}));
    ResampleAverage(four.data(), out.data(), 4, 2);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 7);
    // Upwards the averaging mode interpolates: it moves in steps of 2, half the distance between 2
    // and 6, and continues the line past the last sample to 8. A single source sample, as in the
    // next call, is simply repeated.
    ResampleAverage(two.data(), out.data(), 2, 4);
    EXPECT_EQ(out, (std::vector<double>{2, 4, 6, 8}));
    ResampleAverage(four.data(), out.data(), 1, 4);
    EXPECT_EQ(out, (std::vector<double>{1, 1, 1, 1}));
    // 5 to 3: bins end at round(5/3) = 2, round(10/3) = 3, 5.
    const std::vector<double> five = {1, 2, 3, 4, 6};
    ResampleAverage(five.data(), out.data(), 5, 3);
    EXPECT_EQ(out[0], 1.5);
    EXPECT_EQ(out[1], 3);
    EXPECT_EQ(out[2], 5);
    // Neither a source count of 0 nor a target count of -1 may write anything, so the 7s must
    // survive.
    out = {7, 7, 7, 7};
    ResampleAverage(four.data(), out.data(), 0, 4);
    ResampleNearest(four.data(), out.data(), 4, -1);
    EXPECT_EQ(out, (std::vector<double>{7, 7, 7, 7}));
}

// Long records go through blocks; no sample is lost or repeated at the seams, and a
// shorter side of one sample per block still moves on.
TEST(SampleRoutinesTest, ResampleConvertInBlocks)
{
    const std::int32_t shortCount = 300001;
    const std::int32_t longCount = 700003;
    // Each sample holds its own index, so an output value tells which source sample it came from.
    std::vector<std::int32_t> ramp(shortCount);
    std::iota(ramp.begin(), ramp.end(), 0);
    std::vector<double> up(longCount);
    // Range 0..2^32: the int32 code c stands for c + 2^31.
    ASSERT_TRUE(ResampleConvertSamples(
        ramp.data(), up.data(), dtInt32, dtFloat64, shortCount, longCount, 0, 0x1p32, rmNearest));
    std::vector<int> seen(shortCount);
    for (std::int32_t i = 0; i < longCount; ++i) {
        const double value = up[std::size_t(i)] - 0x1p31;
        // The index may repeat but must not step back; the tally then shows that no source sample
        // was skipped.
        ASSERT_TRUE(i == 0 || value >= up[std::size_t(i - 1)] - 0x1p31) << i;
        seen[std::size_t(value)]++;
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 0), 0);

    std::vector<double> down(shortCount);
    ASSERT_TRUE(ResampleConvertSamples(
        up.data(), down.data(), dtFloat64, dtFloat80, longCount, shortCount, 0, 1, rmAverage));
    // The first and last bins hold only copies of the first and last sample, so the averages there
    // are exact.
    EXPECT_EQ(down.front() - 0x1p31, 0);
    EXPECT_EQ(down.back() - 0x1p31, shortCount - 1);

    const std::int32_t huge = 1000001;
    std::vector<std::uint8_t> flat(huge, 7);
    std::vector<std::int16_t> one(1);
    ASSERT_TRUE(ResampleConvertSamples(
        flat.data(), one.data(), dtUInt8, dtInt16, huge, 1, 0, 256, rmAverage));
    // The uint8 code 7 moves to the high byte, 7 * 256 = 1792, and flipping the top bit for the
    // signed type subtracts 32768, which leaves -30976.
    EXPECT_EQ(one[0], std::int16_t(7 * 256 - 32768));
    std::vector<double> spread(huge);
    ASSERT_TRUE(ResampleConvertSamples(
        flat.data(), spread.data(), dtUInt8, dtFloat64, 1, huge, 0, 256, rmAverage));
    EXPECT_EQ(std::count(spread.begin(), spread.end(), 7.0), huge);

    EXPECT_FALSE(ResampleConvertSamples(
        flat.data(), one.data(), dtOldUInt8, dtInt16, 4, 1, 0, 1, rmNearest));
}

// An interleaved file of `channels` int16 channels, frame f of channel c holding
// 100 * f + c.
void Interleaved(TMemoryStream &stream, std::int32_t frames, std::int32_t channels)
{
    for (std::int32_t f = 0; f < frames; ++f) {
        for (std::int32_t c = 0; c < channels; ++c) {
            // From frame 328 on the value exceeds 32767 and the cast wraps around. The reading
            // test builds its expected values with the same cast, so both sides agree.
            const auto value = std::int16_t(100 * f + c);
            stream.WriteBuffer(&value, 2);
        }
    }
}

TEST(SampleRoutinesTest, ReadsOneChannelOfInterleavedSamples)
{
    const std::int32_t frames = 40000;
    // Gaps of 0, 2 and 14 bytes (read through the stride buffer) and 16 and more (seeks).
    for (std::int32_t channels : {1, 2, 8, 9, 12}) {
        TMemoryStream stream;
        Interleaved(stream, frames, channels);
        for (std::int32_t channel : {0, channels - 1}) {
            SCOPED_TRACE(::testing::Message() << channels << " channels, channel " << channel);
            std::vector<std::int16_t> expected(frames);
            for (std::int32_t f = 0; f < frames; ++f) {
                expected[std::size_t(f)] = std::int16_t(100 * f + channel);
            }
            std::vector<std::int16_t> same(frames);
            // The caller places the stream on the channel's first sample. The last argument below
            // is the number of samples to step over after each one, so channels - 1 keeps to the
            // same channel.
            stream.SetPosition(2 * channel);
            ASSERT_TRUE(ReadSamplesFromStream(
                stream, frames, dtInt16, same.data(), frames, dtInt16, 0, 1, channels - 1));
            EXPECT_EQ(same, expected);
            // The gap after the last sample is stepped over too, so for a channel other than the
            // first the position ends past the data: 2 channels of 40000 frames are 160000 bytes,
            // and reading channel 1 ends at 160002.
            EXPECT_EQ(stream.Position(), 2 * (channel + std::int64_t(frames) * channels));

            std::vector<std::int32_t> widened(frames);
            stream.SetPosition(2 * channel);
            ASSERT_TRUE(ReadSamplesFromStream(
                stream, frames, dtInt16, widened.data(), frames, dtInt32, 0, 1, channels - 1));
            for (std::int32_t f : {0, 1, frames - 1}) {
                EXPECT_EQ(widened[std::size_t(f)], expected[std::size_t(f)] * 65536);
            }

            std::vector<std::int16_t> halved(frames / 2);
            stream.SetPosition(2 * channel);
            ASSERT_TRUE(ReadSamplesFromStream(
                stream, frames, dtInt16, halved.data(), frames / 2, dtInt16, -1, 1, channels - 1));
            for (std::int32_t i : {0, 1, frames / 2 - 1}) {
                // Frame 2i is taken as it is; averaging it with the next frame would add 50.
                EXPECT_EQ(halved[std::size_t(i)], expected[std::size_t(2 * i)]);
            }
        }
    }
}

TEST(SampleRoutinesTest, ReadingFailsWithoutTheSamples)
{
    TMemoryStream stream;
    Interleaved(stream, 10, 2);
    std::vector<double> out(20, 5);
    stream.SetPosition(2);
    // Position 2 is the first sample of channel 1, which has 10 samples, so the eleventh is
    // missing.
    EXPECT_FALSE(ReadSamplesFromStream(stream, 11, dtInt16, out.data(), 11, dtFloat64, 0, 1, 1));
    EXPECT_FALSE(
        ReadSamplesFromStream(stream, 2000000000, dtInt16, out.data(), 3, dtFloat64, 0, 1, 1));
    // An older type code is refused, as is a negative gap even between equal types.
    EXPECT_FALSE(ReadSamplesFromStream(stream, 5, dtOldInt16, out.data(), 5, dtFloat64, 0, 1, 1));
    EXPECT_FALSE(ReadSamplesFromStream(stream, 5, dtInt16, out.data(), 5, dtInt16, 0, 1, -1));
    EXPECT_EQ(out[0], 5);
    // With no source samples the call succeeds, even with type code 0 and a negative gap.
    EXPECT_TRUE(ReadSamplesFromStream(stream, 0, 0, out.data(), 5, 0, 0, 1, -1));
}

} // namespace
} // namespace kelvara
