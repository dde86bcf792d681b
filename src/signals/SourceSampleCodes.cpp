#include "common/SampleRoutines.h"
#include "signals/TSourceDataBaseCache_p.h"

#include <cmath>
#include <cstring>
#include <emmintrin.h>

namespace kelvara::source_data_detail {
namespace {

// Samples are tested and converted in blocks of this many, so a failing block stops the
// pass soon without a test in the inner loop.
constexpr std::uint32_t BlockSize = 4096;

template <class S>
struct TSourceLoad;

template <>
struct TSourceLoad<double>
{
    // Samples i and i + 1 as doubles.
    static __m128d Pair(const double *src, std::uint32_t i) noexcept
    {
        return _mm_loadu_pd(src + i);
    }
};

template <>
struct TSourceLoad<float>
{
    static __m128d Pair(const float *src, std::uint32_t i) noexcept
    {
        return _mm_cvtps_pd(
            _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(src + i))));
    }
};

// The constants of the tests and of the conversion, as ConvertSamples and the range tests
// compute them.
struct TCodeScale
{
    double Min;
    double Top;       // value of the top code
    double GridScale; // steps of the grid / (max - min)
    double Scale;     // the same, for the conversion v * Scale + Offset
    double Offset;
    double TopCode;
};

TCodeScale MakeScale(double rangeMin, double rangeMax, int bits) noexcept
{
    TCodeScale s;
    const double extent = rangeMax - rangeMin;
    s.Min = rangeMin;
    s.Top = rangeMin + extent * (1 - std::ldexp(1.0, -bits));
    // As FloatSamplesOnGrid: a grid of one step over the range for 32 bits.
    s.GridScale = (bits < 32 ? std::ldexp(1.0, bits) : 1.0) / extent;
    s.Scale = std::ldexp(1.0, bits) / extent;
    s.Offset = -rangeMin * s.Scale;
    s.TopCode = std::ldexp(1.0, bits) - 1;
    return s;
}

constexpr double Rounder = 0x1p52;

// One sample: false when it fails a test, else its code (not shifted).
inline bool ScalarCode(double v, const TCodeScale &s, std::uint32_t &code) noexcept
{
    if (!(v >= s.Min && v <= s.Top)) {
        return false;
    }
    const double x = (v - s.Min) * s.GridScale;
    const float fraction = static_cast<float>(x - std::floor(x));
    if (fraction > 0.01f && fraction < 0.99f) {
        return false;
    }
    double c = v * s.Scale + s.Offset;
    c = c > 0 ? c : 0;
    c = c < s.TopCode ? c : s.TopCode;
    const double shifted = c + Rounder;
    std::uint64_t bits;
    std::memcpy(&bits, &shifted, sizeof bits);
    code = static_cast<std::uint32_t>(bits);
    return true;
}

// Two samples: the codes in the low 32 bits of each 64-bit lane; `bad` gains all bits in the
// lane of a sample that fails. In range, 0 <= x < 2^16, so rounding through 2^52 gives the
// floor exactly and x - floor(x) is the fraction that std::floor gives.
inline __m128i PairCodes(__m128d v, const TCodeScale &s, __m128d &bad) noexcept
{
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d rounder = _mm_set1_pd(Rounder);
    const __m128d inRange =
        _mm_and_pd(_mm_cmpge_pd(v, _mm_set1_pd(s.Min)), _mm_cmple_pd(v, _mm_set1_pd(s.Top)));
    const __m128d x = _mm_mul_pd(_mm_sub_pd(v, _mm_set1_pd(s.Min)), _mm_set1_pd(s.GridScale));
    const __m128d nearest = _mm_sub_pd(_mm_add_pd(x, rounder), rounder);
    const __m128d floor = _mm_sub_pd(nearest, _mm_and_pd(_mm_cmpgt_pd(nearest, x), one));
    const __m128 fraction = _mm_cvtpd_ps(_mm_sub_pd(x, floor));
    const __m128 offGrid = _mm_and_ps(_mm_cmpgt_ps(fraction, _mm_set1_ps(0.01f)),
                                      _mm_cmplt_ps(fraction, _mm_set1_ps(0.99f)));
    // The two single lanes of offGrid widened to the two double lanes.
    const __m128d offGridPairs = _mm_castps_pd(_mm_unpacklo_ps(offGrid, offGrid));
    bad = _mm_or_pd(
        bad, _mm_or_pd(_mm_andnot_pd(inRange, _mm_castsi128_pd(_mm_set1_epi32(-1))), offGridPairs));
    const __m128d codes = _mm_min_pd(
        _mm_max_pd(_mm_add_pd(_mm_mul_pd(v, _mm_set1_pd(s.Scale)), _mm_set1_pd(s.Offset)),
                   _mm_setzero_pd()),
        _mm_set1_pd(s.TopCode));
    return _mm_castpd_si128(_mm_add_pd(codes, rounder));
}

