#pragma once

// The conversion kernels of one source and one destination field type. ConvertRun is
// instantiated in one file per family of source types (ArrayConvertFrom*.cpp), so that no
// one translation unit carries every pair; ConvertValues (ArrayConvert.cpp) calls them.

#include "data/arrays/ArrayKernels_p.h"

#include <algorithm>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace kelvara::convert_detail {

using namespace kernels;

enum class EMode { Plain, Offset, Gain, Full };

template <EMode M>
inline double Apply(double x, double gain, double offset) noexcept
{
    if constexpr (M == EMode::Plain) {
        return x;
    } else if constexpr (M == EMode::Offset) {
        return x + offset;
    } else if constexpr (M == EMode::Gain) {
        return x * gain;
    } else {
        return x * gain + offset;
    }
}

// r = a op b raised as the floating-point environment would: an invalid operation (a NaN
// from operands that are not NaN) or an overflow (an infinity from finite operands).
inline double CheckResult(double r, double a, double b)
{
    if (std::isnan(r)) {
        if (!std::isnan(a) && !std::isnan(b)) {
            RaiseInvalidOp();
        }
    } else if (std::isinf(r) && std::isfinite(a) && std::isfinite(b)) {
        RaiseOverflow();
    }
    return r;
}

template <EMode M>
double ApplyChecked(double x, double gain, double offset)
{
    double y = x;
    if constexpr (M == EMode::Gain || M == EMode::Full) {
        y = CheckResult(y * gain, y, gain);
    }
    if constexpr (M == EMode::Offset || M == EMode::Full) {
        y = CheckResult(y + offset, y, offset);
    }
    return y;
}

// y as an element of kind D by the fast conversion; exact when FaultBits<D>(y) is 0.
template <class D>
inline D FastValue(double y) noexcept
{
    if constexpr (IsFloat<D>) {
        return static_cast<D>(y);
    } else {
        std::uint64_t outOfReach = 0;
        return static_cast<D>(RoundWrapNear(y, outOfReach));
    }
}

// Bits that are all zero when the fast conversion of y to kind D is exact and no fault is
// possible: a finite y for Float64, a finite y rounded to single for Float32, a y within
// the reach of RoundWrapNear for integers. Free of branches and selects, so that loops over
// it vectorise.
template <class D>
inline auto FaultBits(double y) noexcept
{
    if constexpr (std::is_same_v<D, double>) {
        return std::bit_cast<std::uint64_t>(y - y);
    } else if constexpr (std::is_same_v<D, float>) {
        const float f = static_cast<float>(y);
        return std::bit_cast<std::uint32_t>(f - f);
    } else {
        std::uint64_t outOfReach = 0;
        (void)RoundWrapNear(y, outOfReach);
        return outOfReach;
    }
}

// The elements of d before the first one aligned to `Bytes` (the width of a loop's stores),
// which the wide stores of a loop starting there then never split across cache lines; 0 for
// elements that never align.
template <std::uintptr_t Bytes = 32, class D>
std::int64_t ElementsBeforeAlignment(const D *d) noexcept
{
    const auto misalignment = reinterpret_cast<std::uintptr_t>(d) % Bytes;
    return misalignment % sizeof(D) == 0 ? std::int64_t((Bytes - misalignment) % Bytes / sizeof(D))
                                         : 0;
}

