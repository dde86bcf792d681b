// The forward real DFT of one record, from the transform up the spectrum chain. The layer's
// transform with a cached plan runs beside the bare FFTW execute of a plan made directly for
// the same buffer, and beside a memcpy of the record; the first use of a length (request to
// ready plan and first result) and the program's own routines are reported beside them.
//
// Every transform works in place on one 64-byte aligned buffer and is not refilled between
// runs: the values only grow (no subnormals arise), and the transforms' cost does not depend
// on them.
#include "platform/vector/RealDft.h"
#include "platform/vector/VecAlloc.h"
#include "platform/vector/VectorLayer.h"
#include "processing/workers/MixedRadixFFT.h"
#include "processing/workers/SpectrumRoutines.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fftw3.h>
#include <memory>
#include <new>
#include <random>

namespace {

using namespace kelvara;

struct TFree
{
    void operator()(double *data) const noexcept { VecFree(data); }
};
using TBuffer = std::unique_ptr<double, TFree>;

// Room for n real values transformed in place, or for n complex values; filled with noise.
TBuffer NoiseBuffer(std::int64_t n, std::size_t doubles)
{
    TBuffer buffer(static_cast<double *>(VecAlloc(doubles * sizeof(double))));
    if (!buffer) {
        throw std::bad_alloc();
    }
    std::mt19937_64 engine(static_cast<std::uint64_t>(n));
    std::uniform_real_distribution<double> spread(-1.0, 1.0);
    for (std::size_t i = 0; i < doubles; ++i) {
        buffer.get()[i] = spread(engine);
    }
    return buffer;
}

std::size_t InPlaceDoubles(std::int64_t n)
{
    return 2 * (static_cast<std::size_t>(n) / 2 + 1);
}

void BM_LayerForward(benchmark::State &state)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    const TBuffer buffer = NoiseBuffer(n, InPlaceDoubles(n));
    double *data = buffer.get();
    {
        const TRealDftPlan plan = PrepareRealDft(n, data, data);
        if (RealDftForward(plan, data, data) != RealDftOk) {
            state.SkipWithError("transform failed");
        }
        for (auto _ : state) {
            benchmark::DoNotOptimize(RealDftForward(plan, data, data));
            benchmark::ClobberMemory();
        }
    }
    // The planner is stopped before the next benchmark plans on this thread.
    FinalizeVectorLayer();
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_FftwExecute(benchmark::State &state)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    const TBuffer buffer = NoiseBuffer(n, InPlaceDoubles(n));
    double *data = buffer.get();
    auto *bins = reinterpret_cast<fftw_complex *>(data);
    const fftw_plan plan = fftw_plan_dft_r2c_1d(n, data, bins, FFTW_ESTIMATE);
    for (auto _ : state) {
        fftw_execute_dft_r2c(plan, data, bins);
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(plan);
    state.SetItemsProcessed(state.iterations() * n);
}

// The layer's transform and the bare execute alternately, each on its own buffer, timed by
// the thread's processor clock: on a busy machine the ratio of the two sums is steadier than
// that of two separate runs. Manual time is the layer's.
double ThreadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void BM_LayerToFftwPaired(benchmark::State &state)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    const TBuffer layerBuffer = NoiseBuffer(n, InPlaceDoubles(n));
    const TBuffer bareBuffer = NoiseBuffer(n, InPlaceDoubles(n));
    double *layerData = layerBuffer.get();
    double *bareData = bareBuffer.get();
    auto *bareBins = reinterpret_cast<fftw_complex *>(bareData);
    double layerTime = 0;
    double bareTime = 0;
    {
        const TRealDftPlan plan = PrepareRealDft(n, layerData, layerData);
        if (RealDftForward(plan, layerData, layerData) != RealDftOk) {
            state.SkipWithError("transform failed");
        }
        // Made while the planner is idle: its plan is ready.
        const fftw_plan bare = fftw_plan_dft_r2c_1d(n, bareData, bareBins, FFTW_ESTIMATE);
        bool layerFirst = true;
        for (auto _ : state) {
            const double t0 = ThreadMilliseconds();
            if (layerFirst) {
                benchmark::DoNotOptimize(RealDftForward(plan, layerData, layerData));
            } else {
                fftw_execute_dft_r2c(bare, bareData, bareBins);
            }
            const double t1 = ThreadMilliseconds();
            if (layerFirst) {
                fftw_execute_dft_r2c(bare, bareData, bareBins);
            } else {
                benchmark::DoNotOptimize(RealDftForward(plan, layerData, layerData));
            }
            const double t2 = ThreadMilliseconds();
            benchmark::ClobberMemory();
            const double layer = layerFirst ? t1 - t0 : t2 - t1;
            layerTime += layer;
            bareTime += layerFirst ? t2 - t1 : t1 - t0;
            state.SetIterationTime(layer / 1e3);
            layerFirst = !layerFirst;
        }
        fftw_destroy_plan(bare);
    }
    FinalizeVectorLayer();
    state.counters["layer_to_fftw"] = benchmark::Counter(layerTime / bareTime);
}

