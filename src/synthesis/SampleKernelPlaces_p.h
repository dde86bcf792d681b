// The places of the samples in plain mode and the runs of one place. A part of
// SampleKernels_p.h, included the same way: no include guard, no includes.

// The phase that follows a block of `count` samples in plain and sweep modes.
inline double PhaseAfterBlock(const TSampleParams &params, double phase, std::size_t count)
{
    const double s = params.frequencySlope * 0.5;
    const double n = static_cast<double>(count);
    return phase + (params.phaseIncrement + s * n) * n;
}

// Where sample i lies in plain mode (position x(i) = i * b + phase): the whole part of its
// position and whether its fraction lies below the symmetry S. x(i) never decreases along a
// block for b >= 0 and never increases for b < 0 (each rounding keeps the order), and within
// one whole part the fraction moves with x, so every place covers one unbroken run of samples,
// and two samples in the same place have it at every sample between them. For positions below
// 2^51 in magnitude.
struct TPlace
{
    double whole;
    bool below;
    bool operator==(const TPlace &) const = default;
};

// The place of sample i, and in `fraction` the fraction of its position as the sample loop
// takes it.
inline TPlace PlaceAt(std::int32_t i, double b, double phase, double sym, double &fraction) noexcept
{
    const double x = static_cast<double>(i) * b + phase;
    fraction = FractionOfSmall(x);
    return TPlace{std::floor(x), sym > fraction};
}

inline TPlace PlaceAt(std::int32_t i, double b, double phase, double sym) noexcept
{
    double fraction = 0.0;
    return PlaceAt(i, b, phase, sym, fraction);
}

// The end of the run of samples in the place of sample `from`, at most `to`: found by doubling
// steps and halving.
inline std::int32_t
PlaceRunEnd(std::int32_t from, std::int32_t to, double b, double phase, double sym) noexcept
{
    const TPlace current = PlaceAt(from, b, phase, sym);
    std::int32_t same = from; // the run ends after `same` and at or before `other`
    std::int32_t other = to;
    for (std::int64_t gap = 1; same + gap < to; gap *= 2) {
        const auto probe = static_cast<std::int32_t>(same + gap);
        if (!(PlaceAt(probe, b, phase, sym) == current)) {
            other = probe;
            break;
        }
        same = probe;
    }
    while (other - same > 1) {
        const std::int32_t middle = same + (other - same) / 2;
        if (PlaceAt(middle, b, phase, sym) == current) {
            same = middle;
        } else {
            other = middle;
        }
    }
    return other;
}

// Below this many samples per period on average the runs of one place are too short to pay
// for finding their ends.
inline constexpr double PlaceRunIncrementLimit = 1.0 / 16;

