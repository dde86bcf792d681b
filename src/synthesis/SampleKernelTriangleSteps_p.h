// The triangle in fixed-point steps. A part of SampleKernels_p.h, included the same way: no
// include guard, no includes.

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