#if defined(__x86_64__)
// The low 16 bits of the rounded values in the low 32 bits of the 64-bit lanes of a, b, c
// and d, in order. They are gathered in two shuffles, their low halves picked within each
// 128-bit lane and put in order across the lanes in one permutation.
KELVARA_KERNEL_V3 inline __m256i LowWordsV3(__m256i a, __m256i b, __m256i c, __m256i d) noexcept
{
    const __m256 ab = _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), 0x88);
    const __m256 cd = _mm256_shuffle_ps(_mm256_castsi256_ps(c), _mm256_castsi256_ps(d), 0x88);
    // ab: a0 a1 b0 b1 | a2 a3 b2 b3, cd likewise.
    alignas(16) static constexpr std::int8_t lowHalfBytes[16] = {
        0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1};
    const __m256i lowHalves = _mm256_broadcastsi128_si256(
        _mm_load_si128(reinterpret_cast<const __m128i *>(lowHalfBytes)));
    const __m256i words = _mm256_unpacklo_epi64(
        _mm256_shuffle_epi8(_mm256_castps_si256(ab), lowHalves),
        _mm256_shuffle_epi8(_mm256_castps_si256(cd), lowHalves)); // a01 b01 c01 d01 | a23 ...
    return _mm256_permutevar8x32_epi32(words, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

// Four doubles scaled as Apply scales them.
template <EMode M>
KELVARA_KERNEL_V3 inline __m256d ScaledV3(__m256d x, __m256d gain, __m256d offset) noexcept
{
    if constexpr (M == EMode::Gain || M == EMode::Full) {
        x = _mm256_mul_pd(x, gain);
    }
    if constexpr (M == EMode::Offset || M == EMode::Full) {
        x = _mm256_add_pd(x, offset);
    }
    return x;
}

// For four doubles from s, scaled as Apply scales them, the bits of their sums with the
// RoundWrapNear shifter less the bits of 2^52. A value is in RoundWrapNear's reach exactly
// when its sum has the shifter's sign and exponent, that is when the difference has its top
// 12 bits clear; its low 32 bits are those of the rounded value.
template <EMode M>
KELVARA_KERNEL_V3 inline __m256i ShiftedV3(const double *s, __m256d gain, __m256d offset) noexcept
{
    const __m256d x = ScaledV3<M>(_mm256_loadu_pd(s), gain, offset);
    const __m256d sum = _mm256_add_pd(x, _mm256_set1_pd(6755399441055744.0));
    return _mm256_sub_epi64(_mm256_castpd_si256(sum),
                            _mm256_set1_epi64x(std::bit_cast<std::int64_t>(0x1p52)));
}

// x86-64-v3: converts the n doubles of s into 16-bit integers as ConvertBlock does, straight
// into out, 16 at a time for as long as all 16 stay in the reach of RoundWrapNear; answers
// how many it converted (a multiple of 16). The 16 that left the reach and all after them
// stay unwritten.
template <EMode M>
KELVARA_KERNEL_V3 std::int64_t ConvertToWordsWhileInReachV3(
    const double *s, void *out, std::int64_t n, double gain, double offset) noexcept
{
    const __m256d g = _mm256_set1_pd(gain);
    const __m256d o = _mm256_set1_pd(offset);
    const __m256i topBits = _mm256_set1_epi64x(std::int64_t(0xFFF0000000000000u));
    auto *words = static_cast<char *>(out);
    std::int64_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i a = ShiftedV3<M>(s + i, g, o);
        const __m256i b = ShiftedV3<M>(s + i + 4, g, o);
        const __m256i c = ShiftedV3<M>(s + i + 8, g, o);
        const __m256i d = ShiftedV3<M>(s + i + 12, g, o);
        const __m256i all = _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d));
        if (!_mm256_testz_si256(all, topBits)) {
            break;
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(words + 2 * i), LowWordsV3(a, b, c, d));
    }
    return i;
}

// Four 8- or 16-bit integers from s as exact doubles, without a conversion instruction
// (which runs slower here than integer and additive ones): each element's bits, the sign
// bit flipped for signed kinds so that they count up from the kind's lowest value, are
// zero-extended into a 64-bit lane whose exponent bits make it the double 2^52 + those
// bits, and the double of the lowest value's offset is subtracted.
template <class S>
KELVARA_KERNEL_V3 inline __m256d ExactDoublesV3(const S *s) noexcept
{
    static_assert(std::is_integral_v<S> && sizeof(S) <= 2);
    constexpr std::int64_t signBit =
        std::is_signed_v<S> ? std::int64_t{1} << (8 * sizeof(S) - 1) : 0;
    constexpr std::int64_t twoTo52 = 0x4330000000000000; // the bits of 2^52
    __m256i lanes;
    if constexpr (sizeof(S) == 2) {
        lanes = _mm256_cvtepu16_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(s)));
    } else {
        std::int32_t bytes;
        std::memcpy(&bytes, s, sizeof bytes);
        lanes = _mm256_cvtepu8_epi64(_mm_cvtsi32_si128(bytes));
    }
    const __m256i biased = _mm256_xor_si256(lanes, _mm256_set1_epi64x(twoTo52 | signBit));
    return _mm256_sub_pd(_mm256_castsi256_pd(biased), _mm256_set1_pd(0x1p52 + double(signBit)));
}