#if KELVARA_SYNTHESIS_AVX512 && !defined(__clang__)
// Eight lanes rounded down and up, and eight whole numbers as doubles. (The masked forms,
// as the plain ones start from an undefined register that the compiler warns about.)
inline __m512d Floor8(__m512d x) noexcept
{
    return _mm512_mask_roundscale_pd(x, 0xFF, x, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
}
inline __m512d Ceil8(__m512d x) noexcept
{
    return _mm512_mask_roundscale_pd(x, 0xFF, x, _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC);
}
inline __m512d Doubles8(__m256i x) noexcept
{
    return _mm512_mask_cvtepi32_pd(_mm512_setzero_pd(), 0xFF, x);
}
#endif

// The runs of ForEachPlaceRun, the same ones in the same order, several at a time from
// NextRuns, for a caller that writes each run in its own loop. Invalid, giving no run, where
// ForEachPlaceRun gives none.
class TPlaceRuns
{
public:
    TPlaceRuns(std::int32_t count, double b, double phase, double sym) noexcept
        : FCount(count)
        , FB(b)
        , FPhase(phase)
        , FSym(sym)
        , FRising(b > 0)
        , FWhole(std::floor(phase))
        , FLevel(std::clamp(sym, 0.0, 1.0))
        , FCountAsDouble(static_cast<double>(count))
    {
        const double last = static_cast<double>(count - 1) * b + phase;
        constexpr double exact = 0x1p51;
        FValid = std::fabs(b) <= PlaceRunIncrementLimit && std::fabs(phase) < exact
                 && std::fabs(last) < exact;
        if (!FValid) {
            FFrom = count;
        } else if (b == 0) {
            FSearchTo = count;
        }
    }

    bool Valid() const noexcept { return FValid; }

    // Runs at most this many at a time from NextRuns.
    static constexpr std::int32_t Batch = 8;
    struct TBatch
    {
        std::int32_t from[Batch] = {};
        std::int32_t to[Batch] = {};
        double fraction[Batch] = {}; // of sample from's position
        bool below[Batch] = {};      // the place's side of the symmetry
    };

    // The next runs, the ones ForEachPlaceRun gives, at most Batch: their number, 0
    // after the last. The ends of Batch thresholds, and the places at both ends of their
    // spans, are computed side by side with the very operations that ForEachPlaceRun makes.
    std::int32_t NextRuns(TBatch &batch) noexcept
    {
        while (FFrom < FCount) {
            if (FFrom < FSearchTo) {
                TPlace place{};
                NextSearched(batch.from[0], batch.to[0], place, batch.fraction[0]);
                batch.below[0] = place.below;
                return 1;
            }
            // Threshold m0 + k, m0 + k = 2 * (m0 >> 1) + (m0 & 1) + k, every part exact as a
            // double.
            const std::int64_t m0 = FThreshold;
            const auto wholes0 = static_cast<double>(m0 >> 1);
            const auto odd0 = static_cast<std::int32_t>(m0 & 1);
            double ends[Batch];
            for (std::int32_t k = 0; k < Batch; ++k) {
                const std::int32_t mk = odd0 + k;
                const double wholes = wholes0 + static_cast<double>(mk >> 1);
                const bool odd = (mk & 1) != 0;
                const double threshold = FRising ? FWhole + wholes + (odd ? 1.0 : FLevel)
                                                 : FWhole - wholes + (odd ? 0.0 : FLevel);
                const double steps = (threshold - FPhase) / FB;
                ends[k] = FRising ? std::ceil(steps) : std::floor(steps) + 1.0;
            }
            // The spans, one per threshold that ends beyond the last span.
            std::int32_t starts[Batch] = {};
            std::int32_t nexts[Batch] = {};
            std::int32_t taken[Batch] = {}; // thresholds passed with span i
            std::int32_t spans = 0;
            std::int32_t from = FFrom;
            std::int32_t k = 0;
            for (; k < Batch && from < FCount; ++k) {
                std::int32_t next = FCount;
                if (ends[k] < FCountAsDouble) {
                    next = ends[k] > static_cast<double>(from) ? static_cast<std::int32_t>(ends[k])
                                                               : from;
                }
                if (next != from) {
                    starts[spans] = from;
                    nexts[spans] = next;
                    taken[spans] = k + 1;
                    ++spans;
                    from = next;
                }
            }
            // The places of each span's first and last samples, as PlaceAt gives them.
            double lastFractions[Batch];
            double firstWholes[Batch];
            double lastWholes[Batch];
            for (std::int32_t i = 0; i < Batch; ++i) {
                const double x0 = static_cast<double>(starts[i]) * FB + FPhase;
                const double x1 = static_cast<double>(nexts[i] - 1) * FB + FPhase;
                batch.fraction[i] = FractionOfSmall(x0);
                lastFractions[i] = FractionOfSmall(x1);
                firstWholes[i] = std::floor(x0);
                lastWholes[i] = std::floor(x1);
            }
            bool same[Batch];
            for (std::int32_t i = 0; i < Batch; ++i) {
                batch.below[i] = FSym > batch.fraction[i];
                same[i] =
                    firstWholes[i] == lastWholes[i] && batch.below[i] == (FSym > lastFractions[i]);
            }
            std::int32_t runs = 0;
            for (; runs < spans; ++runs) {
                if (!same[runs]) {
                    // Split as ForEachPlaceRun splits it.
                    FFrom = starts[runs];
                    FSearchTo = nexts[runs];
                    FThreshold = m0 + taken[runs];
                    break;
                }
                batch.from[runs] = starts[runs];
                batch.to[runs] = nexts[runs];
            }
            if (runs == spans) {
                FFrom = from;
                FThreshold = m0 + k;
            }
            if (runs > 0) {
                return runs;
            }
        }
        return 0;
    }

#if KELVARA_SYNTHESIS_AVX512 && !defined(__clang__)
    // Runs from NextApart, lane by lane in vector registers.
    struct TApart
    {
        __m256i from;
        __m256i to;
        __m512d fraction; // of sample from's position
        __mmask8 below;   // the places' sides of the symmetry
        std::int32_t runs;
    };

    // NextRuns where no span is being split and each of the next Batch thresholds ends beyond
    // the one before, the last inside the block: the same operations lane by lane, so the
    // same runs, places and fractions, without a pass through memory. False, with nothing
    // changed, where the walk stands otherwise (NextRuns goes on from there); else apart.runs
    // runs were given, 0 when the first span holds more than one place.
    [[gnu::always_inline]] bool NextApart(TApart &apart) noexcept
    {
        static_assert(Batch == 8);
        if (!(FFrom < FCount && FFrom >= FSearchTo)) {
            return false;
        }
        const std::int64_t m0 = FThreshold;
        const auto wholes0 = static_cast<double>(m0 >> 1);
        const bool odd0 = (m0 & 1) != 0;
        // Threshold m0 + k: whole + wholes + part rising, whole - wholes + part falling, as
        // whole + -wholes, which is the same number; wholes = (m0 >> 1) + ((m0 & 1) + k) / 2.
        const __m512d halves =
            odd0 ? _mm512_setr_pd(0, 1, 1, 2, 2, 3, 3, 4) : _mm512_setr_pd(0, 0, 1, 1, 2, 2, 3, 3);
        const __mmask8 oddLanes = odd0 ? 0x55 : 0xAA;
        const __m512d wholes = _mm512_add_pd(_mm512_set1_pd(wholes0), halves);
        const __m512d signedWholes = _mm512_mul_pd(_mm512_set1_pd(FRising ? 1.0 : -1.0), wholes);
        const __m512d part = _mm512_mask_blend_pd(
            oddLanes, _mm512_set1_pd(FLevel), _mm512_set1_pd(FRising ? 1.0 : 0.0));
        const __m512d threshold =
            _mm512_add_pd(_mm512_add_pd(_mm512_set1_pd(FWhole), signedWholes), part);
        const __m512d steps =
            _mm512_div_pd(_mm512_sub_pd(threshold, _mm512_set1_pd(FPhase)), _mm512_set1_pd(FB));
        const __m512d ends =
            FRising ? Ceil8(steps) : _mm512_add_pd(Floor8(steps), _mm512_set1_pd(1.0));
        // Each end beyond the one before (the first beyond FFrom) and inside the block.
        const __m512d from = _mm512_set1_pd(static_cast<double>(FFrom));
        const __m512d before =
            _mm512_castsi512_pd(_mm512_mask_alignr_epi64(_mm512_castpd_si512(from),
                                                         0xFF,
                                                         _mm512_castpd_si512(ends),
                                                         _mm512_castpd_si512(from),
                                                         7));
        const __mmask8 rising = _mm512_cmp_pd_mask(ends, before, _CMP_GT_OQ);
        const __mmask8 inside =
            _mm512_cmp_pd_mask(ends, _mm512_set1_pd(FCountAsDouble), _CMP_LT_OQ);
        if ((rising & inside) != 0xFF) {
            return false;
        }
        const __m256i nexts = _mm512_mask_cvttpd_epi32(_mm256_setzero_si256(), 0xFF, ends);
        const __m256i starts = _mm256_alignr_epi32(nexts, _mm256_set1_epi32(FFrom), 7);
        const __m512d b = _mm512_set1_pd(FB);
        const __m512d phase = _mm512_set1_pd(FPhase);
        const __m512d x0 = _mm512_add_pd(_mm512_mul_pd(Doubles8(starts), b), phase);
        const __m512d x1 = _mm512_add_pd(
            _mm512_mul_pd(Doubles8(_mm256_sub_epi32(nexts, _mm256_set1_epi32(1))), b), phase);
        const __m512d whole0 = Floor8(x0);
        const __m512d whole1 = Floor8(x1);
        const __m512d fraction0 = _mm512_sub_pd(x0, whole0);
        const __m512d fraction1 = _mm512_sub_pd(x1, whole1);
        const __m512d sym = _mm512_set1_pd(FSym);
        const __mmask8 below0 = _mm512_cmp_pd_mask(sym, fraction0, _CMP_GT_OQ);
        const __mmask8 below1 = _mm512_cmp_pd_mask(sym, fraction1, _CMP_GT_OQ);
        const __mmask8 sameWhole = _mm512_cmp_pd_mask(whole0, whole1, _CMP_EQ_OQ);
        const auto same = static_cast<std::uint32_t>(sameWhole & ~(below0 ^ below1));
        apart.from = starts;
        apart.to = nexts;
        apart.fraction = fraction0;
        apart.below = below0;
        const auto runs = static_cast<std::int32_t>(std::countr_zero((~same & 0xFFu) | 0x100u));
        apart.runs = runs;
        if (runs < Batch) {
            // Split as ForEachPlaceRun splits it.
            const __m256i lane = _mm256_set1_epi32(runs);
            FFrom = _mm256_cvtsi256_si32(_mm256_permutexvar_epi32(lane, starts));
            FSearchTo = _mm256_cvtsi256_si32(_mm256_permutexvar_epi32(lane, nexts));
            FThreshold = m0 + runs + 1;
        } else {
            FFrom = _mm256_extract_epi32(nexts, Batch - 1);
            FThreshold = m0 + Batch;
        }
        return true;
    }
#endif

private:
    // The next run of the span FFrom..FSearchTo - 1, which holds more than one place.
    bool
    NextSearched(std::int32_t &from, std::int32_t &to, TPlace &place, double &fraction) noexcept
    {
        from = FFrom;
        to = PlaceRunEnd(FFrom, FSearchTo, FB, FPhase, FSym);
        place = PlaceAt(FFrom, FB, FPhase, FSym, fraction);
        FFrom = to;
        return true;
    }

    std::int32_t FCount;
    double FB;
    double FPhase;
    double FSym;
    bool FRising;
    double FWhole;
    double FLevel;
    double FCountAsDouble;
    bool FValid = false;
    std::int32_t FFrom = 0;     // where the next run begins
    std::int32_t FSearchTo = 0; // the end of the span being split, if beyond FFrom
    std::int64_t FThreshold = 0;
};

// Walks the samples 0..count - 1 in plain mode as runs of one place (TPlace), calling
// run(from, to, place) for each in order. The runs' ends are estimated from the thresholds
// that x crosses in turn (whole + S, the next whole number, ...), each on its own, so that
// the estimates do not wait for one another; a span between two estimates whose first and
// last samples have the same place is one run, and any other span is split into its runs by
// asking PlaceAt. False, with nothing called, where the runs would be short or the whole
// parts inexact.
template <typename TRun>
bool ForEachPlaceRun(std::int32_t count, double b, double phase, double sym, TRun &&run)
{
    const double last = static_cast<double>(count - 1) * b + phase;
    constexpr double exact = 0x1p51;
    if (!(std::fabs(b) <= PlaceRunIncrementLimit && std::fabs(phase) < exact
          && std::fabs(last) < exact)) {
        return false;
    }
    const auto key = [&](std::int32_t i) { return PlaceAt(i, b, phase, sym); };
    // Runs from..to - 1 one place at a time.
    const auto runSearched = [&](std::int32_t from, std::int32_t to) {
        while (from < to) {
            const std::int32_t end = PlaceRunEnd(from, to, b, phase, sym);
            run(from, end, key(from));
            from = end;
        }
    };
    if (b == 0) {
        runSearched(0, count);
        return true;
    }
    // Threshold m: for a rising x, whole + S, whole + 1, whole + 1 + S, whole + 2, ...; for
    // a falling x, whole + S, whole, whole - 1 + S, whole - 1, ...; whole that of sample 0.
    // A run ends at the first sample at or beyond its threshold.
    const bool rising = b > 0;
    const double whole = std::floor(phase);
    const double level = std::clamp(sym, 0.0, 1.0);
    const double countAsDouble = static_cast<double>(count);
    std::int32_t from = 0;
    for (std::int64_t m = 0; from < count; ++m) {
        const auto wholes = static_cast<double>(m >> 1);
        const double threshold = rising ? whole + wholes + ((m & 1) != 0 ? 1.0 : level)
                                        : whole - wholes + ((m & 1) != 0 ? 0.0 : level);
        const double steps = (threshold - phase) / b;
        const double end = rising ? std::ceil(steps) : std::floor(steps) + 1.0;
        std::int32_t to = count;
        if (end < countAsDouble) {
            to = end > static_cast<double>(from) ? static_cast<std::int32_t>(end) : from;
        }
        if (to == from) {
            continue;
        }
        const TPlace first = key(from);
        if (key(to - 1) == first) {
            run(from, to, first);
        } else {
            runSearched(from, to);
        }
        from = to;
    }
    return true;
}
