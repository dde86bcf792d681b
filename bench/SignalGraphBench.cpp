/*
 * Measures what a signal graph adds to each block: the time and heap allocations from a source
 * announcing a block until a sink behind one worker block has heard it. The worker only hands its
 * input on, so what remains is the cost of the chain itself. A call through a function pointer and
 * a memcpy of the same block size serve as references. The replaced operators new feed the shared
 * counter, which the chain benchmark reads before and after its loop.
 */
#include "BenchSource.h"
#include "common/RangeVariant.h"
#include "common/SampleRoutines.h"
#include "signals/TCustomSink.h"
#include "signals/TCustomWorkerSISO.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

std::atomic<std::int64_t> gAllocations{0};

} // namespace

// Counts the heap allocations of the program, for the allocations per block.
void *operator new(std::size_t size)
{
    // Only the total matters and no other data is ordered by it, so relaxed order is enough.
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    // malloc may return null for size 0, which would look like exhausted memory; asking for one
    // byte avoids that.
    if (void *p = std::malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}
void *operator new[](std::size_t size)
{
    // Forwards to the single-object form, so an array is counted once.
    return operator new(size);
}
// The memory comes from malloc, so each form of delete replaced here has to end in free.
void operator delete(void *p) noexcept
{
    std::free(p);
}
void operator delete[](void *p) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void *p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

using namespace kelvara;

using bench::TBenchSource;

// Hands its input on as its result.
class TIdentityWorker : public TJXDataWorkerSISO
{
protected:
    void DoWork() override { *GetOutput(0) = GetInput(0); }
};

// Counts the change notifications of its source.
class TCountingSink : public TCustomSink
{
public:
    std::int64_t Count = 0;

protected:
    TCustomSignal *NewInstance() const override { return CreateObject<TCountingSink>(); }
    void SourceChanged(ISource *aSource, std::uint32_t dwChanges) override
    {
        // Counts before passing the change on, so Count is already raised while the base class
        // handles it.
        ++Count;
        TCustomSink::SourceChanged(aSource, dwChanges);
    }
};

std::vector<double> GridSamples(std::size_t count)
{
    std::vector<double> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The multiplier is odd, so 65536 consecutive indices visit each of the 65536 steps
        // exactly once, in scattered order. Index 0 gives -1, index 1 gives step 31153 or about
        // -0.049; the largest value is one step below 1.
        samples[i] = -1 + double((i * 2654435761u) % 65536) * (2.0 / 65536);
    }
    return samples;
}

void NoOp() {}
// The pointer itself is volatile, so it is loaded again for each call and the compiler cannot
// inline the empty function.
void (*volatile gNoOp)() = &NoOp;

void BM_FunctionPointerCall(benchmark::State &state)
{
    for (auto _ : state) {
        gNoOp();
    }
}

void BM_MemcpyBlock(benchmark::State &state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<double> src = GridSamples(count);
    std::vector<double> dst(count);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), count * sizeof(double));
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(count * sizeof(double)));
}

// Source -> one-input block with the identity worker -> data output -> counting sink; one
// iteration is the source announcing a complete block until the sink has heard it.
void BM_BlockThroughChain(benchmark::State &state)
{
    RegisterRangeVariantType();
    const auto count = static_cast<std::size_t>(state.range(0));
    const TComPtr<ISource> sourceRef(CreateObject<TBenchSource>());
    auto *source = static_cast<TBenchSource *>(sourceRef.Get());
    source->Samples = GridSamples(count);
    source->SetDataTypeSI(dtFloat64);
    source->SetDataSize(static_cast<std::int64_t>(count));
    // The range matches GridSamples, whose values lie from -1 to just below 1.
    source->SetMinMaxVal(-1, 1, /*bForce=*/true);
    source->SetResolution(16);
    source->SetSampleFrequency(1e6);
    auto *block = CreateObject<TCustomWorkerSISO>(&NewWorker<TIdentityWorker, TJXDataWorkerSISO>);
    const TComPtr<IMIMO> blockRef(block);
    auto *sink = CreateObject<TCountingSink>();
    const TComPtr<ISink> sinkRef(sink);
    // ConnectSource returns 0 on success. The block is joined to the source first, then the sink
    // to the block's output; a failure of either ends the run before anything is timed.
    if (blockRef->ConnectSource(sourceRef.Get()) != 0
        || sinkRef->ConnectSource(block->GetOutput(0).Get()) != 0) {
        state.SkipWithError("chain not connected");
        return;
    }
    // Taken after the chain is built, so setup allocations do not count towards the average per
    // block.
    const std::int64_t allocationsBefore = gAllocations.load();
    for (auto _ : state) {
        const std::int64_t heard = sink->Count;
        source->Changed(0xA0000000);
        // The count must have risen by exactly one when Changed returns, so a lost, repeated or
        // late notification stops the benchmark.
        if (sink->Count != heard + 1) {
            state.SkipWithError("the sink heard no change");
            break;
        }
    }
    state.counters["allocs/block"] = benchmark::Counter(
        double(gAllocations.load() - allocationsBefore) / double(state.iterations()));
    // Reports the size of the announced block, whether or not its samples are copied on the way,
    // so the rate can be set beside BM_MemcpyBlock.
    state.SetBytesProcessed(state.iterations() * std::int64_t(count * sizeof(double)));
    (void)sinkRef->DisconnectSources();
    (void)blockRef->DisconnectSources();
}

constexpr std::int64_t Mi = 1 << 20;

BENCHMARK(BM_FunctionPointerCall);
BENCHMARK(BM_MemcpyBlock)->Arg(64)->Arg(Mi)->Unit(benchmark::kMicrosecond);
// 64 samples against 1 048 576 (8 MiB of doubles) show whether the cost of the chain depends on
// the block size.
BENCHMARK(BM_BlockThroughChain)->Arg(64)->Arg(Mi)->Unit(benchmark::kMicrosecond);

} // namespace
