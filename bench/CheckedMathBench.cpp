/*
 * Times kelvara::RoundWrap narrowing doubles to 16-bit integers beside a bare nearbyint and cast
 * over the same values, so the difference in items per second is the cost of the checks.
 */
#include "platform/rtl/CheckedMath.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

std::vector<double> Samples()
{
    // The fixed seed gives both benchmarks identical input. The range passes the int16 limits, so
    // about 18% of the values (14 465 of every 80 000) don't fit.
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> value(-40000.0, 40000.0);
    std::vector<double> samples(1 << 20);
    for (double &sample : samples) {
        sample = value(random);
    }
    return samples;
}

// The checked narrowing of a float block into 16-bit elements.
void BM_RoundWrapInt16(benchmark::State &state)
{
    const std::vector<double> samples = Samples();
    std::vector<std::int16_t> out(samples.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < samples.size(); ++i) {
            out[i] = kelvara::RoundWrap<std::int16_t>(samples[i]);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(samples.size()));
}
BENCHMARK(BM_RoundWrapInt16);

// Reference: the same rounding without any check.
void BM_UncheckedRoundInt16(benchmark::State &state)
{
    const std::vector<double> samples = Samples();
    std::vector<std::int16_t> out(samples.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // The step through int64 holds every rounded sample before the narrowing: 40000
            // becomes 40000 - 65536 = -25536.
            out[i] =
                static_cast<std::int16_t>(static_cast<std::int64_t>(std::nearbyint(samples[i])));
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(samples.size()));
}
BENCHMARK(BM_UncheckedRoundInt16);

} // namespace
