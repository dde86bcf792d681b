// The sample loops of GenerateSamples. Included by SampleEngineImpl_p.h once per
// instruction set, inside a namespace of its own and after every header it needs; so it
// has no include guard and includes nothing.

// x - floor(x) for finite x, 0 for NaN and infinities; in [0, 1] for every x (a tiny
// negative x gives 1). Without the rounding instructions floor comes from the rounding of
// x +- 2^52, exact below 2^52 in magnitude; larger doubles are whole numbers and give 0.
inline double Fraction(double x) noexcept
{
#if KELVARA_SYNTHESIS_FLOOR_INSTRUCTION
    const double fraction = x - std::floor(x); // NaN for NaN and infinities
    return fraction == fraction ? fraction : 0.0;
#else
    constexpr double big = 0x1p52;
    const double shift = std::copysign(big, x);
    double whole = (x + shift) - shift;
    whole = whole > x ? whole - 1.0 : whole;
    return std::fabs(x) < big ? x - whole : 0.0;
#endif
}

// Fraction for a finite x below 2^51 in magnitude, where the checks for the other values
// fall away.
inline double FractionOfSmall(double x) noexcept
{
#if KELVARA_SYNTHESIS_FLOOR_INSTRUCTION
    return x - std::floor(x);
#else
    constexpr double big = 0x1p52;
    const double shift = std::copysign(big, x);
    const double whole = (x + shift) - shift;
    return x - (whole > x ? whole - 1.0 : whole);
#endif
}

// The whole number nearest to x, halves to even, for |x| below 2^51: the rounding
// instruction, or the rounding of x + 1.5 * 2^52 (the program never changes the rounding
// mode). Callers bound x first.
inline double RoundSmall(double x) noexcept
{
#if KELVARA_SYNTHESIS_FLOOR_INSTRUCTION
    return std::nearbyint(x);
#else
    constexpr double shift = 0x1.8p52;
    return (x + shift) - shift;
#endif
}

// The output stage of one loop: limits a value to the range when Clamp, converts and stores.
// Checked loops test for the values that raise; unchecked loops run only where the bounds of
// the block rule those values out.
template <typename TOutput, bool Clamp, bool Checked>
struct TStage
{
    static constexpr bool Clamps = Clamp;
    static constexpr bool Checks = Checked;

    double lo;
    double hi;
    std::int64_t loWhole;
    std::int64_t hiWhole;

    explicit TStage(const TEffectiveRange<TOutput> &range)
        : lo(range.lo)
        , hi(range.hi)
        , loWhole(range.loWhole)
        , hiWhole(range.hiWhole)
    {
        if constexpr (IsIntegerOutput<TOutput> && !Checked) {
            // The values stay below 2^49 in magnitude, so ends beyond 2^52 never apply, and
            // the whole-block fill has handled the ends that every value lies beyond.
            lo = lo < -0x1p52 ? -0x1p52 : lo;
            hi = hi > 0x1p52 ? 0x1p52 : hi;
        }
    }

    TOutput operator()(double value) const
    {
        if constexpr (IsIntegerOutput<TOutput>) {
            if constexpr (Checked) {
                std::int64_t whole = Round(value);
                whole = whole < loWhole ? loWhole : whole > hiWhole ? hiWhole : whole;
                return static_cast<TOutput>(whole);
            } else {
                double whole = RoundSmall(value);
                if constexpr (Clamp) {
                    whole = whole < lo ? lo : whole > hi ? hi : whole;
                }
                // The whole number lies inside the type's limits here.
                if constexpr (sizeof(TOutput) < 4 || std::is_same_v<TOutput, std::int32_t>) {
                    return static_cast<TOutput>(static_cast<std::int32_t>(whole));
                } else {
                    return static_cast<TOutput>(static_cast<std::int64_t>(whole));
                }
            }
        } else {
            if constexpr (Clamp && Checked) {
                if (std::isnan(value)) {
                    RaiseInvalidOp();
                }
            }
            if constexpr (Clamp) {
                value = lo > value ? lo : value > hi ? hi : value;
            }
            if constexpr (std::is_same_v<TOutput, float> && Checked) {
                if (ExceedsSingle(value)) {
                    RaiseOverflow();
                }
            }
            return static_cast<TOutput>(value);
        }
    }
};

// Stores a ready element: the square without noise, whose two levels passed the output
// stage once.
struct TElementStage
{
    template <typename TElement>
    TElement operator()(TElement element) const noexcept
    {
        return element;
    }
};

// Calls run(stage) with the output stage that a path needs: clamped unless every value that
// the path can produce, from `low` to `high`, lies inside the range; checked unless the
// magnitude bound `magnitude` of its values rules out every value that raises.
template <typename TOutput, typename TRun>
void WithStage(const TEffectiveRange<TOutput> &range,
               bool alwaysClamp,
               double low,
               double high,
               double magnitude,
               TRun &&run)
{
    const bool clamp = range.limited && (alwaysClamp || !(low >= range.lo && range.hi >= high));
    if constexpr (IsIntegerOutput<TOutput>) {
        if (!(magnitude <= UncheckedIntegerBound)) {
            run(TStage<TOutput, true, true>(range));
        } else if (clamp) {
            run(TStage<TOutput, true, false>(range));
        } else {
            run(TStage<TOutput, false, false>(range));
        }
    } else {
        constexpr bool single = std::is_same_v<TOutput, float>;
        const bool checked =
            single ? !(magnitude <= UncheckedSingleBound) : !std::isfinite(magnitude);
        if (clamp) {
            if (checked) {
                run(TStage<TOutput, true, true>(range));
            } else {
                run(TStage<TOutput, true, false>(range));
            }
        } else if (single && checked) {
            run(TStage<TOutput, false, true>(range));
        } else {
            run(TStage<TOutput, false, false>(range));
        }
    }
}

// Turns a run-time flag into a compile-time one.
template <typename TRun>
void WithFlag(bool flag, TRun &&run)
{
    if (flag) {
        run(std::true_type{});
    } else {
        run(std::false_type{});
    }
}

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

// Triangle and square, and their noise: sample n takes shape(p) (+ r * N), p the fraction
// of its phase. Returns the phase after the block in frequency-modulation mode (the
// accumulated phase) and in the other modes (the phase of sample `count`). Small: every
// position is known to be finite and below 2^51 in magnitude.
template <bool Modulated,
          bool Sweep,
          bool Noisy,
          bool Small,
          typename TOutput,
          typename TShape,
          typename TStore>
