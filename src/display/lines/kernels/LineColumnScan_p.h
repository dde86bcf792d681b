#pragma once

// The minimum and maximum of the samples of one column, the inner loop of the column
// kernels.

#include <cstdint>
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

} // namespace kelvara
