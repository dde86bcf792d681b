// The resampling methods over 10^7 Int16 samples: sample-and-hold up by 2 and down by 4,
// linear to Float32 at R = 0.4 and R = 2.5, averaging to Float32 at R = 0.25 and R = 0.4,
// each as one block and streamed in blocks of 64 k samples; and the resampling block fed
// the same stream of 64 k-sample blocks by a source that holds them as data objects. Beside them,
// in the same run: the plain loops that compute the same outputs the simple way (into fresh memory,
// as the methods write into new arrays), a memset of the up-sampled output's bytes into fresh
// memory and a read of the input's bytes. The allocator keeps freed blocks up to 32 MB on its heap
// on both sides; larger outputs come from fresh pages on both sides.
#include "common/RangeVariant.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/TJXDataLinear.h"
#include "data/objects/TJXDataNumeric.h"
#include "processing/workers/ProcessingWorkersRegistration.h"
#include "processing/workers/TIOResample.h"
#include "processing/workers/TWorkerResample.h"
#include "processing/workers/TWorkerResamplingMethodAverage.h"
#include "processing/workers/TWorkerResamplingMethodConstant.h"
#include "processing/workers/TWorkerResamplingMethodLinear.h"
#include "signals/ISource2.h"
#include "signals/SignalFlags.h"
#include "signals/TCustomSource.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace kelvara;

constexpr std::int64_t SampleCount = 10'000'000;
constexpr std::int64_t StreamBlock = 65'536;

const bool HeapKept = [] {
    return mallopt(M_MMAP_THRESHOLD, 32 << 20) == 1 && mallopt(M_TRIM_THRESHOLD, 1 << 30) == 1;
}();

const std::vector<std::int16_t> &Input()
{
    static const std::vector<std::int16_t> values = [] {
        std::vector<std::int16_t> v(static_cast<std::size_t>(SampleCount));
        std::mt19937_64 random(11);
        for (std::int16_t &x : v) {
            x = static_cast<std::int16_t>(random());
        }
        return v;
    }();
    return values;
}

// Input samples first … last over one axis of step 1 µs, with the flags.
TComPtr<IJXData> Block(std::int64_t first, std::int64_t last, std::uint32_t flags)
{
    static const TComPtr<IArrayNew> all =
        TJXArray::CreateOfRaw(vtInt16, Input().data(), static_cast<std::int32_t>(SampleCount), 0);
    TComPtr<TJXDataLinear> axis = NewData<TJXDataLinear>(true);
    axis->SetDelta(1e-6);
    axis->SetArray(axis->GetArray()->SliceFromTo(first, last));
    TComPtr<TJXDataNumeric> data = NewData<TJXDataNumeric>();
    data->SetArray(all->SliceFromTo(first, last));
    data->SetBase(axis);
    data->SetFlags(flags);
    return data;
}

std::vector<TComPtr<IJXData>>
Blocks(bool bStreamed, std::int64_t size = StreamBlock, std::int64_t count = SampleCount)
{
    std::vector<TComPtr<IJXData>> blocks;
    if (!bStreamed) {
        blocks.push_back(Block(0, count - 1, DataFlagEnds | DataFlagContinuous));
        return blocks;
    }
    for (std::int64_t at = 0; at < count; at += size) {
        const std::int64_t to = std::min(count - 1, at + size - 1);
        const std::uint32_t flags = DataFlagContinuous | (at == 0 ? 0 : DataFlagContinues)
                                    | (to == count - 1 ? DataFlagEnds : 0);
        blocks.push_back(Block(at, to, flags));
    }
    return blocks;
}

template <class M>
void Method(benchmark::State &state, double ratio, bool bStreamed)
{
    if (!HeapKept) {
        state.SkipWithError("the allocator does not keep freed blocks on its heap");
        return;
    }
    const std::vector<TComPtr<IJXData>> blocks = Blocks(bStreamed);
    TComPtr<M> method = NewWorker<M>();
    method->SetRatio(ratio);
    std::int64_t outputs = 0;
    for (auto _ : state) {
        outputs = 0;
        for (const TComPtr<IJXData> &block : blocks) {
            TComPtr<IJXData> result;
            method->Process(result, block.Get());
            outputs += result->GetArray()->GetLength();
            benchmark::DoNotOptimize(result.Get());
        }
    }
    method->Free();
    state.SetItemsProcessed(state.iterations() * outputs);
    state.counters["MSa/s out"] = benchmark::Counter(
        static_cast<double>(state.iterations() * outputs) / 1e6, benchmark::Counter::kIsRate);
}

