/*
 * Times ConvertSamples and ResampleAverage on large arrays, next to a memcpy and a plain sum as
 * references. Inputs are filled ahead of the timed loops, the random ones from fixed seeds, so
 * each run sees the same values and the fill stays out of the time. The conversions report the
 * bytes of their float64 side, which sets them beside the memcpy; the averaging and the sum report
 * input samples.
 */
#include "common/SampleRoutines.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

using namespace kelvara;

// The float64 side of the conversions: 64 MiB.
constexpr std::size_t Samples64MiB = (std::size_t(64) << 20) / sizeof(double);

// Reference of the conversions: memcpy of the 64 MiB of doubles.
void BM_Memcpy64MiB(benchmark::State &state)
{
    std::vector<double> src(Samples64MiB, 1.0);
    // The vector zeroes its elements, so the target pages are already touched when timing starts.
    std::vector<double> dst(Samples64MiB);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size() * sizeof(double));
        benchmark::DoNotOptimize(dst.data());
        // Makes the compiler assume that the memory behind the escaped pointer is read; without
        // the pair the copy could be dropped as dead.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(src.size() * sizeof(double)));
}
BENCHMARK(BM_Memcpy64MiB)->Unit(benchmark::kMillisecond);

void BM_ConvertInt16ToFloat64(benchmark::State &state)
{
    std::vector<std::int16_t> src(Samples64MiB);
    std::mt19937 random(1);
    for (std::int16_t &code : src) {
        // Keeps the low 16 bits of each draw, so codes of both signs from the whole int16 range
        // occur.
        code = std::int16_t(random());
    }
    std::vector<double> dst(Samples64MiB);
    for (auto _ : state) {
        ConvertSamples(
            src.data(), dst.data(), dtInt16, dtFloat64, std::uint32_t(src.size()), -5, 5);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    // Counts the 64 MiB of doubles written, not the 16 MiB of codes read.
    state.SetBytesProcessed(state.iterations() * std::int64_t(dst.size() * sizeof(double)));
}
BENCHMARK(BM_ConvertInt16ToFloat64)->Unit(benchmark::kMillisecond);

// Values beyond both ends of the range, so that both saturations are taken.
void BM_ConvertFloat64ToUInt16(benchmark::State &state)
{
    std::vector<double> src(Samples64MiB);
    std::mt19937_64 random(2);
    // Of the width 2.4, 0.2 lies beyond each end of -1 to 1: about one sample in twelve saturates
    // low and one in twelve high.
    std::uniform_real_distribution<double> value(-1.2, 1.2);
    for (double &sample : src) {
        sample = value(random);
    }
    std::vector<std::uint16_t> dst(Samples64MiB);
    for (auto _ : state) {
        ConvertSamples(
            src.data(), dst.data(), dtFloat64, dtUInt16, std::uint32_t(src.size()), -1, 1);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(src.size() * sizeof(double)));
}
BENCHMARK(BM_ConvertFloat64ToUInt16)->Unit(benchmark::kMillisecond);

constexpr std::size_t ResampleSamples = 10'000'000;

std::vector<double> Signal()
{
    std::vector<double> samples(ResampleSamples);
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> value(-1, 1);
    for (double &sample : samples) {
        sample = value(random);
    }
    return samples;
}

// Reference of the averaging: one plain sum over the same samples.
void BM_SumLoop1e7(benchmark::State &state)
{
    const std::vector<double> src = Signal();
    for (auto _ : state) {
        double sum = 0;
        for (double sample : src) {
            sum += sample;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(src.size()));
}
BENCHMARK(BM_SumLoop1e7)->Unit(benchmark::kMillisecond);

void BM_ResampleAverage1e7To1920(benchmark::State &state)
{
    const std::vector<double> src = Signal();
    std::vector<double> dst(1920);
    for (auto _ : state) {
        // 10 000 000 / 1920 is 5208.33, so the samples do not divide evenly among the outputs.
        ResampleAverage(src.data(), dst.data(), std::int32_t(src.size()), 1920);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(src.size()));
}
BENCHMARK(BM_ResampleAverage1e7To1920)->Unit(benchmark::kMillisecond);

} // namespace