double RunShape(TBlock<TOutput> &block, double phase, TShape shape, TStore store)
{
    const double b = block.params.phaseIncrement;
    const double slope = block.params.frequencySlope;
    const double s = slope * 0.5;
    const double noise = block.params.noiseAmplitude;
    const std::size_t count = block.count;
    TRandomDraws draws(Noisy ? ReserveRandomDraws(count) : 0u);
    double *inputs = block.values;
    double *randoms = block.draws;
    for (std::size_t first = 0; first < count; first += ChunkLength) {
        const std::size_t length = Shorter(ChunkLength, count - first);
        if constexpr (Modulated) {
            block.modulation.read(block.modulation.input, first, length, inputs);
        }
        if constexpr (Noisy) {
            draws.Fill(randoms, static_cast<std::uint32_t>(length));
        }
        TOutput *out = block.output + first;
        if constexpr (Modulated) {
            for (std::size_t j = 0; j < length; ++j) {
                phase = phase + (b + slope * inputs[j]);
                auto value = shape(Fraction(phase));
                if constexpr (Noisy) {
                    value = value + randoms[j] * noise;
                }
                out[j] = store(value);
            }
        } else {
            // 32-bit sample indices convert to doubles a vector at a time.
            const auto base = static_cast<std::int32_t>(first);
            const auto end = static_cast<std::int32_t>(length);
            for (std::int32_t j = 0; j < end; ++j) {
                const double n = static_cast<double>(base + j);
                const double position = Sweep ? n * (b + n * s) + phase : n * b + phase;
                auto value = shape(Small ? FractionOfSmall(position) : Fraction(position));
                if constexpr (Noisy) {
                    value = value + randoms[j] * noise;
                }
                out[j] = store(value);
            }
        }
    }
    if constexpr (Modulated) {
        return phase;
    } else {
        return PhaseAfterBlock(block.params, phase, count);
    }
}

// Runs RunShape in the phase mode and noise choice of the block.
template <typename TOutput, typename TShape, typename TStore>
double RunShapeModes(TBlock<TOutput> &block, double phase, bool noisy, TShape shape, TStore store)
{
    const bool modulated = block.modulation.input != nullptr;
    const bool sweep = block.params.frequencySlope * 0.5 != 0.0;
    // In plain mode |n * b + phase| stays below this bound, give or take a few roundings.
    const double reach =
        std::fabs(phase)
        + static_cast<double>(block.count) * std::fabs(block.params.phaseIncrement);
    const bool small = reach < 0x1p50;
    double result = phase;
    WithFlag(noisy, [&](auto noisyFlag) {
        constexpr bool noisyValue = decltype(noisyFlag)::value;
        if (modulated) {
            result = RunShape<true, false, noisyValue, false>(block, phase, shape, store);
        } else if (sweep) {
            result = RunShape<false, true, noisyValue, false>(block, phase, shape, store);
        } else if (small) {
            result = RunShape<false, false, noisyValue, true>(block, phase, shape, store);
        } else {
            result = RunShape<false, false, noisyValue, false>(block, phase, shape, store);
        }
    });
    return result;
}

// Samples per group of the triangle's fixed-point steps at most and at least, and the fewest
// samples of a block for which the steps pay.
inline constexpr std::int32_t TriangleStepGroup = 1024;
inline constexpr std::int32_t TriangleStepGroupMinimum = 16;
inline constexpr std::size_t TriangleStepMinimum = 1024;
// The fewest fraction bits of the fixed point.
inline constexpr int TriangleStepBits = 10;
// Groups write whole runs of this many elements where they can.
inline constexpr std::int32_t StepVector = 64;
// The steps' fraction bits are looked up through this many buckets.
inline constexpr int TriangleStepBucketBits = 8;
inline constexpr std::int32_t TriangleStepBuckets = 1 << TriangleStepBucketBits;
// Which of the steps' fraction bits occur is marked to this many top bits.
inline constexpr int TriangleStepMarkBits = 15;

// One edge of the triangle: value A + f * S for fractions f in [fLo, fHi].
struct TTriangleEdge
{
    double a;
    double s;
    double fLo;
    double fHi;
};

// Elements (base + step[j]) >> bits, limited to lo..hi when Clamp. The output does not
// overlap the steps, which lets byte elements be written a vector at a time.
template <typename TOutput, bool Clamp>
inline void StoreSteps(TOutput *__restrict out,
                       const std::int32_t *__restrict step,
                       std::int32_t length,
                       std::int32_t base,
                       int bits,
                       std::int32_t lo,
                       std::int32_t hi) noexcept
{
    for (std::int32_t j = 0; j < length; ++j) {
        std::int32_t whole = (base + step[j]) >> bits;
        if constexpr (Clamp) {
            whole = whole < lo ? lo : whole > hi ? hi : whole;
        }
        out[j] = static_cast<TOutput>(whole);
    }
}

// The steps of byte elements without a clamp, split at their fixed point of F <= 16 bits:
// step[j] = whole[j] * 2^F + part[j]. Byte j of a group whose first value is
// base = high * 2^F + low is then the low bits of (base + step[j]) >> F, that is
// whole[j] + high + carry, the carry being 1 where part[j] + low >= 2^F, that is where
// part[j] > 2^F - 1 - low.
inline constexpr int SplitStepBits = 16;
inline constexpr std::int32_t SplitStepVector = 64;
// Bytes ahead of the byte stores whose lines are fetched for writing.
inline constexpr std::int32_t SplitStepPrefetch = 4096;

