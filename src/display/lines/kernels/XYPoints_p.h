#pragma once

// The pixel mapping of XY points, the inner loop of XYSteps, in vectors of the including
// file's instruction set.

#include "display/lines/kernels/XYPoints.h"

#include <cstdint>
#include <cstring>

namespace kelvara {

// A point's pixel as one word, X in the high half; NoPoint for a point with a sample that
// is not a number (no pixel has X = -2^31).
constexpr std::uint64_t NoPoint = std::uint64_t{0x80000000} << 32;

namespace xy_map {

// Each file that includes this gets its own copy (internal linkage), compiled with that
// file's instruction set, so that no wide instruction leaks into a shared function.
namespace {

// Adding 1.5 × 2^52 rounds |v| ≤ 2^51 to an integer, halves to even as nearbyint does in the
// default rounding mode, and leaves the integer in the low 32 bits of the sum. Kept between
// the sums of ±2147483647, a coordinate beyond the 32-bit range (or too large to round
// this way) becomes ±2147483647 by its sign.
constexpr double Rounder = 6755399441055744.0;
constexpr double HighestSum = Rounder + 2147483647.0;
constexpr double LowestSum = Rounder - 2147483647.0;

template <int Bytes>
struct TLanes
{
    typedef double TDoubles __attribute__((vector_size(Bytes)));
    typedef std::int64_t TWords __attribute__((vector_size(Bytes)));
    static constexpr std::int64_t Count = Bytes / sizeof(double);

    // Lane values of type T widened to doubles. (Vectors pass by reference: wider than the
    // baseline's registers, they would change the calling convention.)
    template <class T>
    static void Load(const T *p, TDoubles &out) noexcept
    {
        typedef T TLoaded __attribute__((vector_size(Count * sizeof(T))));
        TLoaded v;
        std::memcpy(&v, p, sizeof(v));
        out = __builtin_convertvector(v, TDoubles);
    }

