// The UART analyser's decoding pass (no window) over 10^8 Float64 samples at 10 MSa/s made by
// the test encoder: 115200 bit/s 8N1 in bursts of 64 characters with idle stretches as long
// as a burst (half the time busy), and over an idle line; mid level and bit rate automatic,
// found by a first pass before the timed ones, which continue the stream. Each beside a
// plain read (a summing loop) of the same samples. Goals: at least 100 MSa/s per thread; at
// most 3 times the read on the busy capture, at most 2 times on the idle one (the automatic
// mid level reads every sample once more).
#include "BenchSampleSource.h"
#include "common/RangeVariant.h"
#include "protocols/decoders/TSinkSerialAnalyzer.h"
#include "signals/SignalFlags.h"
#include "support/UartEncoder.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace kelvara {
namespace {

constexpr std::int64_t SampleCount = 100'000'000;
constexpr int CharactersPerBurst = 64;

using bench::TBenchBlockSource;

// Argument 1: the busy capture, 0: an idle line.
std::vector<double> Capture(bool bBusy)
{
    test::TUartSettings s;
    s.dSampleRate = 10e6;
    s.dBitRate = 115200;
    s.nIdleBefore = 0;
    s.nIdleAfter = 0;
    std::vector<double> samples;
    samples.reserve(static_cast<std::size_t>(SampleCount));
    if (!bBusy) {
        samples.assign(static_cast<std::size_t>(SampleCount), s.dLowVolts);
        return samples;
    }
    std::vector<std::uint32_t> text(CharactersPerBurst);
    std::uint32_t x = 1;
    for (std::uint32_t &c : text) {
        x = x * 1103515245u + 12345u;
        c = (x >> 16) & 0xFF;
    }
    std::vector<double> burst = test::EncodeUart(s, text);
    burst.insert(burst.end(), burst.size(), s.dLowVolts);
    while (samples.size() < static_cast<std::size_t>(SampleCount)) {
        const std::size_t n = std::min(burst.size(), static_cast<std::size_t>(SampleCount) - samples.size());
        samples.insert(samples.end(), burst.begin(), burst.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return samples;
}

void PlainRead(benchmark::State &state)
{
    const std::vector<double> samples = Capture(state.range(0) != 0);
    for (auto _ : state) {
        double sums[8] = {};
        for (std::int64_t i = 0; i < SampleCount; i += 8) {
            for (int k = 0; k < 8; ++k) {
                sums[k] += samples[static_cast<std::size_t>(i + k)];
            }
        }
        double total = 0;
        for (const double s : sums) {
            total += s;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * SampleCount);
    state.SetBytesProcessed(state.iterations() * SampleCount * 8);
}

void DecodeUart(benchmark::State &state)
{
    RegisterRangeVariantType();
    const std::vector<double> samples = Capture(state.range(0) != 0);
    const TComPtr<ISink> ref(static_cast<ISink *>(CreateObject<TSinkSerialAnalyzer>()));
    auto *sink = static_cast<TSinkSerialAnalyzer *>(ref.Get());
    const TComPtr<TBenchBlockSource> source(CreateObject<TBenchBlockSource>());
    source->SetSamples(&samples);
    (void)sink->ConnectSource(source.Get());
    std::size_t lines = 0;
    for (auto _ : state) {
        source->Announce(ChangeNewData | ChangeStreamContinues);
        state.PauseTiming();
        lines = sink->Log().Count();
        sink->Log().Clear();
        state.ResumeTiming();
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.SetItemsProcessed(state.iterations() * SampleCount);
    state.SetBytesProcessed(state.iterations() * SampleCount * 8);
    (void)sink->DisconnectSources();
}

BENCHMARK(PlainRead)->Arg(1)->Arg(0)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeUart)->Arg(1)->Arg(0)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kelvara
