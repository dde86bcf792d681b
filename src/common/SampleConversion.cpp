/*
 * Converts arrays of samples between integer and floating-point types. ConvertSamples copies equal
 * types directly and otherwise picks a routine from a table built at compile time, with one
 * ConvertPair instance for each pair of source and destination types. ConvertPair chooses one of
 * four loops by whether each side is integer or floating point. Signed integers are handled as
 * unsigned codes with the top bit flipped, so that code 0 is the lowest value and corresponds to
 * the range minimum. When a conversion is refused, the result is false and the destination is
 * untouched.
 */
#include "common/SampleRoutines.h"
#include "common/SampleRoutines_p.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <cmath>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

namespace kelvara {
namespace {

// The C++ types of the flag codes, in the order of FlagTypeIndex; the extended type is a
// double.
using TSampleTypes = std::tuple<std::int8_t,
                                std::int16_t,
                                std::int32_t,
                                std::int64_t,
                                std::uint8_t,
                                std::uint16_t,
                                std::uint32_t,
                                std::uint64_t,
                                float,
                                double,
                                double>;
constexpr std::size_t SampleTypeCount = std::tuple_size_v<TSampleTypes>;

template <std::size_t I>
using TSample = std::tuple_element_t<I, TSampleTypes>;

template <class T>
constexpr int Bits = int(sizeof(T) * 8);

template <class T>
using TCode = std::make_unsigned_t<T>;

// The unsigned code of a signed sample is its bits with the top bit flipped.
template <class T>
constexpr TCode<T> UnsignedCode(T value) noexcept
{
    // Flipping the top bit keeps the order of values: for 8 bits, -128 becomes 0, 0 becomes 128
    // and 127 becomes 255.
    constexpr TCode<T> flip = std::is_signed_v<T> ? TCode<T>(TCode<T>(1) << (Bits<T> - 1)) : 0;
    return TCode<T>(TCode<T>(value) ^ flip);
}

struct TRange
{
    double Min;
    double Max;
};

// Changes the width by shifting, so full scale stays full scale; narrowing drops the low bits
// without rounding. For example, uint16 0x1234 to int8 gives 0x12, then 0x92 after the flip, which
// is -110.
template <class S, class D>
void IntegerToInteger(const S *src, D *dst, std::uint32_t count) noexcept
{
    constexpr bool flip = std::is_signed_v<S> != std::is_signed_v<D>;
    constexpr TCode<D> topBit = flip ? TCode<D>(TCode<D>(1) << (Bits<D> - 1)) : 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        // The unsigned type keeps a negative sample from being sign-extended when it is widened.
        const TCode<S> bits = TCode<S>(src[i]);
        TCode<D> shifted;
        if constexpr (Bits < D >> Bits<S>) {
            shifted = TCode<D>(TCode<D>(bits) << (Bits<D> - Bits<S>));
        } else {
            shifted = TCode<D>(bits >> (Bits<S> - Bits<D>));
        }
        dst[i] = D(TCode<D>(shifted ^ topBit));
    }
}

template <class S, class D>
void IntegerToFloat(const S *src, D *dst, std::uint32_t count, TRange range) noexcept
{
    // The range is divided into 2^bits steps, so code 0 gives Min, and for samples of up to 32
    // bits the highest code lies one step below Max. With int8 and -1..1, sample 127 has code 255
    // and gives 255 * 2 / 256 - 1 = 0.9921875.
    const double step = std::ldexp(range.Max - range.Min, -Bits<S>);
    const double rangeMin = range.Min;
    for (std::uint32_t i = 0; i < count; ++i) {
        const TCode<S> code = UnsignedCode(src[i]);
        // Codes go through the narrowest signed type that holds them, so that the conversion
        // vectorises.
        double value;
        if constexpr (Bits<S> < 32) {
            value = double(std::int32_t(code));
        } else if constexpr (Bits<S> < 64) {
            value = double(std::int64_t(code));
        } else {
            value = double(code);
        }
        dst[i] = D(value * step + rangeMin);
    }
}

// u = round((v - RangeMin) * 2^m / D), saturated to 0..2^m - 1 (NaN gives 0), computed as
// v * scale + offset.
template <class S, class D>
void FloatToInteger(const S *src, D *dst, std::uint32_t count, double scale, double offset) noexcept
{
    constexpr int m = Bits<D>;
    constexpr TCode<D> topBit = std::is_signed_v<D> ? TCode<D>(TCode<D>(1) << (m - 1)) : 0;
    if constexpr (m < 64) {
        // Up to 32 bits, 2^m - 1 is exact in a double, so clamping to it is exact too; for 64 bits
        // it is not, hence the separate branch.
        constexpr double top = double((std::uint64_t(1) << m) - 1);
        // Adding 2^52 to a value of 0..2^52 rounds it to an integer, halves to even, in the
        // default rounding mode, and leaves that integer in the low bits of the double.
        constexpr double rounder = 0x1p52;
        // Shared by both loops: the paired loop leaves at most one sample, which the scalar loop
        // finishes.
        std::uint32_t i = 0;
#if defined(__SSE2__)
        // Two samples at a time: maxpd answers its second operand for a NaN, so NaN gives 0
        // as in the loop below, which the vectoriser cannot form from the comparisons.
        const __m128d scales = _mm_set1_pd(scale);
        const __m128d offsets = _mm_set1_pd(offset);
        const __m128d tops = _mm_set1_pd(top);
        const __m128d rounders = _mm_set1_pd(rounder);
        for (; i + 2 <= count; i += 2) {
            // The first argument is the upper lane, so src[i] ends up in bits[0].
            const __m128d values = _mm_set_pd(double(src[i + 1]), double(src[i]));
            const __m128d codes = _mm_min_pd(
                _mm_max_pd(_mm_add_pd(_mm_mul_pd(values, scales), offsets), _mm_setzero_pd()),
                tops);
            std::uint64_t bits[2];
            _mm_storeu_si128(reinterpret_cast<__m128i *>(bits),
                             _mm_castpd_si128(_mm_add_pd(codes, rounders)));
            // The cast keeps the low m bits, which hold the rounded code, and discards the
            // exponent bits. With int8 and -1..1, 0.5 gives code 192 and is stored as 64; 1.0
            // gives 256, is clamped to 255 and is stored as 127.
            dst[i] = D(TCode<D>(TCode<D>(bits[0]) ^ topBit));
            dst[i + 1] = D(TCode<D>(TCode<D>(bits[1]) ^ topBit));
        }
#endif
        for (; i < count; ++i) {
            double x = double(src[i]) * scale + offset;
            // The comparison is false for NaN, which therefore becomes 0.
            x = x > 0 ? x : 0;
            x = x < top ? x : top;
            const double shifted = x + rounder;
            std::uint64_t bits;
            std::memcpy(&bits, &shifted, sizeof bits);
            dst[i] = D(TCode<D>(TCode<D>(bits) ^ topBit));
        }
    } else {
        constexpr double limit = 0x1p64;
        for (std::uint32_t i = 0; i < count; ++i) {
            const double x = std::nearbyint(double(src[i]) * scale + offset);
            std::uint64_t code;
            // Written as a negation so that NaN lands here as well. Both bounds must be handled
            // before the cast, which is undefined for values outside the 64-bit range.
            if (!(x >= 0)) {
                code = 0;
            } else if (x >= limit) {
                code = ~std::uint64_t(0);
            } else {
                code = std::uint64_t(x);
            }
            dst[i] = D(code ^ topBit);
        }
    }
}

template <class S, class D>
void FloatToFloat(const S *src, D *dst, std::uint32_t count) noexcept
{
    for (std::uint32_t i = 0; i < count; ++i) {
        // Values pass through unscaled; the range plays no part between floating-point types.
        dst[i] = D(src[i]);
    }
}

template <std::size_t SI, std::size_t DI>
bool ConvertPair(const void *srcBytes, void *dstBytes, std::uint32_t count, TRange range) noexcept
{
    using S = TSample<SI>;
    using D = TSample<DI>;
    const S *src = static_cast<const S *>(srcBytes);
    D *dst = static_cast<D *>(dstBytes);
    constexpr bool srcFloat = std::is_floating_point_v<S>;
    constexpr bool dstFloat = std::is_floating_point_v<D>;
    if constexpr (!srcFloat && !dstFloat) {
        if constexpr (sizeof(S) == sizeof(D)) {
            // Integers of equal width but different signedness are not converted.
            return false;
        } else {
            IntegerToInteger(src, dst, count);
        }
    } else if constexpr (!srcFloat) {
        IntegerToFloat(src, dst, count, range);
    } else if constexpr (!dstFloat) {
        const double extent = range.Max - range.Min;
        // An inverted range works: 10..0 to 8 bits gives scale -25.6 and offset 256, so 10 becomes
        // code 0 and 0 is clamped to 255.
        const double scale = std::ldexp(1.0, Bits<D>) / extent;
        const double offset = -range.Min * scale;
        // Rejects an empty range, NaN or infinite limits, and extents so small that the scale
        // overflows, before anything is written.
        if (extent == 0 || !std::isfinite(scale) || !std::isfinite(offset)) {
            return false;
        }
        FloatToInteger(src, dst, count, scale, offset);
    } else {
        FloatToFloat(src, dst, count);
    }
    return true;
}

using TConverter = bool (*)(const void *, void *, std::uint32_t, TRange) noexcept;

template <std::size_t... Pairs>
constexpr std::array<TConverter, sizeof...(Pairs)> MakeConverters(std::index_sequence<Pairs...>)
{
    // The source index is the quotient and the destination index the remainder: int16 (1) to float
    // (8) is entry 1 * 11 + 8 = 19. ConvertSamples must index the table by the same formula.
    return {&ConvertPair<Pairs / SampleTypeCount, Pairs % SampleTypeCount>...};
}

constexpr auto Converters =
    MakeConverters(std::make_index_sequence<SampleTypeCount * SampleTypeCount>());

} // namespace

bool ConvertSamples(const void *src,
                    void *dst,
                    std::uint32_t srcType,
                    std::uint32_t dstType,
                    std::uint32_t count,
                    double rangeMin,
                    double rangeMax) noexcept
{
    // An empty request succeeds before the type codes are looked at, even with unknown ones.
    if (count == 0) {
        return true;
    }
    if (srcType == dstType) {
        const std::int32_t size = DataTypeSize(srcType);
        if (size == 0) {
            return false;
        }
        if (src != dst) {
            // memmove allows the two buffers to overlap.
            std::memmove(dst, src, std::size_t(count) * std::size_t(size));
        }
        return true;
    }
    const int srcIndex = sample_detail::FlagTypeIndex(srcType);
    const int dstIndex = sample_detail::FlagTypeIndex(dstType);
    // A negative index marks a type code without a sample type and must not reach the table.
    if (srcIndex < 0 || dstIndex < 0) {
        return false;
    }
    return Converters[std::size_t(srcIndex) * SampleTypeCount + std::size_t(dstIndex)](
        src, dst, count, TRange{rangeMin, rangeMax});
}

} // namespace kelvara
