#include "processing/workers/TWorkerResamplingMethodAverage.h"

#include "processing/workers/ResamplingIndex.h"
#include "processing/workers/ResamplingKernelTable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

namespace kelvara {
namespace {

using TArgs = TWorkerResamplingMethodLinear::TKernelArgs;

// acc + x, rounded to Out: a Float32 output rounds its running sum after every addition.
template <class Out>
inline Out Add(Out acc, double x)
{
    return static_cast<Out>(static_cast<double>(acc) + x);
}

// acc + v * w with the rounding of Add. With W = float (see FloatSumsAreExact) the sum is
// taken in Float32 arithmetic, which gives the same bits.
template <class W, class In, class Out>
inline Out AddScaled(Out acc, In v, W w)
{
    if constexpr (std::is_same_v<W, float>) {
        return acc + static_cast<float>(v) * w;
    } else {
        return Add(acc, static_cast<double>(v) * w);
    }
}

// Whether Float32 sums of In samples times w are the Float32-rounded double sums: each
// sample times w is a Float32 number when In has at most 16 bits and w is a power of two not
// too far from 1, and a double sum of two Float32 numbers rounded to Float32 is their Float32
// sum (the double has more than twice the bits).
template <class In>
bool FloatSumsAreExact(double w)
{
    if constexpr (std::is_integral_v<In> && sizeof(In) <= 2) {
        int exponent = 0;
        const double mantissa = std::frexp(w, &exponent);
        return std::abs(mantissa) == 0.5 && exponent > -64 && exponent < 64;
    } else {
        return false;
    }
}

// The extremes of values written so far. bValid stays true while every value was a number.
template <class Out>
struct TExtremesOf
{
    Out Min = std::numeric_limits<Out>::infinity();
    Out Max = -std::numeric_limits<Out>::infinity();
    bool bValid = true;