    // The pixel keys of the points at fx, fy; where `valid` is clear, or a coordinate is
    // NaN, NoPoint.
    static void Keys(const TDoubles &fx, const TDoubles &fy, TWords valid, TWords &keys) noexcept
    {
        const TDoubles high = TDoubles{} + HighestSum;
        const TDoubles low = TDoubles{} + LowestSum;
        TDoubles sx = fx + Rounder;
        sx = sx > high ? high : sx;
        sx = sx < low ? low : sx;
        TDoubles sy = fy + Rounder;
        sy = sy > high ? high : sy;
        sy = sy < low ? low : sy;
        // No point is X = -2^31, Y = 0, chosen on the sums: selecting doubles is cheap where
        // selecting 64-bit words is not.
        valid &= (fx == fx) & (fy == fy);
        sx = valid ? sx : TDoubles{} + (Rounder - 2147483648.0);
        sy = valid ? sy : TDoubles{} + Rounder;
        keys = reinterpret_cast<TWords>(sx) << 32
               | (reinterpret_cast<TWords>(sy) & (TWords{} + 0xFFFFFFFF));
    }
};

// The keys of `count` points; with colours, a point whose colour sample is not a number is
// NoPoint. Bit i % 64 of changed[i / 64] is set where keys[i] differs from keys[i - 1]
// (keys[-1] is read; the changed words are ORed into).
template <class T, int Bytes, bool Colors>
void MapKeys(const T *x,
             const T *y,
             const T *c,
             const TXYMapping &m,
             std::int64_t count,
             std::uint64_t *keys,
             std::uint64_t *changed) noexcept
{
    using L = TLanes<Bytes>;
    using TDoubles = typename L::TDoubles;
    using TWords = typename L::TWords;
    constexpr std::int64_t Lanes = L::Count;
    const TDoubles xOffset = TDoubles{} + static_cast<double>(m.XOffset);
    const TDoubles xFactor = TDoubles{} + static_cast<double>(m.XFactor);
    const TDoubles yOffset = TDoubles{} + static_cast<double>(m.YOffset);
    const TDoubles yFactor = TDoubles{} + static_cast<double>(m.YFactor);
    const auto map = [&](const T *px, const T *py, const T *pc, TWords &k) {
        TDoubles vx, vy;
        L::Load(px, vx);
        L::Load(py, vy);
        TWords valid = TWords{} - 1;
        if constexpr (Colors) {
            TDoubles vc;
            L::Load(pc, vc);
            valid = vc == vc;
        }
        L::Keys(xOffset + vx * xFactor, yOffset - vy * yFactor, valid, k);
    };
    // Each vector's keys beside the keys one point earlier: the previous vector's last
    // lane followed by this one's first lanes.
    const auto earlier = [](TWords previous, TWords k) {
        if constexpr (Lanes == 2) {
            return __builtin_shufflevector(previous, k, 1, 2);
        } else {
            static_assert(Lanes == 4);
            return __builtin_shufflevector(previous, k, 3, 4, 5, 6);
        }
    };
    TWords previous = TWords{} + static_cast<std::int64_t>(keys[-1]);
    std::uint64_t word = 0;
    std::int64_t i = 0;
    for (; i + Lanes <= count; i += Lanes) {
        TWords k;
        map(x + i, y + i, Colors ? c + i : nullptr, k);
        std::memcpy(keys + i, &k, sizeof(k));
        const auto differs = reinterpret_cast<TDoubles>(k != earlier(previous, k));
        std::uint64_t bits = 0;
        if constexpr (Bytes == 32) {
#if defined(__AVX__)
            bits = static_cast<std::uint32_t>(__builtin_ia32_movmskpd256(differs));
#else
            // Without it no change bit would be set and the points would go unvisited.
            static_assert(Bytes != 32, "the 32-byte mapping is compiled with AVX");
#endif
        }
        if constexpr (Bytes == 16) {
            bits = static_cast<std::uint32_t>(__builtin_ia32_movmskpd(differs));
        }
        // Gathered in a register and stored a word at a time: ORing into memory at every
        // vector would chain each vector to the previous one's store.
        word |= bits << (i % 64);
        if ((i + Lanes) % 64 == 0) {
            changed[i / 64] |= word;
            word = 0;
        }
        previous = k;
    }
    if (i % 64 != 0) {
        changed[i / 64] |= word;
    }
    if (i < count) {
        // The last few points through a padded copy, so that nothing past them is read.
        T tx[Lanes]{}, ty[Lanes]{}, tc[Lanes]{};
        const auto rest = static_cast<std::size_t>(count - i);
        std::memcpy(tx, x + i, rest * sizeof(T));
        std::memcpy(ty, y + i, rest * sizeof(T));
        if constexpr (Colors) {
            std::memcpy(tc, c + i, rest * sizeof(T));
        }
        TWords k;
        map(tx, ty, tc, k);
        std::memcpy(keys + i, &k, rest * sizeof(std::uint64_t));
        for (; i < count; ++i) {
            changed[i / 64] |= std::uint64_t{keys[i] != keys[i - 1]} << (i % 64);
        }
    }
}

} // namespace

// The mapping of one instruction set for one element type: the keys of `count` points
// from x, y and, when c is not null, the colour samples, and their changes as MapKeys gives
// them (keys[-1] is the point before).
#define KELVARA_XY_MAP_SIGNATURE(suffix, T)                                                        \
    void MapKeys##suffix(const T *x,                                                               \
                         const T *y,                                                               \
                         const T *c,                                                               \
                         const TXYMapping &m,                                                      \
                         std::int64_t count,                                                       \
                         std::uint64_t *keys,                                                      \
                         std::uint64_t *changed) noexcept
// Applies macro(suffix, arg, T) to every element type with an XY routine.
#define KELVARA_XY_MAP_TYPES(macro, suffix, arg)                                                   \
    macro(suffix, arg, std::int8_t) macro(suffix, arg, std::int16_t)                               \
        macro(suffix, arg, std::int32_t) macro(suffix, arg, std::uint8_t)                          \
            macro(suffix, arg, std::uint16_t) macro(suffix, arg, std::uint32_t)                    \
                macro(suffix, arg, float) macro(suffix, arg, double)

#define KELVARA_DECLARE_XY_MAP(suffix, unused, T) KELVARA_XY_MAP_SIGNATURE(suffix, T);
KELVARA_XY_MAP_TYPES(KELVARA_DECLARE_XY_MAP, Sse2, 0)
KELVARA_XY_MAP_TYPES(KELVARA_DECLARE_XY_MAP, Avx2, 0)
#undef KELVARA_DECLARE_XY_MAP

// Defines the mappings of one instruction set with vectors of the given byte width; each
// instruction set's file uses it once.
#define KELVARA_DEFINE_XY_MAP(suffix, bytes, T)                                                    \
    KELVARA_XY_MAP_SIGNATURE(suffix, T)                                                            \
    {                                                                                              \
        if (c != nullptr) {                                                                        \
            MapKeys<T, bytes, true>(x, y, c, m, count, keys, changed);                             \
        } else {                                                                                   \
            MapKeys<T, bytes, false>(x, y, c, m, count, keys, changed);                            \
        }                                                                                          \
    }
#define KELVARA_DEFINE_XY_MAPS(suffix, bytes)                                                      \
    KELVARA_XY_MAP_TYPES(KELVARA_DEFINE_XY_MAP, suffix, bytes)

} // namespace xy_map

} // namespace kelvara
