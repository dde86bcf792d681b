#include "common/SampleRoutines.h"
#include "signals/TSourceDataBaseCache_p.h"

#include <cmath>
#include <cstring>
#include <immintrin.h>

namespace kelvara::source_data_detail {
namespace {

// Samples are tested and converted in blocks of this many, so a failing block stops the
// pass soon without a test in the inner loop.
constexpr std::uint32_t BlockSize = 4096;

constexpr double Rounder = 0x1p52;

// The smallest double whose single-precision rounding is at least the float least: the
// midpoint between least and the float below it, or the double after it when the tie
// rounds down.
double SmallestDoubleRoundingTo(float least) noexcept
{
    const double below = static_cast<double>(std::nextafter(least, -1.0f));
    const double midpoint = (below + static_cast<double>(least)) / 2;
    return static_cast<float>(midpoint) >= least ? midpoint : std::nextafter(midpoint, 2.0);
}

// The constants of the tests and codes of n-bit codes (n = 8 or 16) over a range. x = (v -
// Min) * Scale is the sample's position on the grid; its code is the nearest integer, which
// for a sample on the grid is the code ConvertSamples gives (v * Scale - Min * Scale differs
// from x by far less than the 0.49 the grid test leaves).
struct TCodeScale
{
    double Min;
    double Top;   // value of the top code, as FloatSamplesInRange takes it
    double Scale; // 2^n / (max - min)
    // With d = x - nearest integer in -0.5..0.5, the fraction of FloatSamplesOnGrid is d
    // (d >= 0) or d + 1 (d < 0), both exact; its single-precision test "above 0.01 and below
    // 0.99" is d >= OffAbove or d < OffBelow.
    double OffAbove;
    double OffBelow;
};

TCodeScale MakeScale(double rangeMin, double rangeMax, int bits) noexcept
{
    TCodeScale s;
    const double extent = rangeMax - rangeMin;
    s.Min = rangeMin;
    s.Top = rangeMin + extent * (1 - std::ldexp(1.0, -bits));
    s.Scale = std::ldexp(1.0, bits) / extent;
    s.OffAbove = SmallestDoubleRoundingTo(std::nextafter(0.01f, 1.0f));
    s.OffBelow = SmallestDoubleRoundingTo(0.99f) - 1;
    return s;
}

inline __m128d LoadPair(const double *src, std::uint32_t i) noexcept
{
    return _mm_loadu_pd(src + i);
}

inline __m128d LoadPair(const float *src, std::uint32_t i) noexcept
{
    return _mm_cvtps_pd(
        _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(src + i))));
}

struct TConstants
{
    __m128d Min;
    __m128d Top;
    __m128d Scale;
    __m128d OffAbove;
    __m128d OffBelow;
    __m128d Rounder;
    __m128i Shift;
};

// Two samples: their codes in the low bits of each 64-bit lane; `bad` gains set bits in the
// lane of a sample outside the range or off the grid.
inline __m128i PairCodes(__m128d v, const TConstants &k, __m128d &bad) noexcept
{
    const __m128d inRange = _mm_and_pd(_mm_cmpge_pd(v, k.Min), _mm_cmple_pd(v, k.Top));
    const __m128d x = _mm_mul_pd(_mm_sub_pd(v, k.Min), k.Scale);
    // In range 0 <= x < 2^16: adding 2^52 rounds x to the nearest integer, halves to even,
    // and leaves that integer in the low bits.
    const __m128d shifted = _mm_add_pd(x, k.Rounder);
    const __m128d d = _mm_sub_pd(x, _mm_sub_pd(shifted, k.Rounder));
    const __m128d offGrid = _mm_or_pd(_mm_cmpge_pd(d, k.OffAbove), _mm_cmplt_pd(d, k.OffBelow));
    bad = _mm_or_pd(bad, _mm_or_pd(_mm_cmpeq_pd(inRange, _mm_setzero_pd()), offGrid));
    return _mm_castpd_si128(shifted);
}