// x86-64-v3: converts n 8- or 16-bit integers into doubles scaled as Apply scales them,
// without checks, as ConvertDirect does; the elements before d's first aligned one go one
// by one, so that the wide stores never split across cache lines.
template <class S, EMode M>
KELVARA_KERNEL_V3 void
ConvertToDoublesV3(const S *s, double *d, std::int64_t n, double gain, double offset) noexcept
{
    const __m256d g = _mm256_set1_pd(gain);
    const __m256d o = _mm256_set1_pd(offset);
    std::int64_t i = std::min(n, ElementsBeforeAlignment(d));
    for (std::int64_t j = 0; j < i; ++j) {
        d[j] = Apply<M>(ToDouble(s[j]), gain, offset);
    }
    for (; i + 16 <= n; i += 16) {
        const __m256d a = ScaledV3<M>(ExactDoublesV3(s + i), g, o);
        const __m256d b = ScaledV3<M>(ExactDoublesV3(s + i + 4), g, o);
        const __m256d c = ScaledV3<M>(ExactDoublesV3(s + i + 8), g, o);
        const __m256d e = ScaledV3<M>(ExactDoublesV3(s + i + 12), g, o);
        _mm256_storeu_pd(d + i, a);
        _mm256_storeu_pd(d + i + 4, b);
        _mm256_storeu_pd(d + i + 8, c);
        _mm256_storeu_pd(d + i + 12, e);
    }
    for (; i < n; ++i) {
        d[i] = Apply<M>(ToDouble(s[i]), gain, offset);
    }
}

// Eight 8- or 16-bit integers from s widened exactly to 32 bits.
template <class S>
KELVARA_KERNEL_V4 inline __m256i WidenedV4(const S *s) noexcept
{
    static_assert(std::is_integral_v<S> && sizeof(S) <= 2);
    if constexpr (sizeof(S) == 2) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
        return std::is_signed_v<S> ? _mm256_cvtepi16_epi32(x) : _mm256_cvtepu16_epi32(x);
    } else {
        const __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(s));
        return std::is_signed_v<S> ? _mm256_cvtepi8_epi32(x) : _mm256_cvtepu8_epi32(x);
    }
}

// Eight doubles of the 32-bit integers x, scaled as Apply scales them. (The zero-masking
// form with every lane chosen is the plain conversion.)
template <EMode M>
KELVARA_KERNEL_V4 inline __m512d ScaledV4(__m256i x, __m512d gain, __m512d offset) noexcept
{
    __m512d y = _mm512_maskz_cvtepi32_pd(0xFF, x);
    if constexpr (M == EMode::Gain || M == EMode::Full) {
        y = _mm512_mul_pd(y, gain);
    }
    if constexpr (M == EMode::Offset || M == EMode::Full) {
        y = _mm512_add_pd(y, offset);
    }
    return y;
}

// x86-64-v4: ConvertToDoublesV3 with stores of a whole cache line, which the processors of
// this level retire at twice the rate of the half-line ones; the integers go through 32-bit
// lanes and the (exact) conversion instruction.
template <class S, EMode M>
KELVARA_KERNEL_V4 void
ConvertToDoublesV4(const S *s, double *d, std::int64_t n, double gain, double offset) noexcept
{
    const __m512d g = _mm512_set1_pd(gain);
    const __m512d o = _mm512_set1_pd(offset);
    std::int64_t i = std::min(n, ElementsBeforeAlignment<64>(d));
    for (std::int64_t j = 0; j < i; ++j) {
        d[j] = Apply<M>(ToDouble(s[j]), gain, offset);
    }
    for (; i + 32 <= n; i += 32) {
        _mm512_storeu_pd(d + i, ScaledV4<M>(WidenedV4(s + i), g, o));
        _mm512_storeu_pd(d + i + 8, ScaledV4<M>(WidenedV4(s + i + 8), g, o));
        _mm512_storeu_pd(d + i + 16, ScaledV4<M>(WidenedV4(s + i + 16), g, o));
        _mm512_storeu_pd(d + i + 24, ScaledV4<M>(WidenedV4(s + i + 24), g, o));
    }
    for (; i < n; ++i) {
        d[i] = Apply<M>(ToDouble(s[i]), gain, offset);
    }
}
#endif

