#include "BenchSource.h"
#include "common/RangeVariant.h"
#include "common/SampleRoutines.h"
#include "signals/TSourceDataBaseCache.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace kelvara;

using bench::TBenchSource;

// Samples on the 4096-step grid of -1..1; with offGridLast the last one lies between two
// codes of the 16-bit grid that 12-bit samples are tested on, which the conversion finds
// only at the end.
std::vector<double> GridSamples(std::size_t count, bool offGridLast)
{
    std::vector<double> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = -1 + double((i * 2654435761u) % 4096) * (2.0 / 4096);
    }
    if (offGridLast) {
        samples.back() += 0.5 * (2.0 / 65536);
    }
    return samples;
}

void BM_MemcpySourceBuffer(benchmark::State &state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<double> src = GridSamples(count, false);
    std::vector<double> dst(count);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), count * sizeof(double));
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(count * sizeof(double)));
}

// The same into a buffer made for each copy, as every new block's array is: on some
// machines the first touch of fresh pages costs more than the copy.
void BM_MemcpyIntoNewBuffer(benchmark::State &state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<double> src = GridSamples(count, false);
    for (auto _ : state) {
        std::unique_ptr<double[]> dst(new double[count]);
        std::memcpy(dst.get(), src.data(), count * sizeof(double));
        benchmark::DoNotOptimize(dst.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(count * sizeof(double)));
}

void GetSourceData(benchmark::State &state, bool offGridLast)
{
    RegisterRangeVariantType();
    const auto count = static_cast<std::size_t>(state.range(0));
    const TComPtr<ISource> ref(CreateObject<TBenchSource>());
    auto *source = static_cast<TBenchSource *>(ref.Get());
    source->Samples = GridSamples(count, offGridLast);
    source->SetDataTypeSI(dtFloat64);
    source->SetDataSize(static_cast<std::int64_t>(count));
    source->SetMinMaxVal(-1, 1, /*bForce=*/true);
    source->SetResolution(12);
    source->SetSampleFrequency(1e6);
    TSourceDataBaseCache cache;
    for (auto _ : state) {
        TComPtr<IJXData> data = cache.GetSourceData(ref.Get(), false, true, nullptr, false);
        if (!data) {
            state.SkipWithError("no data");
            break;
        }
        benchmark::DoNotOptimize(data.Get());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(count * sizeof(double)));
}

void BM_GetSourceDataOnGrid(benchmark::State &state)
{
    GetSourceData(state, false);
}

void BM_GetSourceDataOffGridLast(benchmark::State &state)
{
    GetSourceData(state, true);
}

constexpr std::int64_t Mi = 1 << 20;

BENCHMARK(BM_MemcpySourceBuffer)->Arg(Mi)->Arg(16 * Mi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyIntoNewBuffer)->Arg(Mi)->Arg(16 * Mi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetSourceDataOnGrid)->Arg(Mi)->Arg(16 * Mi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetSourceDataOffGridLast)->Arg(Mi)->Arg(16 * Mi)->Unit(benchmark::kMillisecond);

} // namespace