void BM_Memcpy(benchmark::State &state)
{
    const auto n = static_cast<std::int64_t>(state.range(0));
    const TBuffer source = NoiseBuffer(n, static_cast<std::size_t>(n));
    const TBuffer target = NoiseBuffer(n + 1, static_cast<std::size_t>(n));
    for (auto _ : state) {
        std::memcpy(target.get(), source.get(), static_cast<std::size_t>(n) * sizeof(double));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// From the request of a length the cache does not hold to its first result: the planner
// starts, plans and the transform runs once. The counter gives the planner's own time.
void BM_FirstUse(benchmark::State &state)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    const TBuffer buffer = NoiseBuffer(n, InPlaceDoubles(n));
    double *data = buffer.get();
    FinalizeVectorLayer();
    const TRealDftStatistics before = RealDftStatistics();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        {
            const TRealDftPlan plan = PrepareRealDft(n, data, data);
            benchmark::DoNotOptimize(RealDftForward(plan, data, data));
        }
        const auto stop = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
        FinalizeVectorLayer();
    }
    const TRealDftStatistics after = RealDftStatistics();
    state.counters["planning_ms"] = benchmark::Counter(
        std::chrono::duration<double, std::milli>(after.PlanningTime - before.PlanningTime).count()
        / static_cast<double>(after.nPlansMade - before.nPlansMade));
}

// The Fourier transformer's own mixed-radix path: widen the reals, then transform in place.
void BM_OwnMixedRadix(benchmark::State &state)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    const TBuffer buffer = NoiseBuffer(n, 2 * static_cast<std::size_t>(n));
    auto *bins = reinterpret_cast<TComplexDouble *>(buffer.get());
    TPFAPlan plan;
    if (!PFAPlanInit(n, plan)) {
        state.SkipWithError("no plan");
    }
    for (auto _ : state) {
        RealToComplex(buffer.get(), bins, n);
        PFAExecute(bins, bins, n, plan);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The Fourier transformer's own radix-2 path.
void BM_OwnRadix2(benchmark::State &state)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    const TBuffer buffer = NoiseBuffer(n, 2 * static_cast<std::size_t>(n));
    auto *bins = reinterpret_cast<TComplexDouble *>(buffer.get());
    for (auto _ : state) {
        RealToComplex(buffer.get(), bins, n);
        BitReverse(bins, n);
        FFTRadix2(bins, n);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

constexpr std::int64_t Lengths[] = {65536, 1 << 20, 1000000};

void AllLengths(benchmark::internal::Benchmark *b)
{
    for (const std::int64_t n : Lengths) {
        b->Arg(n);
    }
}

BENCHMARK(BM_LayerForward)->Apply(AllLengths)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FftwExecute)->Apply(AllLengths)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayerToFftwPaired)->Apply(AllLengths)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memcpy)->Apply(AllLengths)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstUse)->Arg(1 << 20)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OwnMixedRadix)->Arg(65536)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OwnRadix2)->Arg(65536)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

} // namespace