// Four codes from four samples as 32-bit lanes, shifted.
template <class S>
inline __m128i QuadCodes(const S *src, std::uint32_t i, const TConstants &k, __m128d &bad) noexcept
{
    const __m128i a = PairCodes(LoadPair(src, i), k, bad);
    const __m128i b = PairCodes(LoadPair(src, i + 2), k, bad);
    const __m128i codes = _mm_unpacklo_epi64(_mm_shuffle_epi32(a, _MM_SHUFFLE(2, 0, 2, 0)),
                                             _mm_shuffle_epi32(b, _MM_SHUFFLE(2, 0, 2, 0)));
    return _mm_srl_epi32(codes, k.Shift);
}

// Eight codes stored at dst as D.
template <class S, class D>
inline void
StoreEight(const S *src, D *dst, std::uint32_t i, const TConstants &k, __m128d &bad) noexcept
{
    const __m128i lo = QuadCodes(src, i, k, bad);
    const __m128i hi = QuadCodes(src, i + 4, k, bad);
    // Signed saturation keeps codes of up to 16 bits exactly once moved down by 2^15.
    const __m128i bias = _mm_set1_epi32(0x8000);
    const __m128i words = _mm_xor_si128(
        _mm_packs_epi32(_mm_sub_epi32(lo, bias), _mm_sub_epi32(hi, bias)), _mm_set1_epi16(-0x8000));
    if constexpr (sizeof(D) == 2) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i), words);
    } else {
        _mm_storel_epi64(reinterpret_cast<__m128i *>(dst + i), _mm_packus_epi16(words, words));
    }
}

// One sample: false when it fails a test, else its code (not shifted).
inline bool ScalarCode(double v, const TCodeScale &s, std::uint32_t &code) noexcept
{
    if (!(v >= s.Min && v <= s.Top)) {
        return false;
    }
    const double x = (v - s.Min) * s.Scale;
    const double shifted = x + Rounder;
    const double d = x - (shifted - Rounder);
    if (d >= s.OffAbove || d < s.OffBelow) {
        return false;
    }
    std::uint64_t bits;
    std::memcpy(&bits, &shifted, sizeof bits);
    code = static_cast<std::uint32_t>(bits & 0xFFFFFFFF);
    return true;
}

template <class S, class D>
bool Compact(const S *src, D *dst, std::uint32_t count, const TCodeScale &s, int shift) noexcept
{
    const TConstants k{_mm_set1_pd(s.Min),
                       _mm_set1_pd(s.Top),
                       _mm_set1_pd(s.Scale),
                       _mm_set1_pd(s.OffAbove),
                       _mm_set1_pd(s.OffBelow),
                       _mm_set1_pd(Rounder),
                       _mm_cvtsi32_si128(shift)};
    for (std::uint32_t start = 0; start < count; start += BlockSize) {
        const std::uint32_t end = count - start > BlockSize ? start + BlockSize : count;
        __m128d bad = _mm_setzero_pd();
        std::uint32_t i = start;
        for (; i + 8 <= end; i += 8) {
            StoreEight(src, dst, i, k, bad);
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

#define KELVARA_AVX2 __attribute__((target("avx2")))

KELVARA_AVX2 inline __m256d LoadQuad(const double *src, std::uint32_t i) noexcept
{
    return _mm256_loadu_pd(src + i);
}

KELVARA_AVX2 inline __m256d LoadQuad(const float *src, std::uint32_t i) noexcept
{
    return _mm256_cvtps_pd(_mm_loadu_ps(src + i));
}

// PairCodes for four samples: the codes as four 32-bit lanes, shifted.
template <class S>
KELVARA_AVX2 inline __m128i QuadCodesAvx2(
    const S *src, std::uint32_t i, const TCodeScale &s, __m128i shift, __m256d &bad) noexcept
{
    const __m256d v = LoadQuad(src, i);
    const __m256d min = _mm256_set1_pd(s.Min);
    const __m256d rounder = _mm256_set1_pd(Rounder);
    // Unordered comparisons: a NaN sample is outside.
    const __m256d outside = _mm256_or_pd(_mm256_cmp_pd(v, min, _CMP_NGE_UQ),
                                         _mm256_cmp_pd(v, _mm256_set1_pd(s.Top), _CMP_NLE_UQ));
    const __m256d x = _mm256_mul_pd(_mm256_sub_pd(v, min), _mm256_set1_pd(s.Scale));
    const __m256d shifted = _mm256_add_pd(x, rounder);
    const __m256d d = _mm256_sub_pd(x, _mm256_sub_pd(shifted, rounder));
    const __m256d offGrid = _mm256_or_pd(_mm256_cmp_pd(d, _mm256_set1_pd(s.OffAbove), _CMP_GE_OQ),
                                         _mm256_cmp_pd(d, _mm256_set1_pd(s.OffBelow), _CMP_LT_OQ));
    bad = _mm256_or_pd(bad, _mm256_or_pd(outside, offGrid));
    const __m256i lanes = _mm256_permutevar8x32_epi32(_mm256_castpd_si256(shifted),
                                                      _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6));
    return _mm_srl_epi32(_mm256_castsi256_si128(lanes), shift);
}

template <class S, class D>
KELVARA_AVX2 bool
CompactAvx2(const S *src, D *dst, std::uint32_t count, const TCodeScale &s, int shift) noexcept
{
    const __m128i shiftCount = _mm_cvtsi32_si128(shift);
    std::uint32_t done = 0;
    for (std::uint32_t start = 0; start + BlockSize <= count; start += BlockSize) {
        __m256d bad = _mm256_setzero_pd();
        for (std::uint32_t i = start; i < start + BlockSize; i += 8) {
            const __m128i words = _mm_packus_epi32(QuadCodesAvx2(src, i, s, shiftCount, bad),
                                                   QuadCodesAvx2(src, i + 4, s, shiftCount, bad));
            if constexpr (sizeof(D) == 2) {
                _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i), words);
            } else {
                _mm_storel_epi64(reinterpret_cast<__m128i *>(dst + i),
                                 _mm_packus_epi16(words, words));
            }
        }
        if (_mm256_movemask_pd(bad) != 0) {
            return false;
        }
        done = start + BlockSize;
    }
    // The last part block by the SSE2 loop.
    return Compact(src + done, dst + done, count - done, s, shift);
}