    void Add(Out x) noexcept
    {
        if (std::isnan(x)) {
            bValid = false;
        }
        Min = x < Min ? x : Min;
        Max = x > Max ? x : Max;
    }
};

// The spans of a whole factor k (k input samples each): out[i] := offset + the sum of
// in[i * k + q] * w over q, added in this order. K is k as a constant where one is made
// (0 otherwise), so that the vectoriser takes the spans side by side.
template <class In, class Out, std::int64_t K, class W>
[[gnu::always_inline]] inline void
WholeSpansLoop(const In *in, Out *out, std::int64_t count, std::int64_t k, W w, double offset)
{
    if constexpr (K > 0) {
        // Written out, so that the loop over the spans has no inner loop.
        for (std::int64_t i = 0; i < count; ++i) {
            const In *from = in + i * K;
            Out acc = static_cast<Out>(offset);
            [&]<std::size_t... Q>(std::index_sequence<Q...>)
            {
                ((acc = AddScaled(acc, from[Q], w)), ...);
            }
            (std::make_index_sequence<K>{});
            out[i] = acc;
        }
    } else {
        for (std::int64_t i = 0; i < count; ++i) {
            const In *from = in + i * k;
            Out acc = static_cast<Out>(offset);
            for (std::int64_t q = 0; q < k; ++q) {
                acc = AddScaled(acc, from[q], w);
            }
            out[i] = acc;
        }
    }
}

// The same, and with e the extremes of what it writes (for values that cannot be NaN): the
// spans go in runs whose values are still in the nearest cache when they are compared, in
// four pairs of vectors side by side (a comparison waits for the one before it in the same
// vector).
template <class In, class Out, std::int64_t K, class W>
[[gnu::always_inline]] inline void WholeSpansBody(const In *in,
                                                  Out *out,
                                                  std::int64_t count,
                                                  std::int64_t k,
                                                  W w,
                                                  double offset,
                                                  TExtremesOf<Out> *e)
{
    if (!e) {
        WholeSpansLoop<In, Out, K>(in, out, count, k, w, offset);
        return;
    }
    // 32-byte vectors: the loop above takes no wider ones, and mixing in wider ones would slow
    // it down on processors that have them.
    typedef Out V __attribute__((vector_size(32)));
    constexpr std::int64_t Lanes = 32 / sizeof(Out);
    constexpr std::int64_t Run = 512;
    V lo0;
    V hi0;
    for (std::int64_t q = 0; q < Lanes; ++q) {
        lo0[q] = e->Min;
        hi0[q] = e->Max;
    }
    V lo1 = lo0, lo2 = lo0, lo3 = lo0;
    V hi1 = hi0, hi2 = hi0, hi3 = hi0;
    Out lo = e->Min;
    Out hi = e->Max;
    auto widen = [](const Out *p, V &l, V &h) {
        V x;
        std::memcpy(&x, p, sizeof(V));
        l = x < l ? x : l;
        h = x > h ? x : h;
    };
    for (std::int64_t at = 0; at < count; at += Run) {
        const std::int64_t n = std::min(Run, count - at);
        const Out *p = out + at;
        WholeSpansLoop<In, Out, K>(in + at * k, out + at, n, k, w, offset);
        std::int64_t i = 0;
        for (; i + 4 * Lanes <= n; i += 4 * Lanes) {
            widen(p + i, lo0, hi0);
            widen(p + i + Lanes, lo1, hi1);
            widen(p + i + 2 * Lanes, lo2, hi2);
            widen(p + i + 3 * Lanes, lo3, hi3);
        }
        for (; i < n; ++i) {
            lo = p[i] < lo ? p[i] : lo;
            hi = p[i] > hi ? p[i] : hi;
        }
    }
    lo0 = lo1 < lo0 ? lo1 : lo0;
    lo2 = lo3 < lo2 ? lo3 : lo2;
    lo0 = lo2 < lo0 ? lo2 : lo0;
    hi0 = hi1 > hi0 ? hi1 : hi0;
    hi2 = hi3 > hi2 ? hi3 : hi2;
    hi0 = hi2 > hi0 ? hi2 : hi0;
    Out lanes[2][Lanes];
    std::memcpy(lanes[0], &lo0, sizeof(V));
    std::memcpy(lanes[1], &hi0, sizeof(V));
    for (std::int64_t q = 0; q < Lanes; ++q) {
        lo = lanes[0][q] < lo ? lanes[0][q] : lo;
        hi = lanes[1][q] > hi ? lanes[1][q] : hi;
    }
    e->Min = lo;
    e->Max = hi;
}

template <class In, class Out, std::int64_t K, class W>
void WholeSpansPlain(const In *in,
                     Out *out,
                     std::int64_t count,
                     std::int64_t k,
                     W w,
                     double offset,
                     TExtremesOf<Out> *e)
{
    WholeSpansBody<In, Out, K>(in, out, count, k, w, offset, e);
}

// The same compiled for the wider vectors of processors that have them (the results do not
// change: no fused operations).
template <class In, class Out, std::int64_t K, class W>
[[gnu::target("avx2")]] void WholeSpansAvx2(const In *in,
                                            Out *out,
                                            std::int64_t count,
                                            std::int64_t k,
                                            W w,
                                            double offset,
                                            TExtremesOf<Out> *e)
{
    WholeSpansBody<In, Out, K>(in, out, count, k, w, offset, e);
}

template <class In, class Out, std::int64_t K, class W>
[[gnu::target("avx512f")]] void WholeSpansAvx512(const In *in,
                                                 Out *out,
                                                 std::int64_t count,
                                                 std::int64_t k,
                                                 W w,
                                                 double offset,
                                                 TExtremesOf<Out> *e)
{
    WholeSpansBody<In, Out, K>(in, out, count, k, w, offset, e);
}

template <class In, class Out, std::int64_t K, class W>
void WholeSpansOf(const In *in,
                  Out *out,
                  std::int64_t count,
                  std::int64_t k,
                  W w,
                  double offset,
                  TExtremesOf<Out> *e)
{
    static const bool bAvx512 = __builtin_cpu_supports("avx512f");
    static const bool bAvx2 = __builtin_cpu_supports("avx2");
    if (bAvx512) {
        WholeSpansAvx512<In, Out, K>(in, out, count, k, w, offset, e);
    } else if (bAvx2) {
        WholeSpansAvx2<In, Out, K>(in, out, count, k, w, offset, e);
    } else {
        WholeSpansPlain<In, Out, K>(in, out, count, k, w, offset, e);
    }
}

template <class In, class Out, class W>
void WholeSpansBy(const In *in,
                  Out *out,
                  std::int64_t count,
                  std::int64_t k,
                  W w,
                  double offset,
                  TExtremesOf<Out> *e)
{
    switch (k) {
    case 2:
        return WholeSpansOf<In, Out, 2>(in, out, count, k, w, offset, e);
    case 3:
        return WholeSpansOf<In, Out, 3>(in, out, count, k, w, offset, e);
    case 4:
        return WholeSpansOf<In, Out, 4>(in, out, count, k, w, offset, e);
    case 5:
        return WholeSpansOf<In, Out, 5>(in, out, count, k, w, offset, e);
    case 8:
        return WholeSpansOf<In, Out, 8>(in, out, count, k, w, offset, e);
    case 10:
        return WholeSpansOf<In, Out, 10>(in, out, count, k, w, offset, e);
    default:
        return WholeSpansOf<In, Out, 0>(in, out, count, k, w, offset, e);
    }
}

// The whole spans, widening e by what they write. e loses its validity where the values
// could be NaN: they are compared only on the exact Float32 path, whose sums of samples of at
// most 16 bits times a power of two near 1 stay finite when the offset is.
template <class In, class Out>
void WholeSpans(const In *in,
                Out *out,
                std::int64_t count,
                std::int64_t k,
                double w,
                double offset,
                TExtremesOf<Out> &e)
{
    if constexpr (std::is_same_v<Out, float>) {
        if (FloatSumsAreExact<In>(w)) {
            TExtremesOf<Out> *kept = nullptr;
            if (e.bValid && count > 0 && std::isfinite(static_cast<float>(offset))) {
                kept = &e;
            } else if (count > 0) {
                e.bValid = false;
            }
            return WholeSpansBy<In, Out>(in, out, count, k, static_cast<float>(w), offset, kept);
        }
    }
    if (count > 0) {
        e.bValid = false;
    }
    WholeSpansBy<In, Out>(in, out, count, k, w, offset, static_cast<TExtremesOf<Out> *>(nullptr));
}

template <class In, class Out, class Index>
struct TAverageKernel
{
    static std::int64_t Run(const TArgs &a)
    {
        return RunResamplingKernel<TAverageKernel, Index>(a);
    }

