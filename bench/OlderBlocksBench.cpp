// The older processing blocks on 10^7-sample Float64 inputs, each beside a plain loop with
// the same arithmetic in the same run: add/subtract of two inputs of equal rates and of rates
// 3:1 (aligned reading), gain/offset and the low pass. Each block figure is one new-data
// change of its input handled by the block (the output's array is already sized). Run with
// interleaved repetitions, e.g.
//   --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
// and compare the medians.
#include "BenchSource.h"
#include "common/RangeVariant.h"
#include "processing/blocks/TIOArithmetic.h"
#include "processing/blocks/TIOGainOffset.h"
#include "processing/blocks/TIOSingleInput.h"
#include "signals/SignalFlags.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace kelvara {
namespace {

constexpr std::int64_t Count = 10'000'000;

TComPtr<bench::TBenchSource> NewInput(double rate)
{
    RegisterRangeVariantType();
    TComPtr<bench::TBenchSource> source(CreateObject<bench::TBenchSource>());
    source->Samples.resize(static_cast<std::size_t>(Count));
    for (std::int64_t i = 0; i < Count; ++i) {
        source->Samples[static_cast<std::size_t>(i)] = std::sin(static_cast<double>(i) * 1e-3);
    }
    source->SetDataTypeSI(0x80000);
    source->SetSampleFrequency(rate);
    source->SetMinMaxVal(-1, 1, true);
    source->SetDataSize(Count);
    return source;
}

template <class T>
TComPtr<T> NewBlock()
{
    return TComPtr<T>(CreateObject<T>());
}

void AddSubtractBlock(benchmark::State &state, double secondRate)
{
    const TComPtr<bench::TBenchSource> a = NewInput(3000);
    const TComPtr<bench::TBenchSource> b = NewInput(secondRate);
    const TComPtr<TIOAddSubtract> block = NewBlock<TIOAddSubtract>();
    block->SetMask32(2);
    (void)block->ConnectSource(a.Get());
    (void)block->ConnectSource(b.Get());
    for (auto _ : state) {
        a->Changed(ChangeNewData);
        benchmark::DoNotOptimize(block->Data().data());
    }
    (void)block->DisconnectSources();
}

void AddSubtractPlain(benchmark::State &state, double secondRate)
{
    const TComPtr<bench::TBenchSource> a = NewInput(3000);
    const TComPtr<bench::TBenchSource> b = NewInput(secondRate);
    std::vector<double> out(static_cast<std::size_t>(Count));
    const double *x = a->Samples.data();
    const double *y = b->Samples.data();
    const double f = secondRate / 3000;
    for (auto _ : state) {
        if (f == 1) {
            for (std::int64_t i = 0; i < Count; ++i) {
                out[static_cast<std::size_t>(i)] = x[i] - y[i];
            }
        } else {
            for (std::int64_t i = 0; i < Count; ++i) {
                out[static_cast<std::size_t>(i)] =
                    x[i] - y[static_cast<std::int64_t>(static_cast<double>(i) * f)];
            }
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

void BM_AddSubtractEqualRatesBlock(benchmark::State &state)
{
    AddSubtractBlock(state, 3000);
}
void BM_AddSubtractEqualRatesPlain(benchmark::State &state)
{
    AddSubtractPlain(state, 3000);
}
void BM_AddSubtractRates3To1Block(benchmark::State &state)
{
    AddSubtractBlock(state, 1000);
}
void BM_AddSubtractRates3To1Plain(benchmark::State &state)
{
    AddSubtractPlain(state, 1000);
}

void BM_GainOffsetBlock(benchmark::State &state)
{
    const TComPtr<bench::TBenchSource> input = NewInput(1000);
    const TComPtr<TIOGainOffset> block = NewBlock<TIOGainOffset>();
    block->SetInputOffset(0.25);
    block->SetGain(-2);
    block->SetOutputOffset(3);
    (void)block->ConnectSource(input.Get());
    for (auto _ : state) {
        input->Changed(ChangeNewData);
        benchmark::DoNotOptimize(block->Data().data());
    }
    (void)block->DisconnectSources();
}

void BM_GainOffsetPlain(benchmark::State &state)
{
    const TComPtr<bench::TBenchSource> input = NewInput(1000);
    std::vector<double> out(static_cast<std::size_t>(Count));
    const double *x = input->Samples.data();
    const double gain = -2;
    const double offset = gain * 0.25 + 3;
    for (auto _ : state) {
        for (std::int64_t i = 0; i < Count; ++i) {
            out[static_cast<std::size_t>(i)] = offset + gain * x[i];
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

void BM_LowPassBlock(benchmark::State &state)
{
    const TComPtr<bench::TBenchSource> input = NewInput(1000);
    const TComPtr<TIOLowPass> block = NewBlock<TIOLowPass>();
    block->SetFilterFrequency(10);
    (void)block->ConnectSource(input.Get());
    for (auto _ : state) {
        input->Changed(ChangeNewData | ChangeStreamContinues);
        benchmark::DoNotOptimize(block->Data().data());
    }
    (void)block->DisconnectSources();
}

void BM_LowPassPlain(benchmark::State &state)
{
    const TComPtr<bench::TBenchSource> input = NewInput(1000);
    std::vector<double> out(static_cast<std::size_t>(Count));
    const double *x = input->Samples.data();
    const double a = std::exp(-6.283185307179586 * 10 / 1000);
    const double b = 1 - a;
    double y = 0;
    for (auto _ : state) {
        for (std::int64_t i = 0; i < Count; ++i) {
            y = y * a + b * x[i];
            out[static_cast<std::size_t>(i)] = y;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_AddSubtractEqualRatesBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddSubtractEqualRatesPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddSubtractRates3To1Block)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddSubtractRates3To1Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GainOffsetBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GainOffsetPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LowPassBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LowPassPlain)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kelvara
