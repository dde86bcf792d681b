#include "processing/workers/FourierWindow.h"

#include "data/arrays/KernelLevel.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <mutex>
#include <numbers>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kelvara {
namespace {

// A table is read from end to end for every record: it is kept in huge pages where it is
// long enough for them.
using TTable = std::vector<double, TVecStreamAllocator<double>>;

// Values 0 … (count − 1) div 2 of the window for gain 1 by its formula, in a table of count
// values whose rest is left for the mirror.
TTable MakeFirstHalf(TWindowType windowType, std::int32_t count)
{
    const auto n = static_cast<std::size_t>(count);
    const std::size_t half = (n + 1) / 2;
    const double last = static_cast<double>(count - 1);
    const double b = 2 * std::numbers::pi / last;
    TTable w(n);
    switch (windowType) {
    case TWindowType::wtRectangle:
        std::fill(w.begin(), w.end(), 1.0);
        break;
    case TWindowType::wtHanning:
        for (std::size_t i = 0; i < half; ++i) {
            w[i] = 0.5 - 0.5 * std::cos(b * static_cast<double>(i));
        }
        break;
    case TWindowType::wtHamming:
        for (std::size_t i = 0; i < half; ++i) {
            w[i] = 0.54 - 0.46 * std::cos(b * static_cast<double>(i));
        }
        break;
    case TWindowType::wtBlackman:
        for (std::size_t i = 0; i < half; ++i) {
            const double x = static_cast<double>(i);
            w[i] = 0.42 - 0.5 * std::cos(b * x) + 0.08 * std::cos(2 * b * x);
        }
        break;
    case TWindowType::wtBartlett: {
        const double e = 4.0 / last;
        for (std::size_t i = 0; i <= (n - 2) / 2; ++i) {
            w[i] = e * static_cast<double>(i);
        }
        if (n % 2 == 1) {
            w[(n - 1) / 2] = 2;
        }
        break;
    }
    case TWindowType::wtParzen: {
        const double points = static_cast<double>(count);
        const double h = (points + 1) / 2;
        const double c = last / 2;
        const double g = points / (points - 2 * h * (points - h) / (points + 1));
        for (std::size_t i = 0; i < half; ++i) {
            w[i] = g * (1 - std::fabs((static_cast<double>(i) - c) / h));
        }
        break;
    }
    case TWindowType::wtWelch: {
        // Over two points the factor would divide by zero; the window is 0 there.
        if (count == 2) {
            std::fill(w.begin(), w.end(), 0.0);
            break;
        }
        const double g = 3 * last / (2 * (static_cast<double>(count) - 2));
        for (std::size_t i = 0; i < half; ++i) {
            const double e = (2 * static_cast<double>(i) - last) / last;
            w[i] = g * (1 - e * e);
        }
        break;
    }
    case TWindowType::wtBlackmanHarris:
        for (std::size_t i = 0; i < half; ++i) {
            const double x = static_cast<double>(i);
            w[i] =
                1
                - (1.3699826853455062 * std::cos(b * x) - 0.40541026736524927 * std::cos(2 * b * x)
                   + 0.035427582019743206 * std::cos(3 * b * x));
        }
        break;
    case TWindowType::wtFlatTop:
        for (std::size_t i = 0; i < half; ++i) {
            const double x = static_cast<double>(i);
            w[i] = 1
                   - (1.93 * std::cos(b * x) - 1.29 * std::cos(2 * b * x)
                      + 0.388 * std::cos(3 * b * x) - 0.028 * std::cos(4 * b * x));
        }
        break;
    }
    return w;
}

// The windows for gain 1, each value of the first half (with the middle one) written as the
// window's formula gives it and mirrored onto the second half; the Hann, Hamming and
// Blackman windows before their divisors. The cosine formulas evaluated at both ends differ
// in the last bits (cos(b·(N − 1 − i)) is not rounded as cos(b·i) is), so that the mirror
// is what keeps each window symmetric.
TTable MakeTable(TWindowType windowType, std::int32_t count)
{
    TTable w = MakeFirstHalf(windowType, count);
    const std::size_t n = w.size();
    for (std::size_t i = 0; i < n / 2; ++i) {
        w[n - 1 - i] = w[i];
    }
    return w;
}

// The divisor that brings the mean of the raw window to about 1; 1 for the windows whose
// formula holds their factor.
double Divisor(TWindowType windowType) noexcept
{
    switch (windowType) {
    case TWindowType::wtHanning:
        return 0.5;
    case TWindowType::wtHamming:
        return 0.54;
    case TWindowType::wtBlackman:
        return 0.42;
    default:
        return 1;
    }
}

// The tables of the last few (type, length) pairs, most recent first. A spectrum block and
// an EMI tool each transform one length at a time; a handful of entries covers several of
// them side by side.
class TWindowTableCache
{
public:
    std::shared_ptr<const TTable> Get(TWindowType windowType, std::int32_t count)
    {
        {
            const std::lock_guard lock(FLock);
            for (std::size_t i = 0; i < FEntries.size(); ++i) {
                if (FEntries[i].Type == windowType && FEntries[i].Count == count) {
                    std::rotate(FEntries.begin(), FEntries.begin() + i, FEntries.begin() + i + 1);
                    return FEntries.front().Table;
                }
            }
        }
        // Made outside the lock: another thread may make the same table meanwhile, which
        // costs time only.
        auto table = std::make_shared<const TTable>(MakeTable(windowType, count));
        const std::lock_guard lock(FLock);
        FEntries.insert(FEntries.begin(), TEntry{windowType, count, table});
        if (FEntries.size() > Capacity) {
            FEntries.pop_back();
        }
        return table;
    }

private:
    static constexpr std::size_t Capacity = 4;

