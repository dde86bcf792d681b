// Blocks per second of a demonstration oscilloscope measuring channel 1 (an internal sine, a
// sink connected, measuring continuously, the manual loop's clock advanced block by block)
// beside the synthesis alone: the channel's signal generator worker making the same block
// over the same axis. Block mode, trigger at the start (time-out 0), fixed range.
#include "BenchInstruments.h"
#include "common/RangeVariant.h"
#include "instruments/InstrumentsRegistration.h"
#include "instruments/demo/TDemoChannel.h"
#include "instruments/demo/TDemoHW.h"
#include "instruments/settings/FixedPoint.h"
#include "instruments/trigger/TInstrumentTriggerSettings.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/ProgramClock.h"
#include "platform/messages/TManualMessageLoop.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <memory>

namespace {

using namespace kelvara;

using bench::TCountingSink;
using bench::TQuietKeepAwake;

// A CS31 demonstration oscilloscope measuring `samples` per block on the manual loop.
struct TBenchScope
{
    TManualMessageLoop Loop;
    TDemoHW *Scope = nullptr;
    TComPtr<IInterface> Hold;
    TCountingSink *Sink = nullptr;
    TComPtr<ISink> SinkRef;

    explicit TBenchScope(std::int64_t samples)
    {
        RegisterRangeVariantType();
        SetCurrentMessageLoop(&Loop);
        SetProgramClock(&Loop);
        RegisterInstruments(std::make_unique<TQuietKeepAwake>());
        RegisterInstrumentsDemo();
        Scope = CreateObject<TDemoHW>(u"CS31");
        Hold = Scope->Self();
        TInstrumentSettings &instrument = *Scope->InstrumentSettingsObject(TSettingsGroup::sgNext);
        (void)instrument.Put(instrument_index::DataSize, samples);
        TChannelSettings &channel =
            *Scope->ChannelObject(0)->ChannelSettingsObject(TSettingsGroup::sgNext);
        (void)channel.Put(channel_index::AutoRanging, 0);
        (void)channel.Put(channel_index::Range, std::int64_t{4} << FixedRangeBits);
        (void)Scope->Trigger()
            ->SettingsObject(TSettingsGroup::sgNext)
            ->Put(instrument_trigger_index::TimeOut, 0);
        Sink = CreateObject<TCountingSink>();
        SinkRef = TComPtr<ISink>(Sink);
        (void)Sink->ConnectSource(Query<ISource>(Scope->ChannelObject(0)->Self()).Get());
        (void)instrument.Put(instrument_index::MeasureCount, -1);
    }
    ~TBenchScope()
    {
        (void)SinkRef->DisconnectSources();
        SinkRef = nullptr;
        Hold = nullptr;
        UnregisterInstruments();
        SetProgramClock(nullptr);
        SetCurrentMessageLoop(nullptr);
    }
    // Moves the clock to the next delivery.
    void NextBlock() { Loop.AdvanceTime(Scope->Timer().Interval()); }
};

void BM_DemoScopeBlocks(benchmark::State &state)
{
    TBenchScope bench(state.range(0));
    for (auto _ : state) {
        bench.NextBlock();
    }
    state.counters["blocks/s"] =
        benchmark::Counter(static_cast<double>(bench.Sink->Blocks), benchmark::Counter::kIsRate);
    state.counters["samples"] = static_cast<double>(
        bench.Scope->InstrumentSettingsObject(TSettingsGroup::sgCur)->GetDataSize());
}

void BM_SynthesisAlone(benchmark::State &state)
{
    TBenchScope bench(state.range(0));
    bench.NextBlock(); // one delivery sets the worker up and builds the axis
    TWorkerSignalGenerator &worker = bench.Scope->DemoChannel(0)->DataGenerator();
    const TComPtr<IJXData> base = bench.Scope->CommonBase();
    std::int64_t blocks = 0;
    for (auto _ : state) {
        TComPtr<IJXData> block;
        worker.Process(block, base.Get());
        benchmark::DoNotOptimize(block.Get());
        ++blocks;
    }
    state.counters["blocks/s"] =
        benchmark::Counter(static_cast<double>(blocks), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_DemoScopeBlocks)->Arg(1)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SynthesisAlone)->Arg(1)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

} // namespace
