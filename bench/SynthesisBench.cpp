// The sample routine against a plain std::sin loop and std::fill of the same bytes, single
// thread, into a preallocated buffer.
#include "synthesis/DoGenerate.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace {

using kelvara::TSoftGeneratorSignalType;

// Half the swing and the mid level: most of the type's codes, or +-1 for floats.
template <typename T>
double Amplitude()
{
    // The swing stays inside the type's codes: 127.5 ± 120 runs from 7.5 to 247.5 for bytes, and
    // ±30000 leaves room below 32767 for 16-bit samples.
    if constexpr (std::is_same_v<T, std::uint8_t>) {
        return 120.0;
    }
    return std::is_integral_v<T> ? 30000.0 : 1.0;
}
template <typename T>
double Middle()
{
    return std::is_same_v<T, std::uint8_t> ? 127.5 : 0.0;
}

// One call fills the whole block. The noise and offset arguments choose the case, while the
// remaining parameters stay the same for every signal.
template <typename T>
void Generate(T *out, int count, TSoftGeneratorSignalType type, double noise, double offset)
{
    double rangeMin = 0.0;
    double rangeMax = 0.0;
    // Only floating-point types need an explicit range. With an offset of 1e6 and an amplitude of
    // 1 the values lie between 999999 and 1000001, all above 1.0. For integers both limits stay
    // zero, and the same offset lies far beyond their largest code.
    if (!std::is_integral_v<T> && offset != 0.0) {
        rangeMin = -1.0; // a range the whole block lies beyond
        rangeMax = 1.0;
    }
    // The phase is local, so each call starts from zero and every iteration gets the same input.
    double phase = 0.0;
    const std::uint8_t *none = nullptr;
    // The branch is resolved at compile time, so each sample type instantiates only its own
    // routine.
    if constexpr (std::is_integral_v<T>) {
        kelvara::DoGenerate_I(none,
                              out,
                              count,
                              rangeMin,
                              rangeMax,
                              type,
                              0.0,
                              0.001234,
                              phase,
                              Amplitude<T>(),
                              Middle<T>() + offset,
                              0.5,
                              noise);
    } else {
        kelvara::DoGenerate_F(none,
                              out,
                              count,
                              rangeMin,
                              rangeMax,
                              type,
                              0.0,
                              0.001234,
                              phase,
                              Amplitude<T>(),
                              Middle<T>() + offset,
                              0.5,
                              noise);
    }
}

template <typename T>
void Run(benchmark::State &state, TSoftGeneratorSignalType type, double noise, double offset)
{
    const int count = static_cast<int>(state.range(0));
    // Allocated and zeroed before the timed loop, so neither the allocation nor the first touch of
    // its pages is measured.
    std::vector<T> out(count);
    for (auto _ : state) {
        Generate(out.data(), count, type, noise, offset);
        // Nothing reads the samples, so these two calls make the buffer observable and keep the
        // stores from being removed.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

template <typename T>
void BM_Sine(benchmark::State &state)
{
    Run<T>(state, kelvara::sgstSine, 0.0, 0.0);
}
template <typename T>
void BM_SineNoise(benchmark::State &state)
{
    // Noise scales with the signal: 1.2 for bytes, 300 for 16-bit samples and 0.01 for floats.
    Run<T>(state, kelvara::sgstSine, 0.01 * Amplitude<T>(), 0.0);
}
template <typename T>
void BM_Triangle(benchmark::State &state)
{
    Run<T>(state, kelvara::sgstTriangle, 0.0, 0.0);
}
template <typename T>
void BM_Square(benchmark::State &state)
{
    Run<T>(state, kelvara::sgstSquare, 0.0, 0.0);
}
template <typename T>
void BM_NoiseSignal(benchmark::State &state)
{
    // The signal type asks for noise here; the separate noise argument stays zero.
    Run<T>(state, kelvara::sgstNoise, 0.0, 0.0);
}
template <typename T>
void BM_WholeBlockFill(benchmark::State &state)
{
    Run<T>(state, kelvara::sgstSine, 0.0, 1e6);
}

// Reference: A * sin(w * n + phi) + O, integers through std::nearbyint.
template <typename T>
void BM_StdSinLoop(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    std::vector<T> out(count);
    const double a = Amplitude<T>();
    // Radians per sample, about 0.00775, which gives a period of about 810 samples.
    const double w = 2.0 * 3.141592653589793 * 0.001234;
    for (auto _ : state) {
        for (int n = 0; n < count; ++n) {
            const double v = a * std::sin(w * n + 0.1) + Middle<T>();
            if constexpr (std::is_integral_v<T>) {
                // Rounding comes before the cast, which alone would cut toward zero: 247.5 becomes
                // 248 rather than 247.
                out[n] = static_cast<T>(std::nearbyint(v));
            } else {
                out[n] = static_cast<T>(v);
            }
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// Reference: std::fill of the same bytes.
template <typename T>
void BM_StdFill(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    std::vector<T> out(count);
    for (auto _ : state) {
        // T(1) gives the value the element type, so no conversion is needed per element.
        std::fill(out.begin(), out.end(), T(1));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// Registers one benchmark template for four sample types at 65,536 and 16,777,216 samples, so
// buffers range from 64 KiB of bytes to 128 MiB of doubles. The last line has no semicolon because
// each use supplies it.
#define SYNTHESIS_BENCH(Name)                                                                      \
    BENCHMARK_TEMPLATE(Name, float)->Arg(1 << 16)->Arg(1 << 24);                                   \
    BENCHMARK_TEMPLATE(Name, double)->Arg(1 << 16)->Arg(1 << 24);                                  \
    BENCHMARK_TEMPLATE(Name, std::int16_t)->Arg(1 << 16)->Arg(1 << 24);                            \
    BENCHMARK_TEMPLATE(Name, std::uint8_t)->Arg(1 << 16)->Arg(1 << 24)

SYNTHESIS_BENCH(BM_Sine);
SYNTHESIS_BENCH(BM_SineNoise);
SYNTHESIS_BENCH(BM_Triangle);
SYNTHESIS_BENCH(BM_Square);
SYNTHESIS_BENCH(BM_NoiseSignal);
SYNTHESIS_BENCH(BM_WholeBlockFill);
SYNTHESIS_BENCH(BM_StdSinLoop);
SYNTHESIS_BENCH(BM_StdFill);

} // namespace
