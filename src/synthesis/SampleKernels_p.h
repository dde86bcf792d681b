// The sample loops of GenerateSamples. Included by SampleEngineImpl_p.h once per
// instruction set, inside a namespace of its own and after every header it needs; so it
// has no include guard and includes only its parts, which are written the same way, in the
// order they build on each other.

// Fractions, roundings and output stages.
#include "synthesis/SampleKernelStages_p.h"
// Places and runs of one place.
#include "synthesis/SampleKernelPlaces_p.h"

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

// The triangle's fixed-point steps.
#include "synthesis/SampleKernelTriangleSteps_p.h"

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
