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

// One call's whole spans: Count outputs of K samples each from Samples on, each the sum of
// Offset and the samples times Weight; Extremes, where given, is widened by what is written.
template <class In, class Out, class W>
struct TWholeSpans
{
    const In *Samples;
    Out *Outputs;
    std::int64_t Count;
    std::int64_t K;
    W Weight;
    double Offset;
    TExtremesOf<Out> *Extremes;
};

// WholeSpansLoop over s, and with s.Extremes the extremes of what it writes (for values that
// cannot be NaN): the spans go in runs whose values are still in the nearest cache when they
// are compared, in four pairs of vectors side by side (a comparison waits for the one before
// it in the same vector).
template <std::int64_t K, class In, class Out, class W>
[[gnu::always_inline]] inline void WholeSpansBody(const TWholeSpans<In, Out, W> &s)
{
    const In *in = s.Samples;
    Out *out = s.Outputs;
    const std::int64_t count = s.Count;
    const std::int64_t k = s.K;
    const W w = s.Weight;
    const double offset = s.Offset;
    TExtremesOf<Out> *e = s.Extremes;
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
    // l keeps the lower of l and x, h the higher of h and x: lane by lane on vectors, which
    // pass by reference only.
    const auto keepLower = [](auto &l, const auto &x) { l = x < l ? x : l; };
    const auto keepHigher = [](auto &h, const auto &x) { h = x > h ? x : h; };
    auto widen = [&](const Out *p, V &l, V &h) {
        V x;
        std::memcpy(&x, p, sizeof(V));
        keepLower(l, x);
        keepHigher(h, x);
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
            keepLower(lo, p[i]);
            keepHigher(hi, p[i]);
        }
    }
    // The four partial vectors folded into the first, pairwise.
    const auto fold = [](V &a, V &b, V &c, V &d, auto keep) {
        keep(a, b);
        keep(c, d);
        keep(a, c);
    };
    fold(lo0, lo1, lo2, lo3, keepLower);
    fold(hi0, hi1, hi2, hi3, keepHigher);
    Out lanes[2][Lanes];
    std::memcpy(lanes[0], &lo0, sizeof(V));
    std::memcpy(lanes[1], &hi0, sizeof(V));
    for (std::int64_t q = 0; q < Lanes; ++q) {
        keepLower(lo, lanes[0][q]);
        keepHigher(hi, lanes[1][q]);
    }
    e->Min = lo;
    e->Max = hi;
}

template <std::int64_t K, class In, class Out, class W>
void WholeSpansPlain(const TWholeSpans<In, Out, W> &s)
{
    WholeSpansBody<K>(s);
}

// The same compiled for the wider vectors of processors that have them (the results do not
// change: no fused operations).
template <std::int64_t K, class In, class Out, class W>
[[gnu::target("avx2")]] void WholeSpansAvx2(const TWholeSpans<In, Out, W> &s)
{
    WholeSpansBody<K>(s);
}

template <std::int64_t K, class In, class Out, class W>
[[gnu::target("avx512f")]] void WholeSpansAvx512(const TWholeSpans<In, Out, W> &s)
{
    WholeSpansBody<K>(s);
}

template <std::int64_t K, class In, class Out, class W>
void WholeSpansOf(const TWholeSpans<In, Out, W> &s)
{
    static const bool bAvx512 = __builtin_cpu_supports("avx512f");
    static const bool bAvx2 = __builtin_cpu_supports("avx2");
    if (bAvx512) {
        WholeSpansAvx512<K>(s);
    } else if (bAvx2) {
        WholeSpansAvx2<K>(s);
    } else {
        WholeSpansPlain<K>(s);
    }
}

// The span lengths Ks run a loop made for their length; the others the general one (K = 0).
template <class In, class Out, class W, std::int64_t... Ks>
void WholeSpansAmong(const TWholeSpans<In, Out, W> &s, std::integer_sequence<std::int64_t, Ks...>)
{
    if (!((s.K == Ks && (WholeSpansOf<Ks>(s), true)) || ...)) {
        WholeSpansOf<0>(s);
    }
}