    // The samples are walked with a cursor: local sample j, of which the fraction u is
    // already given to an earlier span.
    static std::int64_t Regular(const TArgs &a)
    {
        const In *in = static_cast<const In *>(a.In);
        Out *out = static_cast<Out *>(a.Out);
        const double ratio = a.Ratio;
        const double w = a.Gain * ratio;
        const double offset = a.Offset;
        const std::int64_t count = a.nCount;
        TWorkerResamplingMethodLinearCache &c = *a.Cache;
        auto weighted = [&](std::int64_t j) { return static_cast<double>(in[j]) * w; };

        // The spans that end within this block.
        const std::int64_t n = std::clamp<std::int64_t>(
            ResampleFloor(static_cast<double>(a.nInLow + count) * ratio) - a.nOutLow,
            0,
            a.nOutLength);

        const bool bCarried = c.bValid;
        std::int64_t j = 0;
        double u = 0;
        if (!bCarried) {
            // A new stream: the first span starts at its own boundary; the samples before it
            // belong to a span this block does not cover.
            const double s = static_cast<double>(a.nOutLow) / ratio;
            const std::int64_t fl = ResampleFloor(s);
            if (fl >= a.nInLow) {
                j = std::min(fl - a.nInLow, count);
                u = j < count ? ResampleFraction(s, fl) : 0;
            }
        }
        const bool bStarted = bCarried || j < count;

        // Fills acc (the sum so far of output m) up to m's end and moves the cursor there.
        auto fill = [&](Out acc, std::int64_t m) {
            std::int64_t fl = 0;
            double f = 0;
            ResampleFloorAndFraction(static_cast<double>(m + 1) / ratio, fl, f);
            const std::int64_t e = std::clamp<std::int64_t>(fl - a.nInLow, 0, count);
            if (u > 0 && j < e) {
                acc = Add(acc, (1 - u) * weighted(j));
                ++j;
                u = 0;
            }
            for (; j < e; ++j) {
                acc = Add(acc, weighted(j));
            }
            if (e < count && f > u) {
                acc = Add(acc, (f - u) * weighted(e));
                u = f;
            }
            return acc;
        };
        // The start of output m: its offset with the rest of the cursor's sample.
        auto open = [&]() {
            if (u > 0 && j < count) {
                const Out acc = static_cast<Out>(offset + (1 - u) * weighted(j));
                ++j;
                u = 0;
                return acc;
            }
            return static_cast<Out>(offset);
        };

        std::int64_t i = 0;
        TExtremesOf<Out> extremes;
        if (n > 0) {
            Out first;
            if (bCarried) {
                // The carried sum holds the offset shares of the span's part in the previous
                // block; the part in this block adds its own.
                const double inBlock =
                    static_cast<double>(a.nOutLow + 1) / ratio - static_cast<double>(a.nInLow);
                first = static_cast<Out>(c.dAccumulated + inBlock * ratio * offset);
            } else {
                first = open();
            }
            out[0] = fill(first, a.nOutLow);
            extremes.Add(out[0]);
            i = 1;
            std::int64_t k = 0;
            if (u == 0 && IsWholeRatio(1 / ratio, k)) {
                // Every further span takes k whole samples from the cursor on.
                const std::int64_t spans = std::min(n - i, (count - j) / k);
                WholeSpans<In, Out>(in + j, out + i, spans, k, w, offset, extremes);
                i += spans;
                j += spans * k;
            }
            for (; i < n; ++i) {
                out[i] = fill(open(), a.nOutLow + i);
                extremes.Add(out[i]);
            }
        }
        if (a.Extremes && n > 0 && extremes.bValid) {
            *a.Extremes = {
                true, n, static_cast<double>(extremes.Min), static_cast<double>(extremes.Max)};
        }

        // The open span: its partial sum with the offset share of each sample.
        double accumulated = bCarried && n == 0 ? c.dAccumulated : 0;
        if (j < count) {
            const double share = ratio * offset;
            if (u > 0) {
                accumulated += (1 - u) * (share + weighted(j));
                ++j;
            }
            double sum = 0;
            for (std::int64_t q = j; q < count; ++q) {
                sum += weighted(q);
            }
            accumulated += share * static_cast<double>(count - j) + sum;
        }
        c.dAccumulated = accumulated;
        c.bValid = bStarted || n > 0;
        return n;
    }

