#include "data/arrays/ArrayMinMax.h"

#include "data/arrays/ArrayKernels_p.h"
#include "data/arrays/JXElementKind.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// The 32- and 64-byte vectors below pass only between helpers of this file that are inlined into
// the kernels, so the note that passing them changes the calling convention without AVX
// does not apply.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace kelvara {
namespace {

// x > m ? x : m (for the minimum x < m ? x : m), for single values and, lane by lane, for
// vectors.
template <bool IsMax, class V>
inline V Better(V x, V m) noexcept
{
    if constexpr (IsMax) {
        return x > m ? x : m;
    } else {
        return x < m ? x : m;
    }
}

// The kinds whose running extremes are kept in vectors: those that SSE2 compares lane by
// lane; the 64-bit integers, which it cannot compare so, are kept as single values.
template <class T>
inline constexpr bool InVectors = kernels::IsFloat<T> || sizeof(T) <= 4;

// The running extremes: vectors of `Bytes` bytes (32, in pairs of 16-byte ones at the
// baseline level; 64 at x86-64-v4) for the kinds InVectors, otherwise single values.
template <class T, int Bytes, bool IsVector = InVectors<T>>
struct TLanes
{
    typedef T Type __attribute__((vector_size(Bytes)));
    static constexpr int Count = int(Bytes / sizeof(T));
};

template <class T, int Bytes>
struct TLanes<T, Bytes, false>
{
    using Type = T;
    static constexpr int Count = 1;
};

template <class V, class T>
inline V Splat(T value) noexcept
{
    if constexpr (std::is_same_v<V, T>) {
        return value;
    } else {
        V v;
        for (int k = 0; k < int(sizeof(V) / sizeof(T)); ++k) {
            v[k] = value;
        }
        return v;
    }
}

// The extreme held in the lanes of v, folding the upper half of the lanes onto the lower one
// until one lane is left: the halves stay in registers, where reading the lanes one by one
// would store the vector and wait to load it back. Any order of the lanes gives the same
// extreme (the callers look for the first of equal zeros themselves).
template <bool IsMax, class T, class V>
inline T Reduce(V v) noexcept
{
    if constexpr (std::is_same_v<V, T>) {
        return v;
    } else if constexpr (sizeof(V) == sizeof(T)) {
        return v[0];
    } else {
        typedef T Half __attribute__((vector_size(sizeof(V) / 2)));
        Half lower;
        Half upper;
        std::memcpy(&lower, &v, sizeof lower);
        std::memcpy(&upper, reinterpret_cast<const char *>(&v) + sizeof lower, sizeof upper);
        return Reduce<IsMax, T>(Better<IsMax>(upper, lower));
    }
}

// Whether any lane of the marks v is set, ORing the upper half of the lanes onto the lower
// one in registers: storing the vector to read its lanes back one by one waits for the store.
template <class L, class V>
inline bool AnyMarked(V v) noexcept
{
    if constexpr (sizeof(V) == 2 * sizeof(L)) {
        return (v[0] | v[1]) != 0;
    } else {
        typedef L Half __attribute__((vector_size(sizeof(V) / 2)));
        Half lower;
        Half upper;
        std::memcpy(&lower, &v, sizeof lower);
        std::memcpy(&upper, reinterpret_cast<const char *>(&v) + sizeof lower, sizeof upper);
        return AnyMarked<L>(lower | upper);
    }
}

#if defined(__x86_64__)
// Marks of the NaNs among the 64-byte vectors a, b, c and d of floats or doubles: unordered
// compares of pairs, into mask registers. The vectors come by reference: a compiler that
// does not inline this into its caller would otherwise pass them in registers the caller's
// instruction set may lack.
template <class V>
KELVARA_KERNEL_V4 inline std::uint64_t
UnorderedMarksV4(const V &a, const V &b, const V &c, const V &d) noexcept
{
    if constexpr (sizeof(a[0]) == 4) {
        return _mm512_cmp_ps_mask(__m512(a), __m512(b), _CMP_UNORD_Q)
               | _mm512_cmp_ps_mask(__m512(c), __m512(d), _CMP_UNORD_Q);
    } else {
        return _mm512_cmp_pd_mask(__m512d(a), __m512d(b), _CMP_UNORD_Q)
               | _mm512_cmp_pd_mask(__m512d(c), __m512d(d), _CMP_UNORD_Q);
    }
}
#endif

// The first element equal to 0 from x, for a zero extreme: lanes may hold zeros of either
// sign, and in order the first zero stays.
template <class T>
inline T FirstZero(const T *x) noexcept
{
    while (x[0] != 0) {
        ++x;
    }
    return x[0];
}

// The minimum and (or) the maximum of count elements in one pass, each in four independent
// accumulators of lanes, which stay in registers. For floats, an unordered compare of every
// element with itself (in 64-byte vectors, of pairs of vectors) is ORed into a flag, so that
// a run holding a NaN raises.
template <bool WantMin, bool WantMax, class T, int Bytes = 32>
void ExtremesHere(const void *data, std::int32_t count, std::int32_t start, T &min, T &max)
{
    using namespace kernels;
    if (count <= 0) {
        min = max = T(0);
        return;
    }
    const T *x = static_cast<const T *>(data) + start;
    // Short runs mostly come one after the other over one stretch of memory (the sections of
    // a record): the memory a little past this run is asked for now, so that it is on its way
    // when the next run starts. A prefetch never faults, also past the end of the memory.
    if (static_cast<std::int64_t>(count) * std::int64_t(sizeof(T)) <= 2048) {
        // As an address: the memory past the run need not belong to the same object.
        const std::uintptr_t next = reinterpret_cast<std::uintptr_t>(x + count) + 512;
        for (std::uintptr_t k = 0; k < 512; k += 64) {
            __builtin_prefetch(reinterpret_cast<const void *>(next + k));
        }
    }
    using V = typename TLanes<T, Bytes>::Type;
    constexpr int lanes = TLanes<T, Bytes>::Count;
    const V first = Splat<V>(x[0]);
    V lo0 = first, lo1 = first, lo2 = first, lo3 = first;
    V hi0 = first, hi1 = first, hi2 = first, hi3 = first;
    // The NaN marks are ORed into words of their own type: ORed into the compare's mask type
    // directly, the compiler makes each OR a blend, whose latency then paces the loop.
    using Marks = typename TLanes<std::uint64_t, Bytes, true>::Type;
    Marks unordered{};
    std::uint64_t unorderedV4 = 0;
    std::int32_t i = 0;
    for (; i + 4 * lanes <= count; i += 4 * lanes) {
        V a, b, c, d;
        LoadFour(x + i, a, b, c, d);
        if constexpr (WantMin) {
            lo0 = Better<false>(a, lo0);
            lo1 = Better<false>(b, lo1);
            lo2 = Better<false>(c, lo2);
            lo3 = Better<false>(d, lo3);
        }
        if constexpr (WantMax) {
            hi0 = Better<true>(a, hi0);
            hi1 = Better<true>(b, hi1);
            hi2 = Better<true>(c, hi2);
            hi3 = Better<true>(d, hi3);
        }
        if constexpr (IsFloat<T> && Bytes == 64) {
#if defined(__x86_64__)
            unorderedV4 |= UnorderedMarksV4(a, b, c, d);
#endif
        } else if constexpr (IsFloat<T>) {
            unordered |= std::bit_cast<Marks>((a != a) | (b != b) | (c != c) | (d != d));
        }
    }
    // What is left of four vectors, one vector at a time: short runs (sections of a hundred
    // values) would otherwise spend most of their time on the single values below.
    // Folds the vector that starts at element k into the first accumulators.
    const auto foldOne = [&](std::int32_t k) {
        V a;
        std::memcpy(&a, x + k, sizeof a);
        if constexpr (WantMin) {
            lo0 = Better<false>(a, lo0);
        }
        if constexpr (WantMax) {
            hi0 = Better<true>(a, hi0);
        }
        if constexpr (IsFloat<T>) {
            unordered |= std::bit_cast<Marks>(a != a);
        }
    };
    for (; i + lanes <= count; i += lanes) {
        foldOne(i);
    }
    // The last elements short of a vector, as the vector that ends with them: it reads some
    // elements again, which changes no extreme (the sign of a zero extreme is looked up
    // below), where the single elements would take most of a short run's time.
    if constexpr (lanes > 1) {
        if (i < count && count >= lanes) {
            foldOne(count - lanes);
            i = count;
        }
    }
    T lo = Reduce<false, T>(Better<false>(Better<false>(lo1, lo0), Better<false>(lo3, lo2)));
    T hi = Reduce<true, T>(Better<true>(Better<true>(hi1, hi0), Better<true>(hi3, hi2)));
    bool nan = unorderedV4 != 0;
    if constexpr (IsFloat<T>) {
        nan |= AnyMarked<std::uint64_t>(unordered);
    }
    for (; i < count; ++i) {
        lo = Better<false>(x[i], lo);
        hi = Better<true>(x[i], hi);
        if constexpr (IsFloat<T>) {
            nan |= x[i] != x[i];
        }
    }
    if constexpr (IsFloat<T>) {
        if (nan) {
            RaiseInvalidOp();
        }
        if (WantMin && lo == 0) {
            lo = FirstZero(x);
        }
        if (WantMax && hi == 0) {
            hi = FirstZero(x);
        }
    }
    min = lo;
    max = hi;
}

#if defined(__x86_64__)
// The same in 64-byte vectors, for x86-64-v4.
template <bool WantMin, bool WantMax, class T>
KELVARA_KERNEL_V4 void
ExtremesV4(const void *data, std::int32_t count, std::int32_t start, T &min, T &max)
{
    ExtremesHere<WantMin, WantMax, T, 64>(data, count, start, min, max);
}
#endif

template <bool WantMin, bool WantMax, class T>
void Extremes(const void *data, std::int32_t count, std::int32_t start, T &min, T &max)
{
    using namespace kernels;
#if defined(__x86_64__)
    // Runs long enough to fill the wider loop a few times take it; shorter ones would spend
    // most of their elements in its longer tail.
    if constexpr (InVectors<T>) {
        if (count >= 1024 / std::int32_t(sizeof(T))
            && ActiveKernelLevel() >= TKernelLevel::X86_64_V4) {
            ExtremesV4<WantMin, WantMax, T>(data, count, start, min, max);
            return;
        }
    }
#endif
    AtKernelLevel([&] { ExtremesHere<WantMin, WantMax, T>(data, count, start, min, max); });
}

template <bool IsMax, class T>
T Extreme(const void *data, std::int32_t count, std::int32_t start)
{
    T min;
    T max;
    Extremes<!IsMax, IsMax, T>(data, count, start, min, max);
    return IsMax ? max : min;
}

// The extremes of the elements as doubles through `convert`; 0 and 0 for kinds without a
// numeric value.
template <bool WantMin, bool WantMax, class R, class Convert>
void ExtremesOf(TJXVarType type,
                const void *data,
                std::int32_t count,
                std::int32_t start,
                R &min,
                R &max,
                Convert convert)
{
    min = max = R(0);
    VisitElementKind(type, [&](auto kind) {
        using K = decltype(kind);
        if constexpr (K::HasValue) {
            typename K::Field lo;
            typename K::Field hi;
            Extremes<WantMin, WantMax>(data, count, start, lo, hi);
            if constexpr (WantMin) {
                min = convert(lo);
            }
            if constexpr (WantMax) {
                max = convert(hi);
            }
        }
    });
}

// The value of an element as a double.
struct TAsDouble
{
    template <class T>
    double operator()(T value) const noexcept
    {
        using namespace kernels;
        return ToDouble(value);
    }
};

// An extreme as a 64-bit integer: integers extended, floats rounded (checked).
struct TAsInt64
{
    template <class T>
    std::int64_t operator()(T value) const
    {
        using namespace kernels;
        if constexpr (IsFloat<T>) {
            return Round(value);
        } else {
            return static_cast<std::int64_t>(value);
        }
    }
};

template <bool IsMax>
double ValueOf(TJXVarType type, const void *data, std::int32_t count, std::int32_t start)
{
    double min;
    double max;
    ExtremesOf<!IsMax, IsMax>(type, data, count, start, min, max, TAsDouble());
    return IsMax ? max : min;
}

template <bool IsMax>
std::int64_t Int64Of(TJXVarType type, const void *data, std::int32_t count)
{
    std::int64_t min;
    std::int64_t max;
    ExtremesOf<!IsMax, IsMax>(type, data, count, 0, min, max, TAsInt64());
    return IsMax ? max : min;
}

} // namespace

