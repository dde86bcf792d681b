// Level detection of a 10^8-sample CAN capture (10 MSa/s, 500 kbit/s, random base and
// extended frames at about half the bus load), made by the test encoders, as Float64, Float32
// and Int8 codes, and of an idle capture of the same length; each beside a plain read (a
// summing loop) of the same bytes in the same run. Goals: at most 3 times the read on the
// busy capture, at most 1.5 times on the idle one.
#include "CanCaptures.h"
#include "protocols/decoders/TWorkerDetectLevels.h"

#include <benchmark/benchmark.h>

namespace kelvara {
namespace {

using namespace bench_can;

template <class T>
TComPtr<IJXData> Capture(bool bBusy)
{
    return bench_can::Capture<T>(bBusy ? cpHalfLoad : cpIdle);
}

template <class T>
void PlainRead(benchmark::State &state)
{
    const TComPtr<IJXData> data = Capture<T>(state.range(0) != 0);
    bench_can::PlainRead<T>(state, data.Get());
    state.SetBytesProcessed(state.iterations() * SampleCount * static_cast<std::int64_t>(sizeof(T)));
}

template <class T>
void DetectLevels(benchmark::State &state)
{
    const TComPtr<IJXData> data = Capture<T>(state.range(0) != 0);
    std::int64_t sections = 0;
    for (auto _ : state) {
        const TComPtr<IJXData> result = TWorkerDetectLevels::Perform(data.Get(), 0.7, 0.7);
        sections = result->GetArray()->GetLength();
        benchmark::DoNotOptimize(result.Get());
    }
    state.counters["sections"] = static_cast<double>(sections);
    state.SetItemsProcessed(state.iterations() * SampleCount);
    state.SetBytesProcessed(state.iterations() * SampleCount * static_cast<std::int64_t>(sizeof(T)));
}

// Argument 1: the busy capture, 0: the idle one.
#define KELVARA_LEVEL_BENCH(T)                                                                    \
    BENCHMARK(PlainRead<T>)->Arg(1)->Arg(0)->Iterations(5)->Unit(benchmark::kMillisecond);        \
    BENCHMARK(DetectLevels<T>)->Arg(1)->Arg(0)->Iterations(5)->Unit(benchmark::kMillisecond);
KELVARA_LEVEL_BENCH(double)
KELVARA_LEVEL_BENCH(float)
KELVARA_LEVEL_BENCH(std::int8_t)

} // namespace
} // namespace kelvara