template <class In, class Out, class W>
void WholeSpansBy(const TWholeSpans<In, Out, W> &s)
{
    WholeSpansAmong(s, std::integer_sequence<std::int64_t, 2, 3, 4, 5, 8, 10>{});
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
            return WholeSpansBy(TWholeSpans<In, Out, float>{
                in, out, count, k, static_cast<float>(w), offset, kept});
        }
    }
    if (count > 0) {
        e.bValid = false;
    }
    WholeSpansBy(TWholeSpans<In, Out, double>{in, out, count, k, w, offset, nullptr});
}

// The walk over a block's samples at a fractional factor: sample J, of which the fraction U is
// already given to an earlier span. A local copy lives in registers through the loops below.
template <class In, class Out>
struct TSpanCursor
{
    const In *Samples;
    double W;
    double Offset;
    std::int64_t Count;
    std::int64_t J;
    double U;

    double Weighted(std::int64_t k) const { return static_cast<double>(Samples[k]) * W; }

    // The start of a span: its offset with the rest of the cursor's sample.
    Out Open()
    {
        if (U > 0 && J < Count) {
            const Out acc = static_cast<Out>(Offset + (1 - U) * Weighted(J));
            ++J;
            U = 0;
            return acc;
        }
        return static_cast<Out>(Offset);
    }

    // Fills acc (a span's sum so far) up to the span's end, the fraction f of local sample e
    // (e clamped to the block), and moves the cursor there.
    Out Fill(Out acc, std::int64_t e, double f)
    {
        if (U > 0 && J < e) {
            acc = Add(acc, (1 - U) * Weighted(J));
            ++J;
            U = 0;
        }
        for (; J < e; ++J) {
            acc = Add(acc, Weighted(J));
        }
        if (e < Count && f > U) {
            acc = Add(acc, (f - U) * Weighted(e));
            U = f;
        }
        return acc;
    }
};

// The end of output m in the block's local samples: the snapped floor clamped to the block,
// and the fraction of the sample there.
inline std::int64_t
SpanEnd(std::int64_t m, double ratio, std::int64_t inLow, std::int64_t count, double &f)
{
    std::int64_t fl = 0;
    ResampleFloorAndFraction(static_cast<double>(m + 1) / ratio, fl, f);
    return std::clamp<std::int64_t>(fl - inLow, 0, count);
}

typedef double TSpanDouble2 __attribute__((vector_size(16)));
typedef double TSpanDouble4 __attribute__((vector_size(32)));

// A batch of outputs whose spans are found side by side.
constexpr std::int64_t SpanBatch = 128;

// The snapped floors and fractions of (first + q) / ratio for q < count, and up to a whole
// vector beyond, count <= SpanBatch, for lanes in 0 <= x < 2^52 (first + SpanBatch below
// 2^53, so that first + q is exact).
template <class V>
[[gnu::always_inline]] inline void
SpanEndsBody(double first, double ratio, std::int64_t count, double *ends, double *fractions)
{
    constexpr std::int64_t Lanes = sizeof(V) / sizeof(double);
    static_assert(SpanBatch % Lanes == 0);
    V steps;
    for (std::int64_t q = 0; q < Lanes; ++q) {
        steps[q] = static_cast<double>(q);
    }
    for (std::int64_t q = 0; q < count; q += Lanes) {
        V fl;
        V f;
        ResampleFloorAndFractionLanes<V>((first + static_cast<double>(q) + steps) / ratio, fl, f);
        std::memcpy(ends + q, &fl, sizeof(V));
        std::memcpy(fractions + q, &f, sizeof(V));
    }
}

void SpanEndsPlain(double first, double ratio, std::int64_t count, double *ends, double *fractions)
{
    SpanEndsBody<TSpanDouble2>(first, ratio, count, ends, fractions);
}

// The same on wider vectors (the results do not change: no fused operations).
[[gnu::target("avx2")]] void
SpanEndsAvx2(double first, double ratio, std::int64_t count, double *ends, double *fractions)
{
    SpanEndsBody<TSpanDouble4>(first, ratio, count, ends, fractions);
}