double
ArrayMinValue(TJXVarType elementType, const void *data, std::int32_t count, std::int32_t start)
{
    return ValueOf<false>(elementType, data, count, start);
}

double
ArrayMaxValue(TJXVarType elementType, const void *data, std::int32_t count, std::int32_t start)
{
    return ValueOf<true>(elementType, data, count, start);
}

void ArrayMinMaxValue(TJXVarType elementType,
                      const void *data,
                      std::int32_t count,
                      std::int32_t start,
                      double &min,
                      double &max)
{
    ExtremesOf<true, true>(elementType, data, count, start, min, max, TAsDouble());
}

void ArrayMinMaxValueInt64(TJXVarType elementType,
                           const void *data,
                           std::int32_t count,
                           std::int64_t &min,
                           std::int64_t &max)
{
    ExtremesOf<true, true>(elementType, data, count, 0, min, max, TAsInt64());
}

std::int64_t ArrayMinValueInt64(TJXVarType elementType, const void *data, std::int32_t count)
{
    return Int64Of<false>(elementType, data, count);
}

std::int64_t ArrayMaxValueInt64(TJXVarType elementType, const void *data, std::int32_t count)
{
    return Int64Of<true>(elementType, data, count);
}

template <class T>
T TExtremeKernels<T>::Min(const void *data, std::int32_t count, std::int32_t start)
{
    return Extreme<false, T>(data, count, start);
}

template <class T>
T TExtremeKernels<T>::Max(const void *data, std::int32_t count, std::int32_t start)
{
    return Extreme<true, T>(data, count, start);
}

template <class T>
void TExtremeKernels<T>::MinMax(
    const void *data, std::int32_t count, std::int32_t start, T &min, T &max)
{
    Extremes<true, true, T>(data, count, start, min, max);
}

template class TExtremeKernels<std::int8_t>;
template class TExtremeKernels<std::int16_t>;
template class TExtremeKernels<std::int32_t>;
template class TExtremeKernels<std::int64_t>;
template class TExtremeKernels<std::uint8_t>;
template class TExtremeKernels<std::uint16_t>;
template class TExtremeKernels<std::uint32_t>;
template class TExtremeKernels<std::uint64_t>;
template class TExtremeKernels<float>;
template class TExtremeKernels<double>;

} // namespace kelvara