// Writes `length` bytes from the split steps; the tables hold at least `length` rounded up to
// SplitStepVector entries.
template <typename TOutput>
inline void StoreSplitSteps(TOutput *__restrict out,
                            const std::uint8_t *__restrict whole,
                            const std::uint16_t *__restrict part,
                            std::int32_t length,
                            std::uint8_t high,
                            std::uint16_t above) noexcept
{
    static_assert(sizeof(TOutput) == 1);
// A compiler that does not take the instruction set of a region from its target pragma (the
// fuzzing builds) writes the bytes one by one, as the other levels do.
#if KELVARA_SYNTHESIS_AVX512 && !defined(__clang__)
    const __m512i aboveWords = _mm512_set1_epi16(static_cast<short>(above));
    const __m512i highBytes = _mm512_set1_epi8(static_cast<char>(high));
    const __m512i ones = _mm512_set1_epi8(1);
    const auto bytes = [&](std::int32_t j) {
        const __mmask32 first = _mm512_cmpgt_epu16_mask(_mm512_loadu_si512(part + j), aboveWords);
        const __mmask32 second =
            _mm512_cmpgt_epu16_mask(_mm512_loadu_si512(part + j + 32), aboveWords);
        const __mmask64 carries = _mm512_kunpackd(second, first);
        const __m512i sum = _mm512_add_epi8(_mm512_loadu_si512(whole + j), highBytes);
        return _mm512_mask_add_epi8(sum, carries, sum, ones);
    };
    std::int32_t j = 0;
    for (; j <= length - SplitStepVector; j += SplitStepVector) {
        // Asks for the lines a few runs ahead before they are written, which the runs'
        // scattered stores leave the processor too late to do itself.
        __builtin_prefetch(out + j + SplitStepPrefetch, 1, 3);
        _mm512_storeu_si512(out + j, bytes(j));
    }
    if (j < length) {
        _mm512_mask_storeu_epi8(out + j, (__mmask64{1} << (length - j)) - 1u, bytes(j));
    }
#else
    for (std::int32_t j = 0; j < length; ++j) {
        const auto carry = static_cast<std::uint8_t>(part[j] > above ? 1 : 0);
        out[j] = static_cast<TOutput>(static_cast<std::uint8_t>(whole[j] + high + carry));
    }
#endif
}

// The triangle without noise into integer elements in plain mode, stepped in fixed point with
// F fraction bits. Within one place (TPlace) the sample loop's value v(i) differs from the
// line A + (i * b + phase - whole) * S by at most Ed, the roundings of the position, the
// fraction, the product and the sum; so v(i0 + j) lies within E of v(i0) + j * b * S, and
// t = round(v(i0) * 2^F) + round(j * b * S * 2^F) within E * 2^F < M units of v(i0 + j) * 2^F.
// Unless t lies less than M units from a half, t rounds to the whole number that the sample
// loop rounds v to, as v lies on the same side of the half (a value exactly on a half lies
// nearer). Groups of samples in one place (the
// places as TPlaceRuns walks them) take the first one's value from the sample expression
// and the others from a table of the steps; the samples near a half, looked up in the steps
// bucketed by their fraction bits (unless a bitmap of the fraction bits that occur shows none
// near), take the sample expression again. The samples therefore equal those of the sample loop.
// The margin holds for any F, so byte elements use at most SplitStepBits. False, with nothing
// written, where the fixed point lacks the bits or the places are short.
// True when the marks of an edge's steps (one bit per value of the fraction bits' top bits,
// the first 64 bits repeated past the end) show that no step's fraction bits lie in the
// window [w, w + width) modulo the fraction's range; false also when the window spans more
// than 56 marks, which one read does not cover.
inline bool MarksShowNoStepIn(const std::uint8_t *mark,
                              int markShift,
                              std::uint32_t w,
                              std::uint32_t width) noexcept
{
    const std::uint32_t firstMark = w >> markShift;
    const std::uint32_t marked = ((w + width - 1u) >> markShift) - firstMark + 1u;
    if (marked > 56) {
        return false;
    }
    std::uint64_t window = 0;
    std::memcpy(&window, mark + firstMark / 8, sizeof window);
    return ((window >> (firstMark % 8)) & ((std::uint64_t{1} << marked) - 1u)) == 0;
}

// Calls visit(j) for every sample j below `length` whose step's fraction bits lie in the
// window [w, w + width) modulo mask + 1, found through an edge's steps sorted into buckets
// by their fraction bits' top bits (`bucket` holds where each bucket begins).
template <typename TVisit>
inline void ForEachStepIn(const std::int32_t *bucket,
                          const std::int32_t *index,
                          const std::uint32_t *fraction,
                          int bucketShift,
                          std::uint32_t mask,
                          std::uint32_t w,
                          std::uint32_t width,
                          std::int32_t length,
                          TVisit &&visit)
{
    const auto inRange = [&](std::uint32_t lowest, std::uint32_t beyond) {
        const std::int32_t last = bucket[((beyond - 1u) >> bucketShift) + 1];
        for (std::int32_t i = bucket[lowest >> bucketShift]; i < last; ++i) {
            const std::int32_t j = index[i];
            if (fraction[i] - lowest < beyond - lowest && j < length) {
                visit(j);
            }
        }
    };
    const std::uint32_t end = w + width;
    inRange(w, std::min(end, mask + 1u));
    if (end > mask + 1u) {
        inRange(0, end - (mask + 1u));
    }
}

