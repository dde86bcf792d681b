// The whole CAN decoder chain (TWorkerCANDecoder) on 10^8-sample captures made by the test
// encoders, each beside a plain read (a summing loop) of the same bytes in the same run:
//  (a) 10 MSa/s, 500 kbit/s, random base and extended frames at about half the bus load, as
//      Float64 volts and as Int8 codes under a gain/offset view;
//  (b) 10 MSa/s, 1 Mbit/s (10 samples per bit), frames back to back (about 90 000 frames);
//  (c) an idle capture.
// Goals: at least 100 MSa/s on one thread for every capture and format, at most 3 times the
// read for (a) as Float64 and at most 1.5 times the read for (c).
#include "CanCaptures.h"
#include "protocols/decoders/TWorkerCANDecoder.h"

#include <benchmark/benchmark.h>

namespace kelvara {
namespace {

using namespace bench_can;

template <class T>
void PlainRead(benchmark::State &state)
{
    const TComPtr<IJXData> data = Capture<T>(static_cast<TCapture>(state.range(0)));
    bench_can::PlainRead<T>(state, data.Get());
}

template <class T>
void DecodeCAN(benchmark::State &state)
{
    const auto capture = static_cast<TCapture>(state.range(0));
    const TComPtr<IJXData> data = Capture<T>(capture);
    TComPtr<TWorkerCANDecoder> worker = NewWorker<TWorkerCANDecoder>();
    const TFreeWorkerOnExit freeWorker(worker.Get());
    worker->SetBitRate(BitRateOf(capture));
    std::int64_t frames = 0;
    for (auto _ : state) {
        TComPtr<IJXData> result;
        worker->Process(result, data.Get());
        frames = result ? result->GetArray()->GetLength() : 0;
        benchmark::DoNotOptimize(result.Get());
    }
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(frames * state.iterations()), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations() * SampleCount);
}

// Argument: 0 half load at 500 kbit/s, 1 full load at 1 Mbit/s, 2 idle.
BENCHMARK(PlainRead<double>)->Arg(cpHalfLoad)->Arg(cpFullLoad)->Arg(cpIdle)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeCAN<double>)->Arg(cpHalfLoad)->Arg(cpFullLoad)->Arg(cpIdle)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainRead<std::int8_t>)->Arg(cpHalfLoad)->Arg(cpFullLoad)->Arg(cpIdle)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeCAN<std::int8_t>)->Arg(cpHalfLoad)->Arg(cpFullLoad)->Arg(cpIdle)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kelvara
