#include "data/arrays/ArrayMinMax.h"

#include "data/arrays/ArrayKernels_p.h"
#include "data/arrays/JXElementKind.h"

#include <algorithm>
#include <cstring>

namespace kelvara {
namespace {

using namespace kernels;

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

// The running extremes: 16-byte vectors for the kinds that SSE2 compares lane by lane; the
// 64-bit integers, which it cannot compare so, as single values.
template <class T, bool IsVector = IsFloat<T> || sizeof(T) <= 4>
struct TLanes
{
    typedef T Type __attribute__((vector_size(16)));
    static constexpr int Count = int(16 / sizeof(T));
};

template <class T>
struct TLanes<T, false>
{
    using Type = T;
    static constexpr int Count = 1;
};

// One pass in four independent accumulators of lanes, which stay in registers. For floats,
// per accumulator a sum of x - x: NaN once any element is NaN (or infinite, which the
// rescan below tells apart), so that a run holding a NaN raises.
template <bool IsMax, class T>
T Extreme(const void *data, std::int32_t count, std::int32_t start)
{
    if (count <= 0) {
        return T(0);
    }
    const T *x = static_cast<const T *>(data) + start;
    using V = typename TLanes<T>::Type;
    constexpr int lanes = TLanes<T>::Count;
    V m0;
    if constexpr (lanes == 1) {
        m0 = x[0];
    } else {
        for (int k = 0; k < lanes; ++k) {
            m0[k] = x[0];
        }
    }
    V m1 = m0, m2 = m0, m3 = m0;
    V z0{}, z1{}, z2{}, z3{};
    std::int32_t i = 0;
    for (; i + 4 * lanes <= count; i += 4 * lanes) {
        V a, b, c, d;
        std::memcpy(&a, x + i, sizeof a);
        std::memcpy(&b, x + i + lanes, sizeof b);
        std::memcpy(&c, x + i + 2 * lanes, sizeof c);
        std::memcpy(&d, x + i + 3 * lanes, sizeof d);
        m0 = Better<IsMax>(a, m0);
        m1 = Better<IsMax>(b, m1);
        m2 = Better<IsMax>(c, m2);
        m3 = Better<IsMax>(d, m3);
        if constexpr (IsFloat<T>) {
            z0 += a - a;
            z1 += b - b;
            z2 += c - c;
            z3 += d - d;
        }
    }
    m0 = Better<IsMax>(Better<IsMax>(m1, m0), Better<IsMax>(m3, m2));
    T m;
    T z = 0;
    if constexpr (lanes == 1) {
        m = m0;
    } else {
        m = m0[0];
        for (int k = 1; k < lanes; ++k) {
            m = Better<IsMax>(T(m0[k]), m);
        }
        if constexpr (IsFloat<T>) {
            const V zs = (z0 + z1) + (z2 + z3);
            for (int k = 0; k < lanes; ++k) {
                z += zs[k];
            }
        }
    }
    for (; i < count; ++i) {
        m = Better<IsMax>(x[i], m);
        if constexpr (IsFloat<T>) {
            z += x[i] - x[i];
        }
    }
    if constexpr (IsFloat<T>) {
        if (z != z && std::any_of(x, x + count, [](T v) { return v != v; })) {
            RaiseInvalidOp();
        }
        if (m == 0) {
            // Lanes may hold zeros of either sign; in order, the first zero stays.
            std::int32_t j = 0;
            while (x[j] != 0) {
                ++j;
            }
            m = x[j];
        }
    }
    return m;
}

template <bool IsMax>
double ValueOf(TJXVarType type, const void *data, std::int32_t count, std::int32_t start)
{
    return VisitElementKind(type, [&](auto kind) -> double {
        using K = decltype(kind);
        if constexpr (K::HasValue) {
            return ToDouble(Extreme<IsMax, typename K::Field>(data, count, start));
        } else {
            return 0;
        }
    });
}

template <bool IsMax>
std::int64_t Int64Of(TJXVarType type, const void *data, std::int32_t count)
{
    return VisitElementKind(type, [&](auto kind) -> std::int64_t {
        using K = decltype(kind);
        if constexpr (!K::HasValue) {
            return 0;
        } else if constexpr (K::HasFloatField) {
            return Round(Extreme<IsMax, typename K::Field>(data, count, 0));
        } else {
            return static_cast<std::int64_t>(Extreme<IsMax, typename K::Field>(data, count, 0));
        }
    });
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
