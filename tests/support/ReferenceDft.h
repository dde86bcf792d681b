#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace kelvara::test {

using TLongComplex = std::complex<long double>;

// The forward DFT X[k] = Σ x[j]·e^(−2πi·k·j/N), unscaled, summed in long double with the
// angle reduced to (k·j mod N)/N: the reference the transform tests compare with.
inline std::vector<TLongComplex> ReferenceDft(const std::vector<TLongComplex> &x)
{
    const std::size_t n = x.size();
    std::vector<TLongComplex> twiddles(n);
    for (std::size_t m = 0; m < n; ++m) {
        const long double angle = -2 * std::numbers::pi_v<long double> * m / n;
        twiddles[m] = TLongComplex(std::cos(angle), std::sin(angle));
    }
    std::vector<TLongComplex> result(n);
    for (std::size_t k = 0; k < n; ++k) {
        TLongComplex sum = 0;
        std::size_t m = 0;
        for (std::size_t j = 0; j < n; ++j) {
            sum += x[j] * twiddles[m];
            m += k;
            if (m >= n) {
                m -= n;
            }
        }
        result[k] = sum;
    }
    return result;
}

// The same transform for a power-of-two length, by recursive halving in long double with
// every twiddle from its own sine and cosine: for lengths where the direct sum is too slow.
inline std::vector<TLongComplex> ReferenceFft(const std::vector<TLongComplex> &x)
{
    const std::size_t n = x.size();
    if (n <= 16) {
        return ReferenceDft(x);
    }
    std::vector<TLongComplex> even(n / 2);
    std::vector<TLongComplex> odd(n / 2);
    for (std::size_t j = 0; j < n / 2; ++j) {
        even[j] = x[2 * j];
        odd[j] = x[2 * j + 1];
    }
    even = ReferenceFft(even);
    odd = ReferenceFft(odd);
    std::vector<TLongComplex> result(n);
    for (std::size_t k = 0; k < n / 2; ++k) {
        const long double angle = -2 * std::numbers::pi_v<long double> * k / n;
        const TLongComplex t = odd[k] * TLongComplex(std::cos(angle), std::sin(angle));
        result[k] = even[k] + t;
        result[k + n / 2] = even[k] - t;
    }
    return result;
}

inline std::vector<TLongComplex> ReferenceDftOfReal(const std::vector<double> &x)
{
    return ReferenceDft(std::vector<TLongComplex>(x.begin(), x.end()));
}

// Seeded values, evenly spread over [−1, 1].
inline std::vector<double> RandomValues(std::size_t count, std::uint32_t seed)
{
    std::mt19937_64 engine(seed);
    std::uniform_real_distribution<double> spread(-1.0, 1.0);
    std::vector<double> values(count);
    std::generate(values.begin(), values.end(), [&] { return spread(engine); });
    return values;
}

// The largest magnitude of the reference's first `count` bins.
inline long double LargestBin(const std::vector<TLongComplex> &reference, std::size_t count)
{
    long double largest = 0;
    for (std::size_t k = 0; k < count; ++k) {
        largest = std::max(largest, std::abs(reference[k]));
    }
    return largest;
}

// The largest distance between the interleaved (Re, Im) pairs at `bins` and the reference's
// first `count` bins.
inline long double
LargestError(const double *bins, const std::vector<TLongComplex> &reference, std::size_t count)
{
    long double largest = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const TLongComplex got(bins[2 * k], bins[2 * k + 1]);
        largest = std::max(largest, std::abs(got - reference[k]));
    }
    return largest;
}

} // namespace kelvara::test