// Four codes from four samples as 32-bit lanes, shifted.
template <class S>
inline __m128i
QuadCodes(const S *src, std::uint32_t i, const TCodeScale &s, __m128i shift, __m128d &bad) noexcept
{
    const __m128i a = PairCodes(TSourceLoad<S>::Pair(src, i), s, bad);
    const __m128i b = PairCodes(TSourceLoad<S>::Pair(src, i + 2), s, bad);
    const __m128i codes = _mm_unpacklo_epi64(_mm_shuffle_epi32(a, _MM_SHUFFLE(2, 0, 2, 0)),
                                             _mm_shuffle_epi32(b, _MM_SHUFFLE(2, 0, 2, 0)));
    return _mm_srl_epi32(codes, shift);
}

// Eight codes stored at dst as D.
template <class S, class D>
inline void StoreEight(const S *src,
                       D *dst,
                       std::uint32_t i,
                       const TCodeScale &s,
                       __m128i shift,
                       __m128d &bad) noexcept
{
    const __m128i lo = QuadCodes(src, i, s, shift, bad);
    const __m128i hi = QuadCodes(src, i + 4, s, shift, bad);
    if constexpr (sizeof(D) == 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i + 4), hi);
    } else {
        // Signed saturation keeps codes of up to 16 bits exactly once moved down by 2^15.
        const __m128i bias = _mm_set1_epi32(0x8000);
        const __m128i words =
            _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(lo, bias), _mm_sub_epi32(hi, bias)),
                          _mm_set1_epi16(-0x8000));
        if constexpr (sizeof(D) == 2) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i), words);
        } else {
            _mm_storel_epi64(reinterpret_cast<__m128i *>(dst + i), _mm_packus_epi16(words, words));
        }
    }
}

template <class S, class D>
bool Compact(const S *src, D *dst, std::uint32_t count, const TCodeScale &s, int shift) noexcept
{
    const __m128i shiftCount = _mm_cvtsi32_si128(shift);
    for (std::uint32_t start = 0; start < count; start += BlockSize) {
        const std::uint32_t end = count - start > BlockSize ? start + BlockSize : count;
        __m128d bad = _mm_setzero_pd();
        std::uint32_t i = start;
        for (; i + 8 <= end; i += 8) {
            StoreEight(src, dst, i, s, shiftCount, bad);
        }
        if (_mm_movemask_pd(bad) != 0) {
            return false;
        }
        for (; i < end; ++i) {
            std::uint32_t code;
            if (!ScalarCode(double(src[i]), s, code)) {
                return false;
            }
            dst[i] = static_cast<D>(code >> shift);
        }
    }
    return true;
}

template <class S>
bool CompactFrom(const S *src,
                 void *dst,
                 std::uint32_t dstType,
                 std::uint32_t count,
                 double rangeMin,
                 double rangeMax,
                 int shift) noexcept
{
    switch (dstType) {
    case dtUInt8:
        return Compact(
            src, static_cast<std::uint8_t *>(dst), count, MakeScale(rangeMin, rangeMax, 8), shift);
    case dtUInt16:
        return Compact(src,
                       static_cast<std::uint16_t *>(dst),
                       count,
                       MakeScale(rangeMin, rangeMax, 16),
                       shift);
    case dtUInt32:
        return Compact(src,
                       static_cast<std::uint32_t *>(dst),
                       count,
                       MakeScale(rangeMin, rangeMax, 32),
                       shift);
    default:
        return false;
    }
}

} // namespace

bool CompactFloatSamples(const void *src,
                         void *dst,
                         std::uint32_t srcType,
                         std::uint32_t dstType,
                         std::uint32_t count,
                         double rangeMin,
                         double rangeMax,
                         std::int32_t shift) noexcept
{
    if (srcType == dtFloat64) {
        return CompactFrom(
            static_cast<const double *>(src), dst, dstType, count, rangeMin, rangeMax, shift);
    }
    if (srcType == dtFloat32) {
        return CompactFrom(
            static_cast<const float *>(src), dst, dstType, count, rangeMin, rangeMax, shift);
    }
    return false;
}

} // namespace kelvara::source_data_detail