// Converts a block into out in one pass, folding the fault bits of every element into a
// local; true when the block held no fault.
template <class S, class D, EMode M>
bool ConvertBlock(const S *s, D *out, int n, double gain, double offset) noexcept
{
    int i = 0;
#if defined(__x86_64__)
    if constexpr (std::is_same_v<S, double> && std::is_integral_v<D> && sizeof(D) == 2) {
        if (ActiveKernelLevel() >= TKernelLevel::X86_64_V3) {
            const int whole = n / 16 * 16;
            i = int(ConvertToWordsWhileInReachV3<M>(s, out, whole, gain, offset));
            if (i < whole) {
                return false;
            }
        }
    }
#endif
    decltype(FaultBits<D>(0.0)) bad = 0;
    for (; i < n; ++i) {
        const double y = Apply<M>(ToDouble(s[i]), gain, offset);
        out[i] = FastValue<D>(y);
        bad |= FaultBits<D>(y);
    }
    return bad == 0;
}

// Elements converted together; the buffer of a block stays in the first-level cache until it
// is copied out.
inline constexpr std::int64_t ConvertBlockSize = 512;

// True when the count elements of src and of dst share no byte.
template <class S, class D>
bool Apart(const S *src, const D *dst, std::int64_t count) noexcept
{
    const auto *srcBytes = reinterpret_cast<const char *>(src);
    const auto *dstBytes = reinterpret_cast<const char *>(dst);
    return srcBytes + count * static_cast<std::int64_t>(sizeof(S)) <= dstBytes
           || dstBytes + count * static_cast<std::int64_t>(sizeof(D)) <= srcBytes;
}

// The largest magnitude of a source value that, scaled, certainly stays finite for Float64,
// within range for Float32 and well inside the reach of RoundWrapNear for integers; -1 when
// the gain or offset is not finite. Rounding is monotonic, so every value of a smaller
// magnitude stays in reach too.
template <class D, EMode M>
double MagnitudeInReach(double gain, double offset) noexcept
{
    double limit = 0x1p50;
    if constexpr (std::is_same_v<D, double>) {
        limit = std::numeric_limits<double>::max();
    } else if constexpr (std::is_same_v<D, float>) {
        limit = std::numeric_limits<float>::max();
    }
    if (!std::isfinite(gain) || !std::isfinite(offset)) {
        return -1;
    }
    gain = std::fabs(gain);
    offset = std::fabs(offset);
    double reach = limit;
    if constexpr (M == EMode::Offset || M == EMode::Full) {
        reach -= offset;
    }
    if constexpr (M == EMode::Gain || M == EMode::Full) {
        reach /= gain;
    }
    reach = std::min(reach, std::numeric_limits<double>::max());
    // The quotient may have rounded up: halve it until it scales within the limit.
    for (int k = 0; k < 4 && reach >= 0; ++k) {
        if (Apply<M>(reach, gain, offset) <= limit) {
            return reach;
        }
        reach *= 0.5;
    }
    return -1;
}

// The bits of the largest float of type S at or below the non-negative magnitude `reach`.
template <class S, class TBits>
TBits FloatBitsAtMost(double reach) noexcept
{
    S largest = static_cast<S>(std::min(reach, double(std::numeric_limits<S>::max())));
    if (static_cast<double>(largest) > reach) {
        largest = std::nextafter(largest, S(0));
    }
    return std::bit_cast<TBits>(largest);
}

// The bits of the largest element of the float type S (sign cleared) at or below the
// magnitude `reach`; -1 when reach is negative or S is not a float type.
template <class S>
auto MagnitudeBitsInReach(double reach) noexcept
{
    using TBits = std::conditional_t<sizeof(S) == 8, std::int64_t, std::int32_t>;
    if constexpr (!IsFloat<S>) {
        return TBits(-1);
    } else {
        return reach >= 0 ? FloatBitsAtMost<S, TBits>(reach) : TBits(-1);
    }
}

