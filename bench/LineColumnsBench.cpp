// The line column kernel in minimum/maximum mode (10^8 samples on 1920 columns) beside a
// plain vectorised read of the same bytes, single thread.
#include "FrameCopy.h"
#include "common/SampleRoutines.h"
#include "display/lines/kernels/LineColumns.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

using namespace kelvara;

// Times CalculateDrawArray reducing a seeded noisy sine to 1920 columns, once from Float64 and
// once from Int16 samples, and times bench::ReadAll over the same buffers. Both sample vectors are
// built on first use, kept until the program ends and shared by the kernel and read benchmarks;
// the Int16 one is derived from the Float64 one. Each benchmark fetches its vector before its
// timing loop, so building is not timed, and reports the bytes per pass so that the two rates
// compare directly.
constexpr std::size_t SampleCount = 100'000'000;
constexpr int Columns = 1920;

// A sine of 50 periods plus uniform noise, seeded.
const std::vector<double> &Float64Samples()
{
    static const std::vector<double> samples = [] {
        std::mt19937_64 random(11);
        std::uniform_real_distribution<double> noise(-0.1, 0.1);
        std::vector<double> v(SampleCount);
        for (std::size_t i = 0; i < v.size(); ++i) {
            v[i] = 0.8 * std::sin(6.283185307179586 * 50.0 * double(i) / double(SampleCount))
                   + noise(random);
        }
        return v;
    }();
    return samples;
}

const std::vector<std::int16_t> &Int16Samples()
{
    static const std::vector<std::int16_t> samples = [] {
        const std::vector<double> &f = Float64Samples();
        std::vector<std::int16_t> v(f.size());
        for (std::size_t i = 0; i < v.size(); ++i) {
            // The sine peaks at 0.8 and the noise adds at most 0.1, so the largest magnitude is
            // 0.9 * 32000 = 28800, which fits 16 bits without wrapping.
            v[i] = static_cast<std::int16_t>(std::lround(f[i] * 32000));
        }
        return v;
    }();
    return samples;
}

// T and code must describe the same sample type; nothing here checks the pair. DataSize counts
// samples, while the throughput at the end counts bytes.
template <class T>
void DrawColumns(benchmark::State &state, const std::vector<T> &samples, std::uint32_t code)
{
    TLineSourceInfo info;
    info.Data = samples.data();
    info.DataSize = static_cast<std::int64_t>(samples.size());
    info.DataTypeSI = static_cast<std::int32_t>(code);
    info.MinVal = -1;
    info.MaxVal = 1;
    info.SampleFrequency = 1;
    TLineDrawSettings settings; // no scales: the whole block over the whole width
    // Each of the two arrays starts with one entry per column, and both are created before the
    // loop so that this set-up stays out of the timing.
    TDrawList list{TDrawArray(Columns), TDrawArray(Columns)};
    for (auto _ : state) {
        CalculateDrawArray(list, 600, info, settings);
        benchmark::DoNotOptimize(list[1].data());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(samples.size() * sizeof(T)));
}

void BM_Float64Columns(benchmark::State &state)
{
    DrawColumns(state, Float64Samples(), dtFloat64);
}

void BM_Float64Read(benchmark::State &state)
{
    const std::vector<double> &samples = Float64Samples();
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench::ReadAll(samples.data(), samples.size() * sizeof(double)));
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(samples.size() * sizeof(double)));
}

void BM_Int16Columns(benchmark::State &state)
{
    DrawColumns(state, Int16Samples(), dtInt16);
}

void BM_Int16Read(benchmark::State &state)
{
    const std::vector<std::int16_t> &samples = Int16Samples();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            bench::ReadAll(samples.data(), samples.size() * sizeof(std::int16_t)));
    }
    state.SetBytesProcessed(state.iterations()
                            * std::int64_t(samples.size() * sizeof(std::int16_t)));
}

BENCHMARK(BM_Float64Read)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Float64Columns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Int16Read)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Int16Columns)->Unit(benchmark::kMillisecond);

} // namespace
