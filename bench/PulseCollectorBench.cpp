// The duty-cycle and RPM blocks on a 10^7-sample Float64 pulse signal (period 40 samples,
// 30 % duty, a 60-2 wheel for the RPM block), each beside a plain pass over the same samples
// that counts the samples above the mid level; and the data collector placing blocks of
// 10^6 samples into a full buffer of 2·10^6 (right to left, scrolling on: the whole buffer
// moves, 16 MB) and into one of 2·10^6 written round (left to right, overwriting: the
// block's 8 MB), each beside a memmove of the bytes it moves. Each
// block figure is one new-data change of its input handled by the block. Run with
// interleaved repetitions, e.g.
//   --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
// and compare the medians; the items-per-second counter gives the samples per second.
#include "BenchSource.h"
#include "common/AppIni.h"
#include "common/RangeVariant.h"
#include "processing/blocks/TIODataCollector.h"
#include "processing/blocks/TIODutyCycle.h"
#include "processing/blocks/TIORPM.h"
#include "signals/SignalFlags.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace kelvara {
namespace {

constexpr std::int64_t Count = 10'000'000;
constexpr std::int64_t CollectorBlock = 1'000'000;

TComPtr<bench::TBenchSource> NewInput(std::vector<double> samples)
{
    RegisterRangeVariantType();
    TComPtr<bench::TBenchSource> source(CreateObject<bench::TBenchSource>());
    source->Samples = std::move(samples);
    source->SetDataTypeSI(0x80000);
    source->SetSampleFrequency(1e6);
    source->SetMinMaxVal(0, 1, true);
    source->SetDataSize(static_cast<std::int64_t>(source->Samples.size()));
    return source;
}

std::vector<double> Pulses()
{
    std::vector<double> samples(static_cast<std::size_t>(Count));
    for (std::int64_t i = 0; i < Count; ++i) {
        samples[static_cast<std::size_t>(i)] = i % 40 < 12 ? 1.0 : 0.0;
    }
    return samples;
}

std::vector<double> Wheel()
{
    std::vector<double> samples(static_cast<std::size_t>(Count));
    for (std::int64_t i = 0; i < Count; ++i) {
        const std::int64_t tooth = (i / 20) % 60;
        samples[static_cast<std::size_t>(i)] = tooth < 58 && i % 20 < 10 ? 1.0 : 0.0;
    }
    return samples;
}

void PlainPass(benchmark::State &state, const std::vector<double> &samples)
{
    std::vector<double> out(samples.size());
    for (auto _ : state) {
        std::int64_t above = 0;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            above += samples[i] >= 0.5 ? 1 : 0;
            out[i] = static_cast<double>(above);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * Count);
}

void DutyCyclePlain(benchmark::State &state)
{
    PlainPass(state, Pulses());
}

void DutyCycleBlock(benchmark::State &state)
{
    const TComPtr<bench::TBenchSource> input = NewInput(Pulses());
    const TComPtr<TIODutyCycle> block(CreateObject<TIODutyCycle>());
    block->SetMidLevel(0.5);
    (void)block->ConnectSource(input.Get());
    for (auto _ : state) {
        input->Changed(ChangeNewData);
        benchmark::DoNotOptimize(block->Data().data());
    }
    state.SetItemsProcessed(state.iterations() * Count);
    (void)block->DisconnectSources();
}

void RPMPlain(benchmark::State &state)
{
    PlainPass(state, Wheel());
}

void RPMBlock(benchmark::State &state)
{
    const TComPtr<bench::TBenchSource> input = NewInput(Wheel());
    const TComPtr<TIORPM> block(CreateObject<TIORPM>());
    block->SetMidLevel(0.5);
    block->SetHysteresis(0.2);
    block->SetMaxRPM(1e8);
    (void)block->ConnectSource(input.Get());
    for (auto _ : state) {
        input->Changed(ChangeNewData);
        benchmark::DoNotOptimize(block->Data().data());
    }
    state.SetItemsProcessed(state.iterations() * Count);
    (void)block->DisconnectSources();
}

void UseOwnSettings()
{
    static const bool done = [] {
        char folder[] = "/tmp/kelvara-bench-XXXXXX";
        if (::mkdtemp(folder) != nullptr) {
            SetAppIniFileName(Utf8ToWide(std::string(folder) + "/Kelvara.ini"));
        }
        return true;
    }();
    (void)done;
}

// The collector with a buffer of `size` samples, fed blocks of CollectorBlock samples of
// one stream.
void CollectorBlockPlacing(benchmark::State &state,
                           TDataCollectorFillMode mode,
                           TDataCollectorFullOption option,
                           std::int64_t size)
{
    UseOwnSettings();
    std::vector<double> samples(static_cast<std::size_t>(CollectorBlock), 0.25);
    const TComPtr<bench::TBenchSource> input = NewInput(samples);
    const TComPtr<TIODataCollector> block(CreateObject<TIODataCollector>());
    block->SetFullOption(TDataCollectorFullOption::foStop);
    block->SetDataSize(size);
    block->SetFillMode(mode);
    block->SetFullOption(option);
    (void)block->ConnectSource(input.Get());
    input->Changed(ChangeNewData);
    input->Changed(ChangeNewData | ChangeStreamContinues);
    for (auto _ : state) {
        input->Changed(ChangeNewData | ChangeStreamContinues);
        benchmark::DoNotOptimize(block->Buffer().data());
    }
    (void)block->DisconnectSources();
}

void CollectorScrollBlock(benchmark::State &state)
{
    CollectorBlockPlacing(state,
                          TDataCollectorFillMode::fmRightToLeft,
                          TDataCollectorFullOption::foContinue,
                          2 * CollectorBlock);
}

void CollectorOverwriteBlock(benchmark::State &state)
{
    CollectorBlockPlacing(state,
                          TDataCollectorFillMode::fmLeftToRight,
                          TDataCollectorFullOption::foOverwrite,
                          2 * CollectorBlock);
}

// A memmove of the bytes the collector moves for one block.
void MemmoveOf(benchmark::State &state, std::int64_t bytes)
{
    std::vector<std::uint8_t> from(static_cast<std::size_t>(bytes), 1);
    std::vector<std::uint8_t> to(static_cast<std::size_t>(bytes), 0);
    for (auto _ : state) {
        std::memmove(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
    }
}

void CollectorScrollMemmove(benchmark::State &state)
{
    MemmoveOf(state, 2 * CollectorBlock * 8);
}

void CollectorOverwriteMemmove(benchmark::State &state)
{
    MemmoveOf(state, CollectorBlock * 8);
}

BENCHMARK(DutyCyclePlain)->Unit(benchmark::kMillisecond);
BENCHMARK(DutyCycleBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(RPMPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(RPMBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(CollectorScrollMemmove)->Unit(benchmark::kMicrosecond);
BENCHMARK(CollectorScrollBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(CollectorOverwriteMemmove)->Unit(benchmark::kMicrosecond);
BENCHMARK(CollectorOverwriteBlock)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace kelvara