// True when no float of a block has a magnitude above the one whose bits are `reachBits`; a
// NaN or an infinity is above every finite magnitude. Non-negative floats order as their
// bits do as integers, so each element costs a mask, a subtraction and an OR (whose sign
// tells), in integer lanes that every level has; four accumulators keep the ORs from
// waiting on each other.
template <class S, class TBits>
bool MagnitudesInReach(const S *s, int n, TBits reachBits) noexcept
{
    typedef TBits TLanes __attribute__((vector_size(32)));
    constexpr int lanes = int(sizeof(TLanes) / sizeof(TBits));
    constexpr TBits magnitude = std::numeric_limits<TBits>::max();
    TLanes beyond0{}, beyond1{}, beyond2{}, beyond3{};
    int i = 0;
    for (; i + 4 * lanes <= n; i += 4 * lanes) {
        TLanes a, b, c, d;
        LoadFour(s + i, a, b, c, d);
        beyond0 |= reachBits - (a & magnitude);
        beyond1 |= reachBits - (b & magnitude);
        beyond2 |= reachBits - (c & magnitude);
        beyond3 |= reachBits - (d & magnitude);
    }
    const TLanes all = beyond0 | beyond1 | beyond2 | beyond3;
    TBits beyond = 0;
    for (int k = 0; k < lanes; ++k) {
        beyond |= all[k];
    }
    for (; i < n; ++i) {
        beyond |= reachBits - (std::bit_cast<TBits>(s[i]) & magnitude);
    }
    return beyond >= 0;
}

// Converts a block without fault checks into the destination.
template <class S, class D, EMode M>
void ConvertFaultFree(const S *s, D *d, int n, double gain, double offset) noexcept
{
    for (int i = 0; i < n; ++i) {
        d[i] = FastValue<D>(Apply<M>(ToDouble(s[i]), gain, offset));
    }
}

// Converts blocks of a float source straight into the destination for as long as their
// magnitudes are in reach, each checked read-only just before it is written; answers how
// many elements it converted (whole blocks, or all). The check brings a block into the
// first-level cache and the conversion reads it from there: folding the check of the next
// block into the conversion of this one was markedly slower on memory-bound runs.
template <class S, class D, EMode M, class TBits>
std::int64_t ConvertWhileInReach(
    const S *src, D *dst, std::int64_t count, TBits reachBits, double gain, double offset) noexcept
{
    // The first block ends where the destination is aligned to 32 bytes.
    const std::int64_t head = ElementsBeforeAlignment(dst);
    std::int64_t b = 0;
    while (b < count) {
        const std::int64_t n = std::min(b == 0 && head > 0 ? head : ConvertBlockSize, count - b);
        if (!MagnitudesInReach(src + b, int(n), reachBits)) {
            break;
        }
        ConvertFaultFree<S, D, M>(src + b, dst + b, int(n), gain, offset);
        b += n;
    }
    return b;
}

