#pragma once

// The search loop, compiled once per vector width: the 16-byte build in SkipAheadSearch.cpp
// (SSE2, the x86-64 baseline) and the 32-byte build in SkipAheadSearchAvx2.cpp (-mavx2).
// Included by those two files only; the anonymous namespace keeps each build its own.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <immintrin.h>

namespace kelvara {
namespace {

enum class TSkipTest { AtLeast, AtMost, Below, Above };

// The test on a sample or, lane by lane, on a vector of samples.
template <TSkipTest Test, class TVector>
inline auto Hits(const TVector &x, const TVector &limit) noexcept
{
    if constexpr (Test == TSkipTest::AtLeast) {
        return x >= limit;
    } else if constexpr (Test == TSkipTest::AtMost) {
        return x <= limit;
    } else if constexpr (Test == TSkipTest::Below) {
        return x < limit;
    } else {
        return x > limit;
    }
}

template <TSkipTest Test, class T>
std::size_t ScanPlain(const T *p, std::size_t from, std::size_t count, T threshold) noexcept
{
    for (std::size_t i = from; i < count; ++i) {
        if (Hits<Test>(p[i], threshold)) {
            return i;
        }
    }
    return count;
}

// Whether any lane of a comparison result is set: one test instruction on the whole register.
template <std::size_t Bytes, class TMask>
inline bool AnyLane(const TMask &mask) noexcept
{
    if constexpr (Bytes == 32) {
        __m256i m;
        std::memcpy(&m, &mask, sizeof(m));
        return _mm256_testz_si256(m, m) == 0;
    } else {
        __m128i m;
        std::memcpy(&m, &mask, sizeof(m));
        return _mm_movemask_epi8(m) != 0;
    }
}

// Four vectors of Bytes bytes per step are compared and their masks joined; a step with a
// hit is searched sample by sample (at most 4 * Bytes / sizeof(T) samples). Ordered vector
// comparisons are false for NaN, as the scalar ones are.
template <TSkipTest Test, std::size_t Bytes, class T>
std::size_t ScanVectors(const T *p, std::size_t count, T threshold) noexcept
{
    typedef T TVector __attribute__((vector_size(Bytes)));
    constexpr std::size_t Lanes = Bytes / sizeof(T);
    constexpr std::size_t Step = 4 * Lanes;
    const TVector limit = threshold - TVector{};
    std::size_t i = 0;
    for (; i + Step <= count; i += Step) {
        // Unaligned loads: the samples may start anywhere.
        TVector v0, v1, v2, v3;
        std::memcpy(&v0, p + i, Bytes);
        std::memcpy(&v1, p + i + Lanes, Bytes);
        std::memcpy(&v2, p + i + 2 * Lanes, Bytes);
        std::memcpy(&v3, p + i + 3 * Lanes, Bytes);
        const auto any = Hits<Test>(v0, limit) | Hits<Test>(v1, limit) | Hits<Test>(v2, limit)
                         | Hits<Test>(v3, limit);
        if (AnyLane<Bytes>(any)) {
            return ScanPlain<Test>(p, i, i + Step, threshold);
        }
    }
    return ScanPlain<Test>(p, i, count, threshold);
}

} // namespace
} // namespace kelvara

#define KELVARA_SKIP_AHEAD_TYPES(X)                                                              \
    X(std::int8_t)                                                                             \
    X(std::int16_t)                                                                            \
    X(std::int32_t)                                                                            \
    X(std::int64_t)                                                                            \
    X(std::uint8_t)                                                                            \
    X(std::uint16_t)                                                                           \
    X(std::uint32_t)                                                                           \
    X(std::uint64_t)                                                                           \
    X(float)                                                                                   \
    X(double)

namespace kelvara::skip_ahead_avx2 {

// The 32-byte searches (test as a TSkipTest value); call only when the processor runs AVX2.
#define KELVARA_SKIP_AHEAD_DECLARE(T)                                                            \
    std::size_t Find(int test, const T *p, std::size_t count, T threshold) noexcept;
KELVARA_SKIP_AHEAD_TYPES(KELVARA_SKIP_AHEAD_DECLARE)
#undef KELVARA_SKIP_AHEAD_DECLARE

} // namespace kelvara::skip_ahead_avx2
