// The I2C analyser's decoding pass (no window) over two Float64 lines of 10^8 samples each
// made by the test encoder: 100 kHz at 10 MSa/s, writes of seven bytes to a 7-bit address
// with idle stretches as long as a write (half the time busy), and over two idle lines. Each
// beside a plain read (a summing loop) of both lines' samples. Goals: at least 100 MSa/s per
// thread; at most 3 times the read on the busy lines, at most 1.5 times on the idle ones.
#include "BenchSampleSource.h"
#include "common/RangeVariant.h"
#include "protocols/decoders/TSinkI2CAnalyzer.h"
#include "signals/SignalFlags.h"
#include "support/I2cEncoder.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace kelvara {
namespace {

constexpr std::int64_t SampleCount = 100'000'000;

using bench::TBenchBlockSource;

using TLines = std::pair<std::vector<double>, std::vector<double>>;

// Argument 1: the busy bus, 0: an idle one. Made once for all runs.
const TLines &Bus(bool bBusy)
{
    static const TLines lines[2] = {
        [] {
            TLines idle;
            idle.first.assign(static_cast<std::size_t>(SampleCount), 3.3);
            idle.second.assign(static_cast<std::size_t>(SampleCount), 3.3);
            return idle;
        }(),
        [] {
            test::TI2cEncoder write;
            write.Start().Address7(0x50, false);
            std::uint32_t x = 1;
            for (int i = 0; i < 7; ++i) {
                x = x * 1103515245u + 12345u;
                write.Byte(static_cast<std::uint8_t>(x >> 16));
            }
            write.Stop();
            write.Idle(static_cast<std::int64_t>(write.Scl().size()));
            TLines busy;
            busy.first.reserve(static_cast<std::size_t>(SampleCount));
            busy.second.reserve(static_cast<std::size_t>(SampleCount));
            while (busy.first.size() < static_cast<std::size_t>(SampleCount)) {
                const std::size_t n = std::min(write.Scl().size(),
                                               static_cast<std::size_t>(SampleCount) - busy.first.size());
                busy.first.insert(busy.first.end(), write.Scl().begin(), write.Scl().begin() + static_cast<std::ptrdiff_t>(n));
                busy.second.insert(busy.second.end(), write.Sda().begin(), write.Sda().begin() + static_cast<std::ptrdiff_t>(n));
            }
            return busy;
        }()};
    return lines[bBusy ? 1 : 0];
}

void PlainRead(benchmark::State &state)
{
    const TLines &lines = Bus(state.range(0) != 0);
    for (auto _ : state) {
        double sums[8] = {};
        for (const std::vector<double> *line : {&lines.first, &lines.second}) {
            const double *p = line->data();
            for (std::int64_t i = 0; i < SampleCount; i += 8) {
                for (int k = 0; k < 8; ++k) {
                    sums[k] += p[i + k];
                }
            }
        }
        double total = 0;
        for (const double s : sums) {
            total += s;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * SampleCount);
    state.SetBytesProcessed(state.iterations() * SampleCount * 16);
}

void DecodeI2C(benchmark::State &state)
{
    RegisterRangeVariantType();
    const TLines &lines = Bus(state.range(0) != 0);
    const TComPtr<ISink> ref(static_cast<ISink *>(CreateObject<TSinkI2CAnalyzer>()));
    auto *sink = static_cast<TSinkI2CAnalyzer *>(ref.Get());
    const TComPtr<TBenchBlockSource> scl(CreateObject<TBenchBlockSource>());
    const TComPtr<TBenchBlockSource> sda(CreateObject<TBenchBlockSource>());
    scl->SetSamples(&lines.first);
    sda->SetSamples(&lines.second);
    (void)sink->ConnectSource(scl.Get());
    (void)sink->ConnectSource(sda.Get());
    std::size_t logged = 0;
    for (auto _ : state) {
        // One pass: both lines bring a block that continues the stream.
        scl->HoldChanges(true);
        sda->HoldChanges(true);
        scl->Announce(ChangeNewData | ChangeStreamContinues);
        sda->Announce(ChangeNewData | ChangeStreamContinues);
        scl->ReleaseChanges();
        sda->ReleaseChanges();
        state.PauseTiming();
        logged = sink->Log().Count();
        sink->ClearLog();
        state.ResumeTiming();
    }
    state.counters["lines"] = static_cast<double>(logged);
    state.SetItemsProcessed(state.iterations() * SampleCount);
    state.SetBytesProcessed(state.iterations() * SampleCount * 16);
    (void)sink->DisconnectSources();
}

BENCHMARK(PlainRead)->Arg(1)->Arg(0)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeI2C)->Arg(1)->Arg(0)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kelvara
