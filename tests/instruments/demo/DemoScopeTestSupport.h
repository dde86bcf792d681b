/*
 * Gives the tests a demonstration oscilloscope on a message loop whose time they move themselves,
 * together with sinks that keep what was delivered. The fixture's constructor makes that loop the
 * program's loop and clock and registers the instruments; a test then calls MakeScope, connects
 * sinks, puts settings and advances Loop. The other helpers reach through Scope, which is null
 * until MakeScope has run.
 */
#pragma once

#include "common/RangeVariant.h"
#include "data/objects/JXDataQueries.h"
#include "generator/model/TDemoFG.h"
#include "instruments/InstrumentsRegistration.h"
#include "instruments/TextTablesFixture.h"
#include "instruments/demo/TDemoChannel.h"
#include "instruments/demo/TDemoHW.h"
#include "instruments/settings/FixedPoint.h"
#include "instruments/trigger/TInstrumentTriggerSettings.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/ProgramClock.h"
#include "platform/messages/TManualMessageLoop.h"
#include "platform/rtl/ProgramRandom.h"
#include "platform/system/IKeepAwakeService.h"
#include "signals/ISource2.h"
#include "signals/TCustomSink.h"

#include <string>
#include <vector>

namespace kelvara::test {

// A sink that records every notification with new data: the flags and the block.
class TRecordingSink : public TCustomSink
{
public:
    struct TEntry
    {
        std::uint32_t Changes;
        // The reference keeps the block available after the source has gone on to later ones.
        TComPtr<IJXData> Data;
        std::int64_t Time; // ms of the loop's clock
    };
    std::vector<TEntry> Entries;
    // Set by Connect; a sink created without it records the time 0.
    const TManualMessageLoop *Clock = nullptr;

protected:
    bool Compatible(ISource *) override { return true; }
    void SourceChanged(ISource *aSource, std::uint32_t dwChanges) override
    {
        // The top bit marks new data. Other notifications leave no entry and are just passed to
        // the base class.
        if ((dwChanges & 0x80000000u) != 0) {
            // A source that does not offer ISource2 still gets an entry, with a null block.
            TComPtr<ISource2> source = Query<ISource2>(aSource);
            Entries.push_back({dwChanges,
                               source ? source->GetData() : nullptr,
                               Clock ? Clock->Milliseconds() : 0});
        }
        TCustomSink::SourceChanged(aSource, dwChanges);
    }
};

// Records the keep-awake requests of the sleep prevention.
class TRecordingKeepAwake final : public IKeepAwakeService
{
public:
    explicit TRecordingKeepAwake(std::vector<std::string> *calls)
        : FCalls(calls)
    {}
    bool RequestAwake(bool) override
    {
        FCalls->push_back("busy");
        return true;
    }
    void ReleaseAwake() override { FCalls->push_back("idle"); }

private:
    // Not owned: the list has to outlive the service. The fixture passes its own KeepAwakeCalls.
    std::vector<std::string> *FCalls;
};

// A demonstration oscilloscope (and generator) on the manual loop, with the program's
// start-up of the instrument libraries.
struct DemoScopeFixture : TextTablesFixture
{
    TManualMessageLoop Loop;
    std::vector<std::string> KeepAwakeCalls;
    // A plain pointer for convenience; ScopeHold is the reference that keeps the object alive.
    TDemoHW *Scope = nullptr;
    TComPtr<IInterface> ScopeHold;
    std::vector<TComPtr<ISink>> Sinks;

    DemoScopeFixture()
    {
        RegisterRangeVariantType();
        SetCurrentMessageLoop(&Loop);
        SetProgramClock(&Loop);
        RegisterInstruments(std::make_unique<TRecordingKeepAwake>(&KeepAwakeCalls));
        RegisterInstrumentsDemo();
        // A fixed random state makes the random numbers repeat from run to run.
        SetRandomState(2024);
    }
    // Takes things down from the outside in: the sinks let go of their sources, then the scope is
    // released, and then the instruments are unregistered. The global loop and clock pointers are
    // cleared last, before the member Loop they point to is destroyed.
    ~DemoScopeFixture() override
    {
        for (auto &sink : Sinks) {
            (void)sink->DisconnectSources();
        }
        Sinks.clear();
        ScopeHold = nullptr;
        UnregisterInstruments();
        SetProgramClock(nullptr);
        SetCurrentMessageLoop(nullptr);
    }
    void MakeScope(const WideString &text)
    {
        Scope = CreateObject<TDemoHW>(text);
        ScopeHold = Scope->Self();
    }
    TDemoChannel &Channel(std::int32_t c) { return *Scope->DemoChannel(c); }
    // The default group is taken over at the next start; sgCur reaches the running measurement,
    // for example to stop it through RemainingMeasureCount.
    TInstrumentSettings &Instrument(TSettingsGroup g = TSettingsGroup::sgNext)
    {
        return *Scope->InstrumentSettingsObject(g);
    }
    TCachedSettings &Trigger() { return *Scope->Trigger()->SettingsObject(TSettingsGroup::sgNext); }
    TChannelSettings &ChannelSettings(std::int32_t c)
    {
        return *Scope->ChannelObject(c)->ChannelSettingsObject(TSettingsGroup::sgNext);
    }
    TRecordingSink *Connect(std::int32_t c)
    {
        auto *sink = CreateObject<TRecordingSink>();
        sink->Clock = &Loop;
        // Sinks holds the reference, so the returned pointer is good until the fixture is
        // destroyed.
        Sinks.emplace_back(sink);
        EXPECT_GE(sink->ConnectSource(Query<ISource>(Scope->ChannelObject(c)->Self()).Get()), 0);
        return sink;
    }
    // A demonstration generator of the model, running a sine into channel 0 of the scope.
    struct TGenerator
    {
        TComPtr<IInterface> Hold;
        TComPtr<IFGSettings> Settings;
    };
    TGenerator FeedChannelFromGenerator(const WideString &model, double amplitude, double frequency)
    {
        TDemoFG *generator = CreateObject<TDemoFG>(model);
        TGenerator result{generator->Self(), nullptr};
        generator->GetCurrent(result.Settings);
        result.Settings->SetOutputOn(true);
        result.Settings->SetAmplitude(amplitude);
        result.Settings->SetFrequency(frequency);
        result.Settings->SetOffset(0);
        result.Settings->StartCount(-1);
        // The link comes before the source, because a channel refuses the generator source while
        // no generator is linked.
        Scope->SetDemoGenerator(generator);
        Channel(0).SetDemoSignalSource(TDemoSignalSource::dssFunctionGenerator);
        return result;
    }
    static std::vector<double> Samples(IJXData *data)
    {
        std::vector<double> values;
        auto numeric = Query<IJXDataNumeric>(data);
        auto array = data->GetArray();
        // Both bounds are inclusive and the low one need not be 0: the result is counted from 0,
        // so element k is sample GetLow() + k.
        for (std::int64_t i = array->GetLow(); i <= array->GetHigh(); ++i) {
            values.push_back(numeric->GetValue(i));
        }
        return values;
    }
};

} // namespace kelvara::test