// Sample-and-hold in plain code: output m takes input m / R, rounded down.
void PlainHold(benchmark::State &state, double ratio)
{
    const std::int16_t *in = Input().data();
    const auto n = static_cast<std::int64_t>(std::ceil(static_cast<double>(SampleCount) * ratio));
    for (auto _ : state) {
        std::unique_ptr<std::int16_t[]> out(new std::int16_t[static_cast<std::size_t>(n)]);
        if (ratio == 2) {
            for (std::int64_t j = 0; j < SampleCount; ++j) {
                out[2 * j] = in[j];
                out[2 * j + 1] = in[j];
            }
        } else {
            const auto step = static_cast<std::int64_t>(1 / ratio);
            for (std::int64_t m = 0; m < n; ++m) {
                out[m] = in[m * step];
            }
        }
        benchmark::DoNotOptimize(out.get());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// Linear interpolation in plain code, to Float32: the same output as the method's, that is
// the input's gain and offset applied and positions within 1e-9 relative (at most 1e-6) of a
// sample taken as that sample.
void PlainLinear(benchmark::State &state, double ratio)
{
    const std::int16_t *in = Input().data();
    const auto n =
        static_cast<std::int64_t>(std::floor(static_cast<double>(SampleCount - 1) * ratio)) + 1;
    double gain = 1;
    double offset = 0;
    benchmark::DoNotOptimize(gain);
    benchmark::DoNotOptimize(offset);
    for (auto _ : state) {
        std::unique_ptr<float[]> out(new float[static_cast<std::size_t>(n)]);
        for (std::int64_t m = 0; m < n; ++m) {
            const double x = static_cast<double>(m) / ratio;
            double j = std::floor(x);
            double f = x - j;
            const double tolerance = std::min(1e-9 * std::max(1.0, std::abs(x)), 1e-6);
            if (f >= 1 - tolerance) {
                j += 1;
                f = 0;
            } else if (f < tolerance) {
                f = 0;
            }
            const auto k = static_cast<std::int64_t>(j);
            const double v = in[k] * gain + offset;
            out[m] = static_cast<float>(f == 0 ? v : v + f * (in[k + 1] * gain + offset - v));
        }
        benchmark::DoNotOptimize(out.get());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// Averaging in plain code, to Float32: output m is the offset plus the input's samples
// times gain * R over [m / R, (m + 1) / R), a sample cut by a boundary shared in proportion,
// the Float32 sum rounded after each addition as the method's is.
void PlainAverage(benchmark::State &state, double ratio)
{
    const std::int16_t *in = Input().data();
    const auto n = static_cast<std::int64_t>(std::floor(static_cast<double>(SampleCount) * ratio));
    double gain = 1;
    double offset = 0;
    benchmark::DoNotOptimize(gain);
    benchmark::DoNotOptimize(offset);
    const double w = gain * ratio;
    const double k = std::nearbyint(1 / ratio);
    const bool bWhole = std::abs(1 / ratio - k) < 1e-9;
    for (auto _ : state) {
        std::unique_ptr<float[]> out(new float[static_cast<std::size_t>(n)]);
        if (bWhole) {
            const auto step = static_cast<std::int64_t>(k);
            for (std::int64_t m = 0; m < n; ++m) {
                float acc = static_cast<float>(offset);
                for (std::int64_t q = 0; q < step; ++q) {
                    acc = static_cast<float>(acc + in[m * step + q] * w);
                }
                out[m] = acc;
            }
        } else {
            std::int64_t j = 0;
            double used = 0; // the part of sample j given to the previous output
            for (std::int64_t m = 0; m < n; ++m) {
                float acc = static_cast<float>(offset);
                if (used > 0) {
                    acc = static_cast<float>(offset + (1 - used) * in[j] * w);
                    ++j;
                }
                const double x = static_cast<double>(m + 1) / ratio;
                double e = std::floor(x);
                double f = x - e;
                const double tolerance = std::min(1e-9 * std::max(1.0, std::abs(x)), 1e-6);
                if (f >= 1 - tolerance) {
                    e += 1;
                    f = 0;
                } else if (f < tolerance) {
                    f = 0;
                }
                const auto end = static_cast<std::int64_t>(e);
                for (; j < end; ++j) {
                    acc = static_cast<float>(acc + in[j] * w);
                }
                if (f > 0) {
                    acc = static_cast<float>(acc + f * in[j] * w);
                }
                used = f;
                out[m] = acc;
            }
        }
        benchmark::DoNotOptimize(out.get());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The bytes of the doubled output written by memset into fresh memory.
void MemsetOutput(benchmark::State &state)
{
    const std::size_t bytes = static_cast<std::size_t>(2 * SampleCount) * sizeof(std::int16_t);
    for (auto _ : state) {
        std::unique_ptr<char[]> out(new char[bytes]);
        std::memset(out.get(), 1, bytes);
        benchmark::DoNotOptimize(out.get());
    }
    state.SetItemsProcessed(state.iterations() * 2 * SampleCount);
}

// Every byte of the input read once.
void ReadInput(benchmark::State &state)
{
    const auto *words = reinterpret_cast<const std::uint64_t *>(Input().data());
    const std::size_t count = static_cast<std::size_t>(SampleCount) * sizeof(std::int16_t) / 8;
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i < count; ++i) {
            sum += words[i];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * SampleCount);
}

// A source that holds its block as a data object, as instruments and blocks do.
class TBlockSource : public TSignalInterfaced<TCustomSource, ISource2>
{
public:
    TComPtr<IJXData> GetData() override { return Data; }
    void Announce(std::uint32_t dwChanges) { Changed(dwChanges); }

    TComPtr<IJXData> Data;

protected:
    TCustomSignal *NewInstance() const override { return CreateObject<TBlockSource>(); }
};

// The averaging block at R = 0.25 fed blocks of `size` samples over the first `count` samples
// by its source, one stream per iteration; with bPerBlock, its time is reported per block.
void BlockPath(benchmark::State &state, std::int64_t size, std::int64_t count, bool bPerBlock)
{
    if (!HeapKept) {
        state.SkipWithError("the allocator does not keep freed blocks on its heap");
        return;
    }
    RegisterRangeVariantType();
    if (TWorkerResample::AvailableMethods().GetCount() == 0) {
        RegisterProcessingWorkers();
    }
    const std::vector<TComPtr<IJXData>> blocks = Blocks(true, size, count);
    auto *source = CreateObject<TBlockSource>();
    const TComPtr<ISource> sourceRef(static_cast<TCustomSource *>(source));
    auto *block = CreateObject<TIOResample>();
    const TComPtr<IMIMO> blockRef(static_cast<IMIMO *>(block));
    block->SetMethodUp(0x100047);
    block->WorkerResample()->SetRatio(0.25);
    source->Data = blocks.front();
    if (blockRef->ConnectSource(sourceRef.Get()) != 0) {
        state.SkipWithError("the block does not take the source");
        return;
    }
    for (auto _ : state) {
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            source->Data = blocks[b];
            source->Announce(ChangeNewData | (b == 0 ? 0 : ChangeStreamContinues)
                             | (b + 1 == blocks.size() ? ChangeStreamEnds : 0));
        }
    }
    (void)blockRef->DisconnectSources();
    if (bPerBlock) {
        state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(blocks.size()));
        state.counters["ns per block"] =
            benchmark::Counter(static_cast<double>(state.iterations() * blocks.size()),
                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    } else {
        state.SetItemsProcessed(state.iterations() * count / 4);
    }
}

// The block fed the streamed blocks of the methods' benchmarks.
void AverageBlockPath(benchmark::State &state)
{
    BlockPath(state, StreamBlock, SampleCount, false);
}

// The fixed cost of one block: averaging at R = 0.25 over the first 2^20 samples cut into
// blocks of 256, per block. Beside it, the same samples as one block, per 256 samples.
void AverageShortBlocks(benchmark::State &state, bool bStreamed)
{
    constexpr std::int64_t Count = 1 << 20;
    constexpr std::int64_t Size = 256;
    const std::vector<TComPtr<IJXData>> blocks = Blocks(bStreamed, Size, Count);
    TComPtr<TWorkerResamplingMethodAverage> method = NewWorker<TWorkerResamplingMethodAverage>();
    method->SetRatio(0.25);
    for (auto _ : state) {
        for (const TComPtr<IJXData> &block : blocks) {
            TComPtr<IJXData> result;
            method->Process(result, block.Get());
            benchmark::DoNotOptimize(result.Get());
        }
    }
    method->Free();
    state.SetItemsProcessed(state.iterations() * (Count / Size));
    state.counters["ns per block"] =
        benchmark::Counter(static_cast<double>(state.iterations() * (Count / Size)),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Hold(benchmark::State &state, double ratio, bool bStreamed)
{
    Method<TWorkerResamplingMethodConstant>(state, ratio, bStreamed);
}

void Linear(benchmark::State &state, double ratio, bool bStreamed)
{
    Method<TWorkerResamplingMethodLinear>(state, ratio, bStreamed);
}

void Average(benchmark::State &state, double ratio, bool bStreamed)
{
    Method<TWorkerResamplingMethodAverage>(state, ratio, bStreamed);
}

BENCHMARK_CAPTURE(Hold, Up2, 2.0, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Hold, Up2Streamed, 2.0, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlainHold, Up2, 2.0)->Unit(benchmark::kMillisecond);
BENCHMARK(MemsetOutput)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Hold, Down4, 0.25, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Hold, Down4Streamed, 0.25, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlainHold, Down4, 0.25)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadInput)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Linear, 04, 0.4, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Linear, 04Streamed, 0.4, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlainLinear, Linear04, 0.4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Linear, 25, 2.5, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Linear, 25Streamed, 2.5, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlainLinear, Linear25, 2.5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Average, 025, 0.25, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Average, 025Streamed, 0.25, true)->Unit(benchmark::kMillisecond);
BENCHMARK(AverageBlockPath)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlainAverage, Average025, 0.25)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Average, 04, 0.4, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlainAverage, Average04, 0.4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AverageShortBlocks, Streamed, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AverageShortBlocks, OneBlock, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BlockPath, ShortBlocks, 256, 1 << 20, true)->Unit(benchmark::kMillisecond);

} // namespace