    struct TEntry
    {
        TWindowType Type;
        std::int32_t Count;
        std::shared_ptr<const TTable> Table;
    };

    std::mutex FLock;
    std::vector<TEntry> FEntries;
};

TWindowTableCache &WindowTableCache()
{
    static TWindowTableCache cache;
    return cache;
}

} // namespace

TPreparedWindow::TPreparedWindow(TWindowType windowType, std::int32_t count, double gain)
{
    if (count > 1 && windowType != TWindowType::wtRectangle) {
        FTable = WindowTableCache().Get(windowType, count);
        FConstant = gain / Divisor(windowType);
    } else {
        FConstant = gain;
    }
}

namespace {

#if defined(__x86_64__)
// v[i] := v[i]·w[i], then times c unless c is 1, four at a time, in the same order of
// operations as the plain loops.
__attribute__((target("avx,avx2"))) void
WindowV3(double *v, const double *w, std::int32_t n, double c) noexcept
{
    const __m256d constant = _mm256_set1_pd(c);
    std::int32_t i = 0;
    if (c == 1) {
        for (; i + 4 <= n; i += 4) {
            _mm256_storeu_pd(v + i, _mm256_mul_pd(_mm256_loadu_pd(v + i), _mm256_loadu_pd(w + i)));
        }
        for (; i < n; ++i) {
            v[i] = v[i] * w[i];
        }
        return;
    }
    for (; i + 4 <= n; i += 4) {
        const __m256d windowed = _mm256_mul_pd(_mm256_loadu_pd(v + i), _mm256_loadu_pd(w + i));
        _mm256_storeu_pd(v + i, _mm256_mul_pd(windowed, constant));
    }
    for (; i < n; ++i) {
        v[i] = v[i] * w[i] * c;
    }
}
#endif

} // namespace

void TPreparedWindow::Apply(double *values, std::int32_t first, std::int32_t n) const noexcept
{
    double *v = values + first;
    if (FTable) {
        const double *w = FTable->data() + first;
#if defined(__x86_64__)
        if (ActiveKernelLevel() >= TKernelLevel::X86_64_V3) {
            WindowV3(v, w, n, FConstant);
            return;
        }
#endif
        if (FConstant == 1) {
            for (std::int32_t i = 0; i < n; ++i) {
                v[i] = v[i] * w[i];
            }
        } else {
            const double c = FConstant;
            for (std::int32_t i = 0; i < n; ++i) {
                v[i] = v[i] * w[i] * c;
            }
        }
    } else if (FConstant != 1) {
        const double c = FConstant;
        for (std::int32_t i = 0; i < n; ++i) {
            v[i] = v[i] * c;
        }
    }
}

void ApplyWindow(double *values, std::int32_t count, TWindowType windowType, double gain)
{
    if (count <= 0) {
        return;
    }
    TPreparedWindow(windowType, count, gain).Apply(values, 0, count);
}

} // namespace kelvara