    // The integral of the step function over each span of width 1 on the output array.
    static std::int64_t Indexed(const TArgs &a)
    {
        const In *in = static_cast<const In *>(a.In);
        const Index *idx = static_cast<const Index *>(a.Indices);
        Out *out = static_cast<Out *>(a.Out);
        const double ratio = a.Ratio;
        const std::int64_t length = a.nOutLength;
        TWorkerResamplingMethodLinearCache &c = *a.Cache;
        auto v = [&](std::int64_t j) { return static_cast<double>(in[j]) * a.Gain + a.Offset; };
        auto p = [&](std::int64_t stored) {
            return static_cast<double>(stored) * ratio - static_cast<double>(a.nOutLow);
        };
        auto floorP = [&](std::int64_t stored) {
            return ResampleFloor(static_cast<double>(stored) * ratio) - a.nOutLow;
        };
        auto put = [&](std::int64_t span, Out value) {
            if (span >= 0 && span < length) {
                out[span] = value;
            }
        };

        // The held value h covers [g, ...); span is the open span and acc its sum so far.
        double h = 0;
        double g = 0;
        Out acc = 0;
        std::int64_t span = 0;
        std::int64_t j = 0;
        if (c.bValid) {
            h = c.dLastInputValue;
            g = std::max(p(c.nLastInputBaseIndex), 0.0);
            acc = static_cast<Out>(c.dAccumulated);
        } else {
            h = v(0);
            j = 1;
        }
        for (; j < a.nCount; ++j) {
            const std::int64_t stored = idx[j].nIndex;
            const double pj = p(stored);
            // Equal or falling indices give an empty step: only the held value changes.
            if (pj > g) {
                const std::int64_t fpj = floorP(stored);
                if (fpj <= span) {
                    acc = Add(acc, (pj - g) * h);
                } else {
                    put(span, Add(acc, (static_cast<double>(span + 1) - g) * h));
                    const Out whole = static_cast<Out>(h);
                    for (std::int64_t s = span + 1; s < std::min(fpj, length); ++s) {
                        out[s] = whole;
                    }
                    span = fpj;
                    const double f =
                        ResampleFraction(static_cast<double>(stored) * ratio, fpj + a.nOutLow);
                    acc = static_cast<Out>(f * h);
                }
                g = std::max(pj, static_cast<double>(span));
            }
            h = v(j);
        }
        c.bValid = true;
        c.dLastInputValue = h;
        c.dAccumulated = static_cast<double>(acc);
        c.nLastInputBaseIndex = idx[a.nCount - 1].nIndex;
        return std::clamp<std::int64_t>(span, 0, length);
    }
};

} // namespace

TWorkerResamplingMethodAverage::TKernel TWorkerResamplingMethodAverage::FindKernel(
    TJXVarType aInputType, TJXVarType aOutputType, int nIndexBits)
{
    if (GetRatio() >= 1) {
        return TWorkerResamplingMethodLinear::FindKernel(aInputType, aOutputType, nIndexBits);
    }
    return PickResamplingKernel<TAverageKernel, TKernel>(aInputType, aOutputType, nIndexBits);
}

} // namespace kelvara