// A block of a float source apart from its destination whose magnitudes, scaled, stay in
// reach is converted straight into the destination. Any other block is converted once into a
// buffer, the fault bits folded into the same loop, and the buffer is copied out when the
// block held no fault. A block with a fault is redone element by element, raising at the
// faulty element; the elements after it stay untouched. The buffer also makes the conversion
// safe in place and between overlapping runs.
template <class S, class D, EMode M>
void ConvertChecked(const S *src, D *dst, std::int64_t count, double gain, double offset)
{
    const bool apart = Apart(src, dst, count);
    const auto reachBits = MagnitudeBitsInReach<S>(IsFloat<S> && apart && sizeof(D) >= sizeof(S)
                                                       ? MagnitudeInReach<D, M>(gain, offset)
                                                       : -1.0);
    D buffer[ConvertBlockSize];
    for (std::int64_t b = 0; b < count; b += ConvertBlockSize) {
        if constexpr (IsFloat<S>) {
            if (reachBits >= 0) {
                b += AtKernelLevel([&] {
                    return ConvertWhileInReach<S, D, M>(
                        src + b, dst + b, count - b, reachBits, gain, offset);
                });
                if (b >= count) {
                    break;
                }
            }
        }
#if defined(__x86_64__)
        if constexpr (std::is_same_v<S, double> && std::is_integral_v<D> && sizeof(D) == 2) {
            if (apart && ActiveKernelLevel() >= TKernelLevel::X86_64_V3) {
                b += ConvertToWordsWhileInReachV3<M>(src + b, dst + b, count - b, gain, offset);
                if (b >= count) {
                    break;
                }
            }
        }
#endif
        const std::int64_t n = std::min(ConvertBlockSize, count - b);
        const S *s = src + b;
        D *d = dst + b;
        const int m = static_cast<int>(n);
        // Only runs apart convert at the active level: the conversion in place stays out of
        // the wider copies, which keeps this file quick to compile.
        const bool faultFree =
            apart ? AtKernelLevel([&] { return ConvertBlock<S, D, M>(s, buffer, m, gain, offset); })
                  : ConvertBlock<S, D, M>(s, buffer, m, gain, offset);
        if (faultFree) {
            // A copy of run-time size goes to the library, which copies in wide moves.
            std::memcpy(d, buffer, static_cast<std::size_t>(n) * sizeof(D));
            continue;
        }
        for (std::int64_t i = 0; i < n; ++i) {
            d[i] = ElementFromDouble<D>(ApplyChecked<M>(ToDouble(s[i]), gain, offset));
        }
    }
}

// True when no element of the integer kind S can make x * gain + offset overflow or fail
// in the floating-point kind D: the largest magnitude of S, scaled, stays far inside D's
// range. False for NaN or infinite gains and offsets.
template <class S, class D>
bool IntegerScalingCannotFault(double gain, double offset) noexcept
{
    const double reach = std::max(-static_cast<double>(std::numeric_limits<S>::min()),
                                  static_cast<double>(std::numeric_limits<S>::max()));
    const double bound = reach * std::fabs(gain) + std::fabs(offset);
    return bound < (std::is_same_v<D, double> ? 1e300 : 1e38);
}

// Converts without fault checks or buffer, for runs that cannot fault and do not overlap.
template <class S, class D, EMode M>
void ConvertDirect(const S *src, D *dst, std::int64_t count, double gain, double offset) noexcept
{
    for (std::int64_t i = 0; i < count; ++i) {
        dst[i] = static_cast<D>(Apply<M>(ToDouble(src[i]), gain, offset));
    }
}

// ConvertDirect at the active level, the elements before dst's first aligned one apart.
// Kept out of line, so that its captures do not make the callers keep their arguments in
// memory on the paths that do not come here.
template <class S, class D, EMode M>
[[gnu::noinline]] void
ConvertDirectAligned(const S *src, D *dst, std::int64_t count, double gain, double offset) noexcept
{
    const std::int64_t head = std::min(count, ElementsBeforeAlignment(dst));
    AtKernelLevel([&] {
        ConvertDirect<S, D, M>(src, dst, head, gain, offset);
        ConvertDirect<S, D, M>(src + head, dst + head, count - head, gain, offset);
    });
}

template <class S, class D, EMode M>
void ConvertScaled(const S *src, D *dst, std::int64_t count, double gain, double offset)
{
    if constexpr (std::is_integral_v<S> && sizeof(S) <= 4 && IsFloat<D>) {
        if (Apart(src, dst, count) && IntegerScalingCannotFault<S, D>(gain, offset)) {
#if defined(__x86_64__)
            if constexpr (std::is_same_v<D, double> && sizeof(S) <= 2) {
                const TKernelLevel level = ActiveKernelLevel();
                if (level == TKernelLevel::X86_64_V4) {
                    ConvertToDoublesV4<S, M>(src, dst, count, gain, offset);
                    return;
                }
                if (level == TKernelLevel::X86_64_V3) {
                    ConvertToDoublesV3<S, M>(src, dst, count, gain, offset);
                    return;
                }
            }
#endif
            ConvertDirectAligned<S, D, M>(src, dst, count, gain, offset);
            return;
        }
    }
    ConvertChecked<S, D, M>(src, dst, count, gain, offset);
}