void SpanEnds(double first, double ratio, std::int64_t count, double *ends, double *fractions)
{
    // Not on 64-byte vectors: their comparisons give masks that the compiler takes apart lane
    // by lane.
    static const bool bAvx2 = __builtin_cpu_supports("avx2");
    if (bAvx2) {
        SpanEndsAvx2(first, ratio, count, ends, fractions);
    } else {
        SpanEndsPlain(first, ratio, count, ends, fractions);
    }
}

// Outputs from ... to - 1 (index m = outLow + i) at a fractional factor, from the cursor on,
// widening e by what they write. The ends of a batch of spans are found first, side by side
// on the vector unit, so that the summing loop carries no division.
template <class In, class Out>
void FractionalSpans(TSpanCursor<In, Out> &cursorRef,
                     Out *out,
                     std::int64_t from,
                     std::int64_t to,
                     std::int64_t outLow,
                     std::int64_t inLow,
                     double ratio,
                     TExtremesOf<Out> &e)
{
    TSpanCursor<In, Out> cursor = cursorRef;
    TExtremesOf<Out> extremes = e;
    alignas(64) double ends[SpanBatch];
    alignas(64) double fractions[SpanBatch];
    for (std::int64_t i = from; i < to; i += SpanBatch) {
        const std::int64_t b = std::min(SpanBatch, to - i);
        // Output m ends at input position (m + 1) / R; m + 1 is exact as a double here.
        const double first = static_cast<double>(outLow + i + 1);
        if (first >= 0 && (first + static_cast<double>(SpanBatch - 1)) / ratio < 0x1p52) {
            SpanEnds(first, ratio, b, ends, fractions);
            for (std::int64_t q = 0; q < b; ++q) {
                const std::int64_t end = std::clamp<std::int64_t>(
                    static_cast<std::int64_t>(ends[q]) - inLow, 0, cursor.Count);
                const Out v = cursor.Fill(cursor.Open(), end, fractions[q]);
                out[i + q] = v;
                extremes.Add(v);
            }
        } else {
            for (std::int64_t q = 0; q < b; ++q) {
                double f = 0;
                const std::int64_t end = SpanEnd(outLow + i + q, ratio, inLow, cursor.Count, f);
                const Out v = cursor.Fill(cursor.Open(), end, f);
                out[i + q] = v;
                extremes.Add(v);
            }
        }
    }
    cursorRef = cursor;
    e = extremes;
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

        TSpanCursor<In, Out> cursor{in, w, offset, count, j, u};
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
                first = cursor.Open();
            }
            double f = 0;
            const std::int64_t end = SpanEnd(a.nOutLow, ratio, a.nInLow, count, f);
            out[0] = cursor.Fill(first, end, f);
            extremes.Add(out[0]);
            i = 1;
            std::int64_t k = 0;
            if (cursor.U == 0 && IsWholeRatio(1 / ratio, k)) {
                // Every further span takes k whole samples from the cursor on.
                const std::int64_t spans = std::min(n - i, (count - cursor.J) / k);
                WholeSpans<In, Out>(in + cursor.J, out + i, spans, k, w, offset, extremes);
                i += spans;
                cursor.J += spans * k;
            }
            FractionalSpans(cursor, out, i, n, a.nOutLow, a.nInLow, ratio, extremes);
        }
        if (a.Extremes && n > 0 && extremes.bValid) {
            *a.Extremes = {
                true, n, static_cast<double>(extremes.Min), static_cast<double>(extremes.Max)};
        }

        // The open span: its partial sum with the offset share of each sample.
        double accumulated = bCarried && n == 0 ? c.dAccumulated : 0;
        if (cursor.J < count) {
            const double share = ratio * offset;
            if (cursor.U > 0) {
                accumulated += (1 - cursor.U) * (share + cursor.Weighted(cursor.J));
                ++cursor.J;
            }
            double sum = 0;
            for (std::int64_t q = cursor.J; q < count; ++q) {
                sum += cursor.Weighted(q);
            }
            accumulated += share * static_cast<double>(count - cursor.J) + sum;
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