template <typename TOutput, typename TShape, typename TStore>
bool TriangleSteps(TBlock<TOutput> &block,
                   double phase,
                   double sym,
                   const TTriangleEdge (&edges)[2], // below, at or above the symmetry
                   TShape shape,
                   const TStore &store)
{
    static_assert(IsIntegerOutput<TOutput> && !TStore::Checks);
    const double b = block.params.phaseIncrement;
    const auto count = static_cast<std::int32_t>(block.count);
    // Positions stay below this in magnitude.
    const double reach = std::fabs(phase) + static_cast<double>(count) * std::fabs(b) + 2.0;
    double bound = 0.0;   // of the values' magnitudes
    double slopes = 0.0;  // the larger |S|
    double offsets = 0.0; // the larger |A|
    for (const TTriangleEdge &edge : edges) {
        bound = std::max(
            {bound, std::fabs(edge.a + edge.s * edge.fLo), std::fabs(edge.a + edge.s * edge.fHi)});
        slopes = std::max(slopes, std::fabs(edge.s));
        offsets = std::max(offsets, std::fabs(edge.a));
    }
    bound = bound + (offsets + slopes) * 0x1p-40 + 1.0;
    if (!(reach < 0x1p40 && bound < 0x1p20)) {
        return false;
    }
    // Every value stays below 2^29 units in magnitude, and every step of a group below 2^30.
    int valueBits = 0;
    while (valueBits < 30 && std::ldexp(bound, valueBits + 1) <= 0x1p30) {
        ++valueBits;
    }
    const auto stepBits = [&](std::int32_t length) {
        int k = valueBits;
        while (k > 0 && !(std::ldexp(std::fabs(b) * slopes * length, k) < 0x1p30)) {
            --k;
        }
        return k;
    };
    // A group need not reach beyond a period, and its table pays only in a long block.
    std::int32_t group = TriangleStepGroup;
    while (group > TriangleStepGroupMinimum
           && (static_cast<double>(group / 2) * std::fabs(b) >= 1.0
               || static_cast<std::size_t>(group) * 8 > block.count
               || stepBits(group) < TriangleStepBits)) {
        group /= 2;
    }
    // Byte elements without a clamp keep only the low bits of each whole number, which the
    // steps give split at the fixed point (StoreSplitSteps).
    constexpr bool split = sizeof(TOutput) == 1 && !TStore::Clamps;
    const int bits = split ? std::min(stepBits(group), SplitStepBits) : stepBits(group);
    const double unit = std::ldexp(1.0, bits);
    const double lineError = (offsets + slopes * reach) * 0x1p-50;
    const double error = 2.0 * lineError + 1.0 / unit + std::fabs(b) * slopes * group * 0x1p-50;
    // The least whole number beyond E * 2^F, with room for the roundings of this expression.
    const double margin = std::floor(error * unit * (1.0 + 0x1p-20)) + 1.0;
    if (!(bits >= TriangleStepBits && margin * 16.0 <= unit)) {
        return false;
    }
    const auto m = static_cast<std::uint32_t>(margin);
    // The fixed-point values less than M units from a half, the window of the near ones: from
    // M - 1 units below to M - 1 units above.
    const std::uint32_t nearby = 2u * m - 1u;
    const std::uint32_t mask = (std::uint32_t{1} << bits) - 1u;
    const std::int32_t half = std::int32_t{1} << (bits - 1);
    std::int32_t lo = 0;
    std::int32_t hi = 0;
    if constexpr (TStore::Clamps) {
        lo = static_cast<std::int32_t>(std::max<std::int64_t>(store.loWhole, -(1 << 30)));
        hi = static_cast<std::int32_t>(std::min<std::int64_t>(store.hiWhole, 1 << 30));
    }
    TPlaceRuns runs(count, b, phase, sym);
    if (!runs.Valid()) {
        return false;
    }
    // Per edge: the steps j * b * S in units, and the steps' indices and fraction bits in
    // TriangleStepBuckets buckets by the fraction bits' top bits, with where each bucket
    // begins.
    std::vector<std::int32_t> steps(2 * group);
    std::vector<std::uint32_t> fractions(2 * group);
    std::vector<std::int32_t> order(2 * group);
    const int bucketShift = bits - TriangleStepBucketBits;
    std::vector<std::int32_t> buckets(2 * (TriangleStepBuckets + 1));
    std::vector<std::int32_t> next(TriangleStepBuckets);
    // Per edge, which fraction bits occur among the steps of the longest run (at most one
    // more sample than an edge spans), to their top TriangleStepMarkBits bits, one bit each;
    // the first 64 bits again after the end, for windows that wrap.
    const double cut = std::clamp(sym, 0.0, 1.0);
    const double longest = std::ceil(std::max(cut, 1.0 - cut) / std::fabs(b)) + 1.0;
    const std::int32_t markLength =
        longest < static_cast<double>(group) ? static_cast<std::int32_t>(longest) : group;
    const int markShift = std::max(bits - TriangleStepMarkBits, 0);
    const std::int32_t markBits = std::int32_t{1} << (bits - markShift);
    const std::int32_t markBytes = (markBits + 64) / 8 + 8;
    std::vector<std::uint8_t> marks(2 * markBytes);
    for (int e = 0; e < 2; ++e) {
        const double d = b * edges[e].s;
        std::int32_t *step = steps.data() + e * group;
        std::int32_t *index = order.data() + e * group;
        std::uint32_t *fraction = fractions.data() + e * group;
        std::int32_t *bucket = buckets.data() + e * (TriangleStepBuckets + 1);
        std::uint8_t *mark = marks.data() + e * markBytes;
        for (std::int32_t j = 0; j < group; ++j) {
            step[j] = static_cast<std::int32_t>(RoundSmall(static_cast<double>(j) * d * unit));
            const std::uint32_t part = static_cast<std::uint32_t>(step[j]) & mask;
            ++bucket[(part >> bucketShift) + 1];
            const std::uint32_t at = part >> markShift;
            if (j < markLength) {
                mark[at / 8] |= static_cast<std::uint8_t>(1u << (at % 8));
                if (at < 64) {
                    mark[(at + markBits) / 8] |= static_cast<std::uint8_t>(1u << (at % 8));
                }
            }
        }
        for (std::int32_t i = 0; i < TriangleStepBuckets; ++i) {
            bucket[i + 1] += bucket[i];
            next[i] = bucket[i];
        }
        for (std::int32_t j = 0; j < group; ++j) {
            const std::uint32_t part = static_cast<std::uint32_t>(step[j]) & mask;
            const std::int32_t k = next[part >> bucketShift]++;
            index[k] = j;
            fraction[k] = part;
        }
    }
    // The split steps, padded to whole vectors.
    const std::int32_t padded = (group + SplitStepVector - 1) / SplitStepVector * SplitStepVector;
    std::vector<std::uint8_t> stepWholes(split ? 2 * padded : 0);
    std::vector<std::uint16_t> stepParts(split ? 2 * padded : 0);
    if constexpr (split) {
        for (int e = 0; e < 2; ++e) {
            for (std::int32_t j = 0; j < group; ++j) {
                const std::int32_t step = steps[e * group + j];
                const std::int32_t at = e * padded + j;
                stepWholes[at] = static_cast<std::uint8_t>(step >> bits);
                stepParts[at] = static_cast<std::uint16_t>(static_cast<std::uint32_t>(step) & mask);
            }
        }
    }
    if constexpr (!split) {
        // Other elements place by place, in groups of at most `group` samples.
        const auto run = [&](std::int32_t runFrom, std::int32_t runTo, const TPlace &place) {
            const int e = place.below ? 0 : 1;
            const std::int32_t *step = steps.data() + e * group;
            const std::uint32_t *fraction = fractions.data() + e * group;
            const std::int32_t *index = order.data() + e * group;
            const std::int32_t *bucket = buckets.data() + e * (TriangleStepBuckets + 1);
            const std::uint8_t *mark = marks.data() + e * markBytes;
            for (std::int32_t from = runFrom; from < runTo;) {
                const std::int32_t to = std::min(runTo - from, group) + from;
                const double x = static_cast<double>(from) * b + phase;
                const auto first =
                    static_cast<std::int32_t>(RoundSmall(shape(FractionOfSmall(x)) * unit));
                const std::int32_t base = first + half;
                TOutput *out = block.output + from;
                const std::int32_t length = to - from;
                // Whole vectors: the elements written past the group's end, still inside the
                // block and the table, are written again by the groups and runs that follow.
                const std::int32_t written = std::min(
                    {(length + StepVector - 1) / StepVector * StepVector, group, count - from});
                // Sample j lies near a half when (base + M - 1 + step[j]) mod 2^F < 2M - 1,
                // that is when the step's fraction bits lie in [w, w + 2M - 1) mod 2^F.
                const std::uint32_t w = (0u - (static_cast<std::uint32_t>(base) + (m - 1u))) & mask;
                const auto exact = [&](std::int32_t j) {
                    const double position = static_cast<double>(from + j) * b + phase;
                    out[j] = store(shape(FractionOfSmall(position)));
                };
                StoreSteps<TOutput, TStore::Clamps>(out, step, written, base, bits, lo, hi);
                // Mostly no step's fraction bits lie in the window, as the marks show.
                if (length <= markLength && MarksShowNoStepIn(mark, markShift, w, nearby)) {
                    from = to;
                    continue;
                }
                ForEachStepIn(bucket, index, fraction, bucketShift, mask, w, nearby, length, exact);
                from = to;
            }
        };
        return ForEachPlaceRun(count, b, phase, sym, run);
    } else {
        // Byte elements place by place, in groups of at most `group` samples, the runs eight at a
        // time. The loops read only copies that no pointer reaches, so that the byte stores,
        // which may alias anything, leave them in registers.
        const TStore stage = store;
        TOutput *const output = block.output;
        const std::uint32_t *const fractionTable = fractions.data();
        const std::int32_t *const orderTable = order.data();
        const std::int32_t *const bucketTable = buckets.data();
        const std::uint8_t *const markTable = marks.data();
        const std::uint8_t *const wholeTable = stepWholes.data();
        const std::uint16_t *const partTable = stepParts.data();
        // Sample j of a group lies near a half when (base + M - 1 + step[j]) mod 2^F < 2M - 1,
        // that is when the step's fraction bits lie in [w, w + 2M - 1) mod 2^F.
        const auto window = [=](std::int32_t base) {
            return (0u - (static_cast<std::uint32_t>(base) + (m - 1u))) & mask;
        };
        // Writes the group of `length` samples from `from` on edge e, whose first value plus
        // half a unit is `base`, from the steps. Whole vectors: the elements written past the
        // group's end, still inside the block and the table, are written again by the groups
        // and runs that follow.
        const auto storeGroup = [=
        ](std::int32_t from, std::int32_t length, int e, std::int32_t base)
            __attribute__((always_inline))
        {
            const std::int32_t written = std::min(
                {(length + StepVector - 1) / StepVector * StepVector, group, count - from});
            StoreSplitSteps(
                output + from,
                wholeTable + e * padded,
                partTable + e * padded,
                written,
                static_cast<std::uint8_t>(base >> bits),
                static_cast<std::uint16_t>(mask - (static_cast<std::uint32_t>(base) & mask)));
        };
        // The group's samples whose steps' fraction bits lie in the window from w take the
        // sample expression; every sample of the group lies in the place of edge e, so the
        // shape's choice of edge is e's. Few groups have any, so this stays out of the loops'
        // way.
        const auto nearHalves = [=](std::int32_t from, std::int32_t length, int e, std::uint32_t w)
            __attribute__((noinline))
        {
            TOutput *out = output + from;
            const double a = edges[e].a;
            const double s = edges[e].s;
            ForEachStepIn(bucketTable + e * (TriangleStepBuckets + 1),
                          orderTable + e * group,
                          fractionTable + e * group,
                          bucketShift,
                          mask,
                          w,
                          nearby,
                          length,
                          [&](std::int32_t j) {
                              const double position = static_cast<double>(from + j) * b + phase;
                              out[j] = stage(a + FractionOfSmall(position) * s);
                          });
        };
        // A run on edge e, group by group, its first value plus half a unit `firstBase`.
        const auto writeRun = [=](std::int32_t runFrom,
                                  std::int32_t runTo,
                                  int e,
                                  std::int32_t firstBase) {
            const std::uint8_t *mark = markTable + e * markBytes;
            for (std::int32_t from = runFrom; from < runTo;) {
                const std::int32_t to = std::min(runTo - from, group) + from;
                const std::int32_t base =
                    from == runFrom
                        ? firstBase
                        : static_cast<std::int32_t>(RoundSmall(
                              shape(FractionOfSmall(static_cast<double>(from) * b + phase)) * unit))
                              + half;
                const std::int32_t length = to - from;
                storeGroup(from, length, e, base);
                // Mostly no step's fraction bits lie in the window, as the marks show.
                const std::uint32_t w = window(base);
                if (!(length <= markLength && MarksShowNoStepIn(mark, markShift, w, nearby))) {
                    nearHalves(from, length, e, w);
                }
                from = to;
            }
        };
        TPlaceRuns::TBatch batch;
#if KELVARA_SYNTHESIS_AVX512 && !defined(__clang__)
        // Runs longer than a group, which the loop over the vector registers' runs leaves aside.
        const auto writeRunAside = [=
        ](std::int32_t runFrom, std::int32_t runTo, int e, std::int32_t firstBase)
            __attribute__((noinline))
        {
            writeRun(runFrom, runTo, e, firstBase);
        };
#endif
        for (;;) {
#if KELVARA_SYNTHESIS_AVX512 && !defined(__clang__)
            // Mostly the next runs come from the vector registers, and their first values and
            // marks are found side by side; the loop over them then writes nothing but the
            // bytes, which keeps the stores ahead of them few.
            TPlaceRuns::TApart apart;
            if (runs.NextApart(apart)) {
                // The shape's expression A + f * S of each run's edge, in fixed point.
                const __m512d a = _mm512_mask_blend_pd(
                    apart.below, _mm512_set1_pd(edges[1].a), _mm512_set1_pd(edges[0].a));
                const __m512d slope = _mm512_mask_blend_pd(
                    apart.below, _mm512_set1_pd(edges[1].s), _mm512_set1_pd(edges[0].s));
                const __m512d value = _mm512_add_pd(a, _mm512_mul_pd(apart.fraction, slope));
                const __m512d scaled = _mm512_mul_pd(value, _mm512_set1_pd(unit));
                const __m512d rounded = _mm512_mask_roundscale_pd(
                    scaled, 0xFF, scaled, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
                __m256i base = _mm256_add_epi32(
                    _mm512_mask_cvttpd_epi32(_mm256_setzero_si256(), 0xFF, rounded),
                    _mm256_set1_epi32(half));
                // The window of each run's first group and the marks that cover it, as
                // MarksShowNoStepIn reads them.
                const __m256i w = _mm256_and_si256(
                    _mm256_sub_epi32(
                        _mm256_setzero_si256(),
                        _mm256_add_epi32(base, _mm256_set1_epi32(static_cast<int>(m - 1u)))),
                    _mm256_set1_epi32(static_cast<int>(mask)));
                const __m128i shift = _mm_cvtsi32_si128(markShift);
                const __m256i firstMark = _mm256_srl_epi32(w, shift);
                const __m256i lastMark = _mm256_srl_epi32(
                    _mm256_add_epi32(w, _mm256_set1_epi32(static_cast<int>(nearby - 1u))), shift);
                const __m256i marked =
                    _mm256_add_epi32(_mm256_sub_epi32(lastMark, firstMark), _mm256_set1_epi32(1));
                const __mmask8 covered = _mm256_cmple_epu32_mask(marked, _mm256_set1_epi32(56));
                const __m256i at =
                    _mm256_add_epi32(_mm256_maskz_mov_epi32(static_cast<__mmask8>(~apart.below),
                                                            _mm256_set1_epi32(markBytes)),
                                     _mm256_srli_epi32(firstMark, 3));
                const __m512i marks8 =
                    _mm512_mask_i32gather_epi64(_mm512_setzero_si512(), 0xFF, at, markTable, 1);
                const __m512i shifted = _mm512_maskz_srlv_epi64(
                    0xFF,
                    marks8,
                    _mm512_maskz_cvtepu32_epi64(0xFF,
                                                _mm256_and_si256(firstMark, _mm256_set1_epi32(7))));
                const __m512i wanted = _mm512_sub_epi64(
                    _mm512_maskz_sllv_epi64(
                        0xFF,
                        _mm512_set1_epi64(1),
                        _mm512_maskz_cvtepu32_epi64(0xFF, _mm256_maskz_mov_epi32(covered, marked))),
                    _mm512_set1_epi64(1));
                const __mmask8 none = _mm512_mask_testn_epi64_mask(covered, shifted, wanted);
                // One group each, mostly: runs no longer than a group and the marks.
                __m256i from = apart.from;
                __m256i to = apart.to;
                const __m256i length = _mm256_sub_epi32(to, from);
                const std::uint32_t single =
                    _mm256_cmple_epi32_mask(length, _mm256_set1_epi32(group));
                const std::uint32_t quiet =
                    _mm256_mask_cmple_epi32_mask(none, length, _mm256_set1_epi32(markLength));
                const auto below = static_cast<std::uint32_t>(apart.below);
                const std::uint32_t given = (std::uint32_t{1} << apart.runs) - 1u;
                const __m256i firsts = base;
                for (std::int32_t r = 0; r < apart.runs; ++r) {
                    // Lane r, moved to the front.
                    const std::int32_t runFrom = _mm256_cvtsi256_si32(from);
                    const std::int32_t runTo = _mm256_cvtsi256_si32(to);
                    const std::int32_t runBase = _mm256_cvtsi256_si32(base);
                    from = _mm256_mask_alignr_epi32(from, 0xFF, from, from, 1);
                    to = _mm256_mask_alignr_epi32(to, 0xFF, to, to, 1);
                    base = _mm256_mask_alignr_epi32(base, 0xFF, base, base, 1);
                    const int e = ((below >> r) & 1u) != 0 ? 0 : 1;
                    if (((single >> r) & 1u) == 0) {
                        writeRunAside(runFrom, runTo, e, runBase);
                        continue;
                    }
                    storeGroup(runFrom, runTo - runFrom, e, runBase);
                }
                // Then the near-half samples of the runs whose marks show any: each run writes
                // them inside its own samples, which no later run's bytes reach.
                for (std::uint32_t near = ~quiet & single & given; near != 0; near &= near - 1u) {
                    const auto r = static_cast<std::int32_t>(std::countr_zero(near));
                    const __m256i lane = _mm256_set1_epi32(r);
                    const std::int32_t runFrom =
                        _mm256_cvtsi256_si32(_mm256_permutexvar_epi32(lane, apart.from));
                    const std::int32_t runTo =
                        _mm256_cvtsi256_si32(_mm256_permutexvar_epi32(lane, apart.to));
                    const std::int32_t runBase =
                        _mm256_cvtsi256_si32(_mm256_permutexvar_epi32(lane, firsts));
                    const int e = ((below >> r) & 1u) != 0 ? 0 : 1;
                    nearHalves(runFrom, runTo - runFrom, e, window(runBase));
                }
                continue;
            }
#endif
            const std::int32_t got = runs.NextRuns(batch);
            if (got == 0) {
                break;
            }
            // Each run's first value, from the fraction that the walk gives, plus half a unit.
            std::int32_t bases[TPlaceRuns::Batch];
            for (std::int32_t r = 0; r < TPlaceRuns::Batch; ++r) {
                bases[r] =
                    static_cast<std::int32_t>(RoundSmall(shape(batch.fraction[r]) * unit)) + half;
            }
            for (std::int32_t r = 0; r < got; ++r) {
                writeRun(batch.from[r], batch.to[r], batch.below[r] ? 0 : 1, bases[r]);
            }
        }
        return true;
    }
}

// The triangle without noise in plain mode, run by run: within one place (TPlace) the
// fraction of x(i) = i * b + phase is x(i) - whole, the very subtraction the sample loop
// makes with the floor it finds, and the edge is the same for every sample. So each run
// computes the sample expression without the floor and the choice of edge, and every sample
// equals the sample loop's. False, with nothing written, where the runs would be short or the
// whole parts inexact.
template <typename TOutput, typename TStore>
bool TriangleRuns(TBlock<TOutput> &block,
                  double phase,
                  double sym,
                  const TTriangleEdge (&edges)[2], // below, at or above the symmetry
                  const TStore &store)
{
    const double b = block.params.phaseIncrement;
    TOutput *const out = block.output;
    return ForEachPlaceRun(static_cast<std::int32_t>(block.count),
                           b,
                           phase,
                           sym,
                           [&](std::int32_t from, std::int32_t to, const TPlace &place) {
                               const TTriangleEdge &edge = edges[place.below ? 0 : 1];
                               const double a = edge.a;
                               const double s = edge.s;
                               const double whole = place.whole;
                               for (std::int32_t i = from; i < to; ++i) {
                                   const double x = static_cast<double>(i) * b + phase;
                                   out[i] = store(a + (x - whole) * s);
                               }
                           });
}

template <typename TOutput>
void Triangle(TBlock<TOutput> &block, double &phase)
{
    const TSampleParams &p = block.params;
    CheckSymmetry(p.symmetry);
    const double a = p.amplitude;
    const double o = p.offset;
    const double sym = p.symmetry;
    const double low = o - a;
    const double rise = sym > 0.0 ? a * 2.0 / sym : 0.0;
    const double fall = 1.0 > sym ? a * 2.0 / (1.0 - sym) : 0.0;
    const double top = (o + a) + sym * fall;
    // top - f * fall as top + f * -fall, which is the same number, so that both edges take
    // one multiplication and one addition.
    const double falling = -fall;
    auto shape = [=](double f) {
        const bool rising = sym > f;
        return (rising ? low : top) + f * (rising ? rise : falling);
    };
    const double n = block.noisy ? std::fabs(p.noiseAmplitude) : 0.0;
    const double low2 = (o - std::fabs(a)) - n;
    const double high2 = (o + std::fabs(a)) + n;
    const double magnitude =
        std::fabs(low) + std::fabs(rise) + std::fabs(top) + std::fabs(fall) + n;
    const double cut = std::clamp(sym, 0.0, 1.0);
    const TTriangleEdge edges[2] = {{low, rise, 0.0, cut}, {top, falling, cut, 1.0}};
    const bool plain =
        !block.noisy && block.modulation.input == nullptr && p.frequencySlope * 0.5 == 0.0;
    const double start = phase + sym * 0.5;
    double result = phase;
    WithStage(block.range, /*alwaysClamp=*/false, low2, high2, magnitude, [&](auto store) {
        if constexpr (!decltype(store)::Checks) {
            bool done = false;
            if constexpr (IsIntegerOutput<TOutput>) {
                done = plain && block.count >= TriangleStepMinimum
                       && TriangleSteps(block, start, sym, edges, shape, store);
            }
            if (done || (plain && TriangleRuns(block, start, sym, edges, store))) {
                result = PhaseAfterBlock(p, start, block.count);
                return;
            }
        }
        result = RunShapeModes(block, start, block.noisy, shape, store);
    });
    phase = result - sym * 0.5;
}

// The square without noise in plain mode: sample i is high when the fraction of
// x(i) = i * b + phase lies below S, so every place is one run of one level.
template <typename TOutput>
bool SquareRuns(
    TBlock<TOutput> &block, double phase, double sym, TOutput highElement, TOutput lowElement)
{
#if KELVARA_SYNTHESIS_AVX512 && !defined(__clang__)
    if constexpr (sizeof(TOutput) == 1) {
        // Byte elements: the runs eight at a time, each written in whole vectors; the bytes
        // written past a run's end, still inside the block, are written again by the runs
        // that follow. No call and nothing but the bytes is stored along the way.
        const auto count = static_cast<std::int32_t>(block.count);
        TPlaceRuns runs(count, block.params.phaseIncrement, phase, sym);
        if (!runs.Valid()) {
            return false;
        }
        TOutput *const out = block.output;
        const __m512i high = _mm512_set1_epi8(static_cast<char>(highElement));
        const __m512i low = _mm512_set1_epi8(static_cast<char>(lowElement));
        const auto fill = [=](std::int32_t from, std::int32_t to, bool below) {
            const __m512i level = below ? high : low;
            std::int32_t j = from;
            for (; j < to && j <= count - SplitStepVector; j += SplitStepVector) {
                __builtin_prefetch(out + j + SplitStepPrefetch, 1, 3);
                _mm512_storeu_si512(out + j, level);
            }
            if (j < to) {
                _mm512_mask_storeu_epi8(out + j, (__mmask64{1} << (to - j)) - 1u, level);
            }
        };
        TPlaceRuns::TBatch batch;
        for (;;) {
            TPlaceRuns::TApart apart;
            if (runs.NextApart(apart)) {
                __m256i from = apart.from;
                __m256i to = apart.to;
                const auto below = static_cast<std::uint32_t>(apart.below);
                for (std::int32_t r = 0; r < apart.runs; ++r) {
                    // Lane r, moved to the front.
                    const std::int32_t runFrom = _mm256_cvtsi256_si32(from);
                    const std::int32_t runTo = _mm256_cvtsi256_si32(to);
                    from = _mm256_mask_alignr_epi32(from, 0xFF, from, from, 1);
                    to = _mm256_mask_alignr_epi32(to, 0xFF, to, to, 1);
                    fill(runFrom, runTo, ((below >> r) & 1u) != 0);
                }
                continue;
            }
            const std::int32_t got = runs.NextRuns(batch);
            if (got == 0) {
                break;
            }
            for (std::int32_t r = 0; r < got; ++r) {
                fill(batch.from[r], batch.to[r], batch.below[r]);
            }
        }
        return true;
    }
#endif
    return ForEachPlaceRun(static_cast<std::int32_t>(block.count),
                           block.params.phaseIncrement,
                           phase,
                           sym,
                           [&](std::int32_t from, std::int32_t to, const TPlace &place) {
                               std::fill(block.output + from,
                                         block.output + to,
                                         place.below ? highElement : lowElement);
                           });
}

template <typename TOutput>
void Square(TBlock<TOutput> &block, double &phase)
{
    const TSampleParams &p = block.params;
    CheckSymmetry(p.symmetry);
    const double a = p.amplitude;
    const double o = p.offset;
    const double sym = p.symmetry;
    const double low = o - a;
    const double high = o + a;
    if (!block.noisy) {
        // Both levels pass the output stage once, with every check.
        auto level = [&](double value) {
            return block.range.limited ? TStage<TOutput, true, true>(block.range)(value)
                                       : TStage<TOutput, false, true>(block.range)(value);
        };
        const TOutput lowElement = level(low);
        const TOutput highElement = level(high);
        const bool plain = block.modulation.input == nullptr && p.frequencySlope * 0.5 == 0.0;
        if (plain && SquareRuns(block, phase, sym, highElement, lowElement)) {
            phase = PhaseAfterBlock(p, phase, block.count);
            return;
        }
        auto shape = [=](double f) { return sym > f ? highElement : lowElement; };
        phase = RunShapeModes(block, phase, false, shape, TElementStage{});
        return;
    }
    auto shape = [=](double f) { return sym > f ? high : low; };
    const double n = std::fabs(p.noiseAmplitude);
    const double magnitude = std::fabs(o) + std::fabs(a) + n;
    double result = phase;
    WithStage(block.range,
              /*alwaysClamp=*/IsIntegerOutput<TOutput>,
              (o - std::fabs(a)) - n,
              (o + std::fabs(a)) + n,
              magnitude,
              [&](auto store) { result = RunShapeModes(block, phase, true, shape, store); });
    phase = result;
}

template <typename TOutput>
void NoiseSignal(TBlock<TOutput> &block)
{
    const TSampleParams &p = block.params;
    const double base = p.offset - p.amplitude;
    const double width = p.amplitude * 2.0;
    const double n = std::fabs(p.noiseAmplitude);
    const double magnitude = std::fabs(base) + std::fabs(width);
    WithStage(block.range,
              /*alwaysClamp=*/false,
              (base - std::fabs(width)) - n,
              (base + std::fabs(width)) + n,
              magnitude,
              [&](auto store) {
                  TRandomDraws draws(ReserveRandomDraws(block.count));
                  double *randoms = block.draws;
                  for (std::size_t first = 0; first < block.count; first += ChunkLength) {
                      const std::size_t length = Shorter(ChunkLength, block.count - first);
                      draws.Fill(randoms, static_cast<std::uint32_t>(length));
                      TOutput *out = block.output + first;
                      for (std::size_t j = 0; j < length; ++j) {
                          out[j] = store(base + randoms[j] * width);
                      }
                  }
              });
}

// The sine's constants, once per call.
struct TSineShape
{
    double t; // the falling part of the period, 1 - S
    double u; // radians per cycle on the falling part
    double v; // radians per cycle on the rising part
    double k; // angle at which the rising part starts its cycle

    double Warp(double x) const noexcept { return t > x ? x * u : k + x * v; }
};

// The sine: positions, symmetry warp, cosine, amplitude, offset and noise, a chunk at a
// time; returns the running phase P after the block (frequency-modulation mode).
template <bool Modulated, bool Sweep, bool Noisy, typename TOutput, typename TStore>
double RunSine(TBlock<TOutput> &block, const TSineShape &sine, double running, TStore store)
{
    const TSampleParams &p = block.params;
    const double b = p.phaseIncrement;
    const double slope = p.frequencySlope;
    const double s = slope * 0.5;
    const double a = p.amplitude;
    const double shifted = p.offset - p.noiseAmplitude * 0.5;
    const double noise = p.noiseAmplitude;
    const bool scale = a != 1.0;
    const bool shift = shifted != 0.0;
    const std::size_t count = block.count;
    // The sine draws for every sample; without noise the draws are only passed over (r * N
    // is then N itself, a zero).
    TRandomDraws draws(ReserveRandomDraws(count));
    double *values = block.values;
    double *randoms = block.draws;
    for (std::size_t first = 0; first < count; first += ChunkLength) {
        const std::size_t length = Shorter(ChunkLength, count - first);
        if constexpr (Modulated) {
            if (slope != 0.0) {
                block.modulation.read(block.modulation.input, first, length, values);
                for (std::size_t j = 0; j < length; ++j) {
                    values[j] = values[j] * slope;
                }
            } else {
                for (std::size_t j = 0; j < length; ++j) {
                    values[j] = 0.0;
                }
            }
            for (std::size_t j = 0; j < length; ++j) {
                running = running + (values[j] + b);
                values[j] = running;
            }
            for (std::size_t j = 0; j < length; ++j) {
                values[j] = sine.Warp(Fraction(values[j]));
            }
        } else {
            const auto base = static_cast<std::int32_t>(first);
            const auto end = static_cast<std::int32_t>(length);
            for (std::int32_t j = 0; j < end; ++j) {
                const double n = static_cast<double>(base + j);
                const double step = (Sweep ? n * s : 0.0) + b;
                values[j] = sine.Warp(Fraction(step * n + running));
            }
        }
        VectorCos(values, values, length);
        if constexpr (Noisy) {
            draws.Fill(randoms, static_cast<std::uint32_t>(length));
        }
        TOutput *out = block.output + first;
        for (std::size_t j = 0; j < length; ++j) {
            double value = values[j];
            value = scale ? value * a : value;
            value = shift ? value + shifted : value;
            if constexpr (Noisy) {
                out[j] = store(value + randoms[j] * noise);
            } else {
                out[j] = store(value + noise);
            }
        }
    }
    return running;
}

template <typename TOutput>
void Sine(TBlock<TOutput> &block, double &phase)
{
    const TSampleParams &p = block.params;
    const double sym = p.symmetry;
    CheckSymmetry(sym);
    TSineShape sine{};
    sine.t = 1.0 - sym;
    sine.u = sine.t != 0.0 ? Pi / sine.t : 0.0;
    sine.v = sym != 0.0 ? Pi / sym : 0.0;
    sine.k = Pi - sine.t * sine.v;
    const double start = phase * InverseTwoPi - sym * 0.5 + 1.0;
    const double a = p.amplitude;
    const double shifted = p.offset - p.noiseAmplitude * 0.5;
    const double n = std::fabs(p.noiseAmplitude);
    double magnitude = std::fabs(shifted) + std::fabs(a) + n;
    if (!std::isfinite(sine.u + sine.v + sine.k)) {
        magnitude = std::numeric_limits<double>::infinity();
    }
    const bool modulated = block.modulation.input != nullptr;
    const bool sweep = p.frequencySlope * 0.5 != 0.0;
    double running = start;
    WithStage(
        block.range,
        /*alwaysClamp=*/IsIntegerOutput<TOutput>,
        (shifted - std::fabs(a)) - n,
        (shifted + std::fabs(a)) + n,
        magnitude,
        [&](auto store) {
            WithFlag(block.noisy, [&](auto noisyFlag) {
                if (modulated) {
                    running =
                        RunSine<true, false, decltype(noisyFlag)::value>(block, sine, start, store);
                } else if (sweep) {
                    RunSine<false, true, decltype(noisyFlag)::value>(block, sine, start, store);
                } else {
                    RunSine<false, false, decltype(noisyFlag)::value>(block, sine, start, store);
                }
            });
        });
    if (modulated) {
        phase = (running + sym * 0.5 - 1.0) * TwoPi;
    } else {
        const double count = static_cast<double>(block.count);
        phase = phase + (p.phaseIncrement + p.frequencySlope * 0.5 * count) * count * TwoPi;
    }
}

template <typename TOutput>
void RunPath(TBlock<TOutput> &block, double &phase)
{
    switch (block.params.signalType) {
    case sgstSine:
        Sine(block, phase);
        break;
    case sgstTriangle:
        Triangle(block, phase);
        break;
    case sgstSquare:
        Square(block, phase);
        break;
    default:
        NoiseSignal(block);
        break;
    }
}
