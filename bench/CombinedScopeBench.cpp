// Measurements per second of two demonstration CS31 oscilloscopes combined into one instrument
// (all four channels with a sink, measuring continuously, the manual loop's clock advanced
// measurement by measurement) beside the same two oscilloscopes measuring on their own, each
// channel with a sink. Block mode, trigger at the start (time-out 0), fixed ranges. A
// measurement is one block of every channel.
#include "BenchInstruments.h"
#include "common/RangeVariant.h"
#include "instruments/InstrumentsRegistration.h"
#include "instruments/combi/TCombiHW.h"
#include "instruments/demo/TDemoCoupler.h"
#include "instruments/demo/TDemoHW.h"
#include "instruments/settings/FixedPoint.h"
#include "instruments/trigger/TInstrumentTriggerSettings.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/ProgramClock.h"
#include "platform/messages/TManualMessageLoop.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using namespace kelvara;

using bench::TCountingSink;
using bench::TQuietKeepAwake;

// Two CS31 oscilloscopes measuring `samples` per block on the manual loop, combined or not.
struct TBenchScopes
{
    // Declared first, so it is destroyed after the other members. It is both the current message
    // loop and the program clock.
    TManualMessageLoop Loop;
    // Raw pointers for calls; the matching references are in Holds, so these must not be used once
    // Holds is cleared.
    std::vector<TDemoHW *> Scopes;
    std::vector<TComPtr<IInterface>> Holds;
    // Stays null when the oscilloscopes measure on their own; NextMeasurement chooses its timer by
    // this.
    TCombiHW *Combi = nullptr;
    TComPtr<IInterface> CombiHold;
    std::vector<TCountingSink *> Sinks;
    std::vector<TComPtr<ISink>> SinkRefs;

    // The order matters: loop and clock are installed before the instruments are registered and
    // created, settings are put before measuring starts, and the start comes last, when every
    // channel has its sink.
    TBenchScopes(std::int64_t samples, bool combined)
    {
        RegisterRangeVariantType();
        SetCurrentMessageLoop(&Loop);
        SetProgramClock(&Loop);
        RegisterInstruments(std::make_unique<TQuietKeepAwake>());
        RegisterInstrumentsDemo();
        for (int i = 0; i < 2; ++i) {
            TDemoHW *scope = CreateObject<TDemoHW>(u"CS31");
            Holds.push_back(scope->Self());
            Scopes.push_back(scope);
            for (std::int32_t c = 0; c < 2; ++c) {
                TChannelSettings &channel =
                    *scope->ChannelObject(c)->ChannelSettingsObject(TSettingsGroup::sgNext);
                (void)channel.Put(channel_index::AutoRanging, 0);
                (void)channel.Put(channel_index::Range, std::int64_t{4} << FixedRangeBits);
            }
            (void)scope->Trigger()
                ->SettingsObject(TSettingsGroup::sgNext)
                ->Put(instrument_trigger_index::TimeOut, 0);
            (void)scope->InstrumentSettingsObject(TSettingsGroup::sgNext)
                ->Put(instrument_index::DataSize, samples);
        }
        // Combined, the sinks listen to the outputs of the combined instrument; otherwise to those
        // of each oscilloscope.
        std::vector<TComPtr<ISource>> channels;
        if (combined) {
            Combi = CreateObject<TCombiHW>();
            CombiHold = Combi->Self();
            std::vector<TComPtr<IInterface>> list(Holds.begin(), Holds.end());
            (void)Combi->AddMultiple(list);
            for (std::int32_t c = 0; c < Combi->GetChannelCount(); ++c) {
                channels.push_back(Combi->GetOutput(c));
            }
        } else {
            for (TDemoHW *scope : Scopes) {
                for (std::int32_t c = 0; c < scope->GetChannelCount(); ++c) {
                    channels.push_back(scope->GetOutput(c));
                }
            }
        }
        for (const TComPtr<ISource> &channel : channels) {
            auto *sink = CreateObject<TCountingSink>();
            // Set before connecting, so that each block a sink counts also has its data taken.
            sink->TakeData = true;
            Sinks.push_back(sink);
            SinkRefs.emplace_back(sink);
            (void)sink->ConnectSource(channel.Get());
        }
        // The coupler takes a trigger moment of 0 for none: the clock starts at 1 ms.
        Loop.AdvanceTime(1);
        // One start on the combined instrument covers both oscilloscopes; on their own, each needs
        // its own start.
        if (combined) {
            Combi->SetMeasureCount(-1);
        } else {
            for (TDemoHW *scope : Scopes) {
                scope->SetMeasureCount(-1);
            }
        }
        Loop.AdvanceTime(0);
    }
    // Undoes the setup backwards. Sinks are disconnected while the instruments still exist, and
    // the combined instrument's reference goes before those of its oscilloscopes. Clock and loop
    // are unset last, since both point at the Loop member that is about to be destroyed.
    ~TBenchScopes()
    {
        for (auto &sink : SinkRefs) {
            (void)sink->DisconnectSources();
        }
        SinkRefs.clear();
        CombiHold = nullptr;
        Holds.clear();
        UnregisterInstruments();
        SetProgramClock(nullptr);
        SetCurrentMessageLoop(nullptr);
    }
    // Moves the clock to the next delivery of every channel.
    void NextMeasurement()
    {
        std::int64_t interval = 0;
        // Combined, the interval comes from the timer of the first oscilloscope's coupler. If that
        // coupler isn't a TDemoCoupler, the interval stays 0 and the clock doesn't move.
        if (Combi) {
            if (const auto *coupler = dynamic_cast<TDemoCoupler *>(Scopes.front()->GetCoupler().Get())) {
                interval = coupler->Timer().Interval();
            }
        } else {
            for (TDemoHW *scope : Scopes) {
                // The longest interval lets the slower oscilloscope deliver too: with 20 and 30
                // the clock moves by 30.
                interval = std::max(interval, scope->Timer().Interval());
            }
        }
        Loop.AdvanceTime(interval);
    }
    // The lowest block count over the sinks, as a measurement is complete only when every channel
    // has its block: counts of 10, 10, 9 and 10 give 9. Needs at least one sink, which the
    // constructor provides.
    std::int64_t Measurements() const
    {
        std::int64_t fewest = Sinks.front()->Blocks;
        for (const TCountingSink *sink : Sinks) {
            fewest = std::min(fewest, sink->Blocks);
        }
        return fewest;
    }
};

void Measure(benchmark::State &state, bool combined)
{
    // Built outside the timed loop, so registering, creating and connecting don't count; each
    // iteration is one clock step.
    TBenchScopes bench(state.range(0), combined);
    for (auto _ : state) {
        bench.NextMeasurement();
    }
    // kIsRate divides the count by the measured time. It uses blocks that really arrived, not
    // iterations, so a step without a delivery doesn't raise the figure.
    state.counters["measurements/s"] =
        benchmark::Counter(static_cast<double>(bench.Measurements()), benchmark::Counter::kIsRate);
}

void BM_CombinedScopes(benchmark::State &state)
{
    Measure(state, true);
}

void BM_SeparateScopes(benchmark::State &state)
{
    Measure(state, false);
}

// One sample per block leaves mostly the fixed cost of a measurement; a million adds the cost of
// the samples themselves.
BENCHMARK(BM_SeparateScopes)->Arg(1)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CombinedScopes)->Arg(1)->Arg(1000000)->Unit(benchmark::kMicrosecond);

} // namespace