#undef KELVARA_AVX2

bool &ForcedSse2() noexcept
{
    static bool forced = false;
    return forced;
}

bool RunsAvx2() noexcept
{
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return avx2 && !ForcedSse2();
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
    const bool avx2 = RunsAvx2();
    if (dstType == dtUInt8) {
        auto *codes = static_cast<std::uint8_t *>(dst);
        const TCodeScale scale = MakeScale(rangeMin, rangeMax, 8);
        return avx2 ? CompactAvx2(src, codes, count, scale, shift)
                    : Compact(src, codes, count, scale, shift);
    }
    auto *codes = static_cast<std::uint16_t *>(dst);
    const TCodeScale scale = MakeScale(rangeMin, rangeMax, 16);
    return avx2 ? CompactAvx2(src, codes, count, scale, shift)
                : Compact(src, codes, count, scale, shift);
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
    if ((srcType != dtFloat64 && srcType != dtFloat32)
        || (dstType != dtUInt8 && dstType != dtUInt16 && dstType != dtUInt32)) {
        return false;
    }
    if (dstType == dtUInt32) {
        // The grid test takes 32-bit codes for one step over the range, so such samples
        // rarely pass: the plain tests and conversion serve.
        if (!FloatSamplesInRange(src, srcType, count, rangeMin, rangeMax, 32)
            || !FloatSamplesOnGrid(src, srcType, count, rangeMin, rangeMax, 32)
            || !ConvertSamples(src, dst, srcType, dstType, count, rangeMin, rangeMax)) {
            return false;
        }
        auto *codes = static_cast<std::uint32_t *>(dst);
        for (std::uint32_t i = 0; i < count; ++i) {
            codes[i] >>= shift;
        }
        return true;
    }
    if (srcType == dtFloat64) {
        return CompactFrom(
            static_cast<const double *>(src), dst, dstType, count, rangeMin, rangeMax, shift);
    }
    return CompactFrom(
        static_cast<const float *>(src), dst, dstType, count, rangeMin, rangeMax, shift);
}

void ForceSse2Codes(bool value) noexcept
{
    ForcedSse2() = value;
}

} // namespace kelvara::source_data_detail
