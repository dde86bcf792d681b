#pragma once

// The minimum and maximum of the samples of one column, the inner loop of the column
// kernels.

#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace kelvara {

// The extremes of a set of samples; NaN samples are left out. An empty set has Lo above Hi.
template <class T>
struct TExtremes
{
    T Lo = std::numeric_limits<T>::has_infinity ? std::numeric_limits<T>::infinity()
                                                : std::numeric_limits<T>::max();
    T Hi = std::numeric_limits<T>::has_infinity ? -std::numeric_limits<T>::infinity()
                                                : std::numeric_limits<T>::lowest();

    bool Any() const noexcept { return !(Hi < Lo); }
    void Merge(const TExtremes &other) noexcept
    {
        if (other.Lo < Lo) {
            Lo = other.Lo;
        }
        if (other.Hi > Hi) {
            Hi = other.Hi;
        }
    }
    void Add(T v) noexcept
    {
        if (v < Lo) {
            Lo = v;
        }
        if (v > Hi) {
            Hi = v;
        }
    }
};

// Adds count samples from p to x, comparing in the element's own type.
template <class T>
void ScanColumn(const T *p, std::int64_t count, TExtremes<T> &x) noexcept;

namespace column_scan {

// Each file that includes this gets its own copy (internal linkage), compiled with that
// file's instruction set, so that no wide instruction leaks into a shared function.
namespace {

// Scans count samples with four accumulators of Bytes-wide vectors seeded by x: the
// comparisons of neighbouring blocks stay independent. A NaN compares false and never
// replaces an accumulator.
template <class T, int Bytes>
void ScanWide(const T *p, std::int64_t count, T &lo, T &hi) noexcept
{
    typedef T V __attribute__((vector_size(Bytes)));
    constexpr std::int64_t lanes = Bytes / sizeof(T);
    V lo0 = lo - V{}, hi0 = hi - V{};
    V lo1 = lo0, lo2 = lo0, lo3 = lo0, hi1 = hi0, hi2 = hi0, hi3 = hi0;
    std::int64_t i = 0;
    for (; i + 4 * lanes <= count; i += 4 * lanes) {
        V a, b, c, d;
        std::memcpy(&a, p + i, Bytes);
        std::memcpy(&b, p + i + lanes, Bytes);
        std::memcpy(&c, p + i + 2 * lanes, Bytes);
        std::memcpy(&d, p + i + 3 * lanes, Bytes);
        lo0 = a < lo0 ? a : lo0;
        hi0 = a > hi0 ? a : hi0;
        lo1 = b < lo1 ? b : lo1;
        hi1 = b > hi1 ? b : hi1;
        lo2 = c < lo2 ? c : lo2;
        hi2 = c > hi2 ? c : hi2;
        lo3 = d < lo3 ? d : lo3;
        hi3 = d > hi3 ? d : hi3;
    }
    lo0 = lo1 < lo0 ? lo1 : lo0;
    lo2 = lo3 < lo2 ? lo3 : lo2;
    lo0 = lo2 < lo0 ? lo2 : lo0;
    hi0 = hi1 > hi0 ? hi1 : hi0;
    hi2 = hi3 > hi2 ? hi3 : hi2;
    hi0 = hi2 > hi0 ? hi2 : hi0;
    for (std::int64_t k = 0; k < lanes; ++k) {
        lo = lo0[k] < lo ? lo0[k] : lo;
        hi = hi0[k] > hi ? hi0[k] : hi;
    }
    for (; i < count; ++i) {
        lo = p[i] < lo ? p[i] : lo;
        hi = p[i] > hi ? p[i] : hi;
    }
}

} // namespace

// The wide scans of one instruction set, for every element type.
#define KELVARA_COLUMN_SCANS(suffix)                                                               \
    void Scan##suffix(const std::int8_t *, std::int64_t, std::int8_t &, std::int8_t &) noexcept;   \
    void Scan##suffix(                                                                             \
        const std::int16_t *, std::int64_t, std::int16_t &, std::int16_t &) noexcept;              \
    void Scan##suffix(                                                                             \
        const std::int32_t *, std::int64_t, std::int32_t &, std::int32_t &) noexcept;              \
    void Scan##suffix(                                                                             \
        const std::int64_t *, std::int64_t, std::int64_t &, std::int64_t &) noexcept;              \
    void Scan##suffix(                                                                             \
        const std::uint8_t *, std::int64_t, std::uint8_t &, std::uint8_t &) noexcept;              \
    void Scan##suffix(                                                                             \
        const std::uint16_t *, std::int64_t, std::uint16_t &, std::uint16_t &) noexcept;           \
    void Scan##suffix(                                                                             \
        const std::uint32_t *, std::int64_t, std::uint32_t &, std::uint32_t &) noexcept;           \
    void Scan##suffix(const float *, std::int64_t, float &, float &) noexcept;                     \
    void Scan##suffix(const double *, std::int64_t, double &, double &) noexcept;
KELVARA_COLUMN_SCANS(Sse2)
KELVARA_COLUMN_SCANS(Avx2)
#undef KELVARA_COLUMN_SCANS

// Defines the scans of KELVARA_COLUMN_SCANS(suffix) with vectors of the given byte width;
// each instruction set's file uses it once.
#define KELVARA_DEFINE_COLUMN_SCAN(suffix, bytes, T)                                          \
    void Scan##suffix(const T *p, std::int64_t count, T &lo, T &hi) noexcept                \
    {                                                                                         \
        ScanWide<T, bytes>(p, count, lo, hi);                                                 \
    }
#define KELVARA_DEFINE_COLUMN_SCANS(suffix, bytes)                                            \
    KELVARA_DEFINE_COLUMN_SCAN(suffix, bytes, std::int8_t)                                    \
    KELVARA_DEFINE_COLUMN_SCAN(suffix, bytes, std::int16_t)                                   \
    KELVARA_DEFINE_COLUMN_SCAN(suffix, bytes, std::int32_t)                                   \
    KELVARA_DEFINE_COLUMN_SCAN(suffix, bytes, std::int64_t)                                   \
    KELVARA_DEFINE_COLUMN_SCAN(suffix, bytes, std::uint8_t)                                   \
    KELVARA_DEFINE_COLUMN_SCAN(suffix, bytes, std::uint16_t)                                  \
    KELVARA_DEFINE_COLUMN_SCAN(suffix, bytes, std::uint32_t)                                  \
    KELVARA_DEFINE_COLUMN_SCAN(suffix, bytes, float)                                          \
    KELVARA_DEFINE_COLUMN_SCAN(suffix, bytes, double)

} // namespace column_scan

} // namespace kelvara
