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
    double result = phase;
    WithStage(block.range, /*alwaysClamp=*/false, low2, high2, magnitude, [&](auto store) {
        result = RunShapeModes(block, phase + sym * 0.5, block.noisy, shape, store);
    });
    phase = result - sym * 0.5;
}

// Below this many samples per period on average the square's runs are too short to pay for
// finding their ends.
inline constexpr double SquareRunIncrementLimit = 1.0 / 16;

// The square without noise in plain mode, as runs of one level. Sample i is high when the
// fraction of x(i) = i * b + phase lies below S. x(i) never decreases along the block for
// b >= 0 and never increases for b < 0 (each rounding keeps the order), and within one whole
// part the fraction moves with x, so every pair (whole part, level) covers one unbroken run
// of samples, and two samples with the same pair have it at every sample between them.
// The runs' ends are estimated from the thresholds that x crosses in turn (whole + S, the
// next whole number, ...), each on its own, so that the estimates do not wait for one
// another; a span between two estimates whose first and last samples have the same pair is
// filled at once, and any other span is split into its runs by asking the per-sample
// expression. The samples therefore equal those of the sample loop. False, with nothing
// written, where the runs would be short or the whole parts inexact.
template <typename TOutput>
bool SquareRuns(
    TBlock<TOutput> &block, double phase, double sym, TOutput highElement, TOutput lowElement)
{
    const double b = block.params.phaseIncrement;
    const auto count = static_cast<std::int32_t>(block.count);
    const double last = static_cast<double>(count - 1) * b + phase;
    constexpr double exact = 0x1p51;
    if (!(std::fabs(b) <= SquareRunIncrementLimit && std::fabs(phase) < exact
          && std::fabs(last) < exact)) {
        return false;
    }
    struct TKey
    {
        double whole;
        bool high;
        bool operator==(const TKey &) const = default;
    };
    const auto key = [&](std::int32_t i) {
        const double x = static_cast<double>(i) * b + phase;
        return TKey{std::floor(x), sym > FractionOfSmall(x)};
    };
    const auto fill = [&](std::int32_t from, std::int32_t to, bool high) {
        std::fill(block.output + from, block.output + to, high ? highElement : lowElement);
    };
    // Fills from..to - 1 run by run, each run's end found by doubling steps and halving.
    const auto fillSearched = [&](std::int32_t from, std::int32_t to) {
        while (from < to) {
            const TKey current = key(from);
            std::int32_t same = from; // the run ends after `same` and at or before `other`
            std::int32_t other = to;
            for (std::int64_t gap = 1; same + gap < to; gap *= 2) {
                const auto probe = static_cast<std::int32_t>(same + gap);
                if (!(key(probe) == current)) {
                    other = probe;
                    break;
                }
                same = probe;
            }
            while (other - same > 1) {
                const std::int32_t middle = same + (other - same) / 2;
                if (key(middle) == current) {
                    same = middle;
                } else {
                    other = middle;
                }
            }
            fill(from, other, current.high);
            from = other;
        }
    };
    if (b == 0) {
        fillSearched(0, count);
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
        const TKey first = key(from);
        if (key(to - 1) == first) {
            fill(from, to, first.high);
        } else {
            fillSearched(from, to);
        }
        from = to;
    }
    return true;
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