// Gain 1 and offset 0: integer pairs and exact widenings do no floating-point work.
template <class S, class D>
void ConvertPlain(const S *src, D *dst, std::int64_t count)
{
    if constexpr (std::is_same_v<S, D>) {
        if (static_cast<const void *>(src) != static_cast<void *>(dst)) {
            std::memmove(dst, src, static_cast<std::size_t>(count) * sizeof(S));
        }
    } else if constexpr (!IsFloat<S> || std::is_same_v<D, double>) {
        // Integers keep their low bits or are rounded once to a float, singles widen exactly.
        AtKernelLevel([&] {
            for (std::int64_t i = 0; i < count; ++i) {
                dst[i] = static_cast<D>(src[i]);
            }
        });
    } else {
        ConvertChecked<S, D, EMode::Plain>(src, dst, count, 1.0, 0.0);
    }
}

template <class S, class D>
void ConvertRun(const void *srcData, void *dstData, std::int64_t count, double gain, double offset)
{
    if (count <= 0) {
        return;
    }
    const S *src = static_cast<const S *>(srcData);
    D *dst = static_cast<D *>(dstData);
    const bool hasGain = !(gain == 1.0);
    const bool hasOffset = !(offset == 0.0);
    if (!hasGain && !hasOffset) {
        ConvertPlain(src, dst, count);
    } else if (!hasGain) {
        ConvertScaled<S, D, EMode::Offset>(src, dst, count, gain, offset);
    } else if (!hasOffset) {
        ConvertScaled<S, D, EMode::Gain>(src, dst, count, gain, offset);
    } else {
        ConvertScaled<S, D, EMode::Full>(src, dst, count, gain, offset);
    }
}

} // namespace kelvara::convert_detail

// Instantiates (or, with `extern`, declares instantiated elsewhere) the conversions from the
// field type S to every field type that a conversion writes.
#define KELVARA_CONVERT_RUN(prefix, S, D)                                                          \
    prefix template void kelvara::convert_detail::ConvertRun<S, D>(                                \
        const void *, void *, std::int64_t, double, double);
#define KELVARA_CONVERT_FROM(prefix, S)                                                            \
    KELVARA_CONVERT_RUN(prefix, S, std::int8_t)                                                    \
    KELVARA_CONVERT_RUN(prefix, S, std::int16_t)                                                   \
    KELVARA_CONVERT_RUN(prefix, S, std::int32_t)                                                   \
    KELVARA_CONVERT_RUN(prefix, S, std::int64_t)                                                   \
    KELVARA_CONVERT_RUN(prefix, S, std::uint8_t)                                                   \
    KELVARA_CONVERT_RUN(prefix, S, std::uint16_t)                                                  \
    KELVARA_CONVERT_RUN(prefix, S, std::uint32_t)                                                  \
    KELVARA_CONVERT_RUN(prefix, S, float)                                                          \
    KELVARA_CONVERT_RUN(prefix, S, double)
#define KELVARA_CONVERT_FROM_SIGNED(prefix)                                                        \
    KELVARA_CONVERT_FROM(prefix, std::int8_t)                                                      \
    KELVARA_CONVERT_FROM(prefix, std::int16_t)                                                     \
    KELVARA_CONVERT_FROM(prefix, std::int32_t)                                                     \
    KELVARA_CONVERT_FROM(prefix, std::int64_t)
#define KELVARA_CONVERT_FROM_UNSIGNED(prefix)                                                      \
    KELVARA_CONVERT_FROM(prefix, std::uint8_t)                                                     \
    KELVARA_CONVERT_FROM(prefix, std::uint16_t)                                                    \
    KELVARA_CONVERT_FROM(prefix, std::uint32_t)                                                    \
    KELVARA_CONVERT_FROM(prefix, std::uint64_t)
#define KELVARA_CONVERT_FROM_FLOAT(prefix)                                                         \
    KELVARA_CONVERT_FROM(prefix, float)                                                            \
    KELVARA_CONVERT_FROM(prefix, double)
