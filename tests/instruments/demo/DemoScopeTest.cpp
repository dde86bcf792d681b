/*
 * Drives a demonstration oscilloscope on a clock that moves when a test advances it, so trigger
 * moments and block times can be checked exactly. A measuring test writes the settings for the
 * next start, starts the run by putting MeasureCount, advances the loop and then looks at the
 * blocks its sinks recorded. Settings have to be put before MeasureCount, because the start hands
 * them to the device. Other tests need no run: they check signal setters, saving and loading,
 * numbering and cloning. The last test adds a sink that raises during a delivery.
 */
#include "DemoScopeTestSupport.h"
#include "generator/model/GeneratorFakes.h"
#include "instruments/trigger/TChannelTriggerSettings.h"
#include "platform/rtl/Exception.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace kelvara::test {
namespace {

namespace ins = instrument_index;
namespace ch = channel_index;
namespace tri = instrument_trigger_index;
namespace cti = channel_trigger_index;

// The settings hold fixed-point integers, with a different number of fraction bits for
// frequencies, ranges and fine values. The result is dereferenced unchecked, so the value has to
// fit the format.
std::int64_t Hz(double f)
{
    return *FixedFromDouble(f, FixedFrequencyBits);
}
std::int64_t Volt(double v)
{
    return *FixedFromDouble(v, FixedRangeBits);
}
// For settings given as a fraction, such as the trigger level, the hysteresis and the pre-trigger
// part of the record.
std::int64_t Fine(double v)
{
    return *FixedFromDouble(v, FixedFineBits);
}

struct DemoScopeTest : DemoScopeFixture
{
    // The trigger settings of one channel for the next start, as opposed to Trigger(), which holds
    // those of the whole instrument.
    TCachedSettings &ChannelTrigger(std::int32_t c)
    {
        return *Scope->DemoChannel(c)->Trigger()->SettingsObject(TSettingsGroup::sgNext);
    }
    // Channel c: an internal sine of `f` Hz, 2 V, no offset, in the 4 V range.
    void Sine(std::int32_t c, double f, double phase = 0)
    {
        Channel(c).SetSignalTypeDemo(TDemoSignalKind::dkSine);
        Channel(c).SetFrequencyDemo(f);
        Channel(c).SetAmplitudeDemo(2);
        Channel(c).SetOffsetDemo(0);
        Channel(c).SetPhaseDemo(phase);
        // Auto ranging goes off before the range is set, so that it cannot move the range away
        // from 4 V; levels and conversion steps in the tests are worked out from that range.
        EXPECT_EQ(ChannelSettings(c).Put(ch::AutoRanging, 0), S_OK);
        EXPECT_EQ(ChannelSettings(c).Put(ch::Range, Volt(4)), S_OK);
    }
};

TEST_F(DemoScopeTest, BlockTimerWaitsForTheTriggerAndTheRecord)
{
    MakeScope(u"CS31");
    // Rising through 0 V 2 ms after the start (the clock stands at 0).
    Sine(0, 125, -0.25);
    ASSERT_EQ(Instrument().Put(ins::SampleFrequency, Hz(1e6)), S_OK);
    ASSERT_EQ(Instrument().Put(ins::DataSize, 10000), S_OK);
    // Without pre-samples the record begins at the trigger, so sample 0 is the moment of the
    // crossing.
    ASSERT_EQ(Trigger().Put(tri::PreSamples, 0), S_OK);
    // The level is a fraction of the span from −4 V to 4 V: 0.5 lies at 0 V.
    ASSERT_EQ(ChannelTrigger(0).Put(cti::Level, Fine(0.5)), S_OK);
    ASSERT_EQ(ChannelTrigger(0).Put(cti::Hysteresis, Fine(0.01)), S_OK);
    TRecordingSink *sink = Connect(0);
    ASSERT_EQ(Instrument().Put(ins::MeasureCount, 1), S_OK);
    // The phase of −0.25 is made up after a quarter of the 8 ms period, which is 2 ms.
    EXPECT_NEAR(Scope->GetTriggerTime(), 0.002, 1e-9);
    EXPECT_TRUE(Scope->Timer().Enabled());
    // The interval is longer than the 2 ms to the trigger plus the 10 ms record (10000 samples at
    // 1 MHz). The steps of 41 ms and 1 ms show that the block arrives exactly when it runs out.
    EXPECT_EQ(Scope->Timer().Interval(), 42);
    Loop.AdvanceTime(41);
    EXPECT_TRUE(sink->Entries.empty());
    Loop.AdvanceTime(1);
    ASSERT_EQ(sink->Entries.size(), 1u);
    // Near the crossing the sine changes by about 2 · 2π · 125 / 1e6 = 0.0016 V per sample, so
    // 0.02 V allows for about twelve samples of shift.
    EXPECT_NEAR(Query<IJXDataNumeric>(sink->Entries[0].Data)->GetValue(0), 0, 0.02);
}

TEST_F(DemoScopeTest, StreamBlocksContinueTheWaveform)
{
    MakeScope(u"CS31");
    Sine(0, 10, 0.1);
    // Mode 1 is streaming: successive blocks form one continuous record.
    ASSERT_EQ(Instrument().Put(ins::Mode, 1), S_OK);
    ASSERT_EQ(Instrument().Put(ins::SampleFrequency, Hz(1000)), S_OK);
    ASSERT_EQ(Instrument().Put(ins::DataSize, 500), S_OK);
    TRecordingSink *sink = Connect(0);
    // Starting at 7 ms instead of 0 makes the start moment count in the expected phase below.
    Loop.AdvanceTime(7);
    ASSERT_EQ(Instrument().Put(ins::MeasureCount, -1), S_OK);
    // 500 samples at 1000 Hz last 500 ms, so 1000 ms bring two blocks.
    EXPECT_EQ(Scope->Timer().Interval(), 500);
    Loop.AdvanceTime(1000);
    ASSERT_EQ(sink->Entries.size(), 2u);
    // The mask keeps the top three bits. 0x80000000 marks new data; 0x40000000 joins it on the
    // second block, which continues the first.
    EXPECT_EQ(sink->Entries[0].Changes & 0xE0000000u, 0x80000000u);
    EXPECT_EQ(sink->Entries[1].Changes & 0xE0000000u, 0xC0000000u);
    // Both blocks lie on one sine whose phase reference is the run's first trigger moment.
    const double t0 = Scope->TriggerTimeOfStart();
    EXPECT_DOUBLE_EQ(t0, 0.007);
    std::int64_t expectedLow = 0;
    for (const auto &entry : sink->Entries) {
        auto array = entry.Data->GetArray();
        // Sample indices run on through the stream: the first block starts at 0, the second at
        // 500.
        EXPECT_EQ(array->GetLow(), expectedLow);
        expectedLow += 500;
        const std::vector<double> v = Samples(entry.Data.Get());
        for (std::size_t k = 0; k < v.size(); ++k) {
            // The index counts from the start of the run, not of the block. Each value belongs to
            // the middle of its sample interval, hence the 0.5 below: for i = 0 the phase is 0.1 +
            // 0.07 + 0.005 = 0.175, which gives about 1.78 V.
            const double i = static_cast<double>(array->GetLow()) + static_cast<double>(k);
            const double expected =
                2 * std::sin(2 * std::numbers::pi * (0.1 + t0 * 10 + (i + 0.5) * 10 / 1000));
            // 8.0 / 4095 is one conversion step of the span from −4 V to 4 V, about 0.002 V.
            ASSERT_NEAR(v[k], expected, 0.01 + 8.0 / 4095) << i;
        }
    }
}

TEST_F(DemoScopeTest, LevelOutsideTheSignalNeverTriggersUntilForced)
{
    MakeScope(u"CS31");
    Sine(0, 1000);
    // A level of 0.99 lies at −4 + 0.99 · 8 = 3.92 V, far above the 2 V peak of the sine.
    ASSERT_EQ(ChannelTrigger(0).Put(cti::Level, Fine(0.99)), S_OK);
    // With −1 the trigger does not time out, so waiting alone brings no block.
    ASSERT_EQ(Trigger().Put(tri::TimeOut, -1), S_OK);
    TRecordingSink *sink = Connect(0);
    ASSERT_EQ(Instrument().Put(ins::MeasureCount, 1), S_OK);
    // A negative trigger time stands for a trigger that has not been found.
    EXPECT_LT(Scope->GetTriggerTime(), 0);
    EXPECT_FALSE(Scope->IsTriggered());
    Loop.AdvanceTime(5000);
    EXPECT_TRUE(sink->Entries.empty());
    Scope->ForceTrigger();
    EXPECT_TRUE(Scope->IsTriggered());
    // The interval is read after the forced trigger, because until then there is no moment at
    // which the record ends.
    Loop.AdvanceTime(Scope->Timer().Interval());
    EXPECT_EQ(sink->Entries.size(), 1u);
}

TEST_F(DemoScopeTest, ChannelSignalsDefaultsAndSetters)
{
    // The scope can be made from a settings text instead of a model name. Five channels are one
    // more than the four different defaults, so the last row of the table repeats the first.
    MakeScope(u"[Scope]\r\nChannelCount=5\r\n");
    EXPECT_EQ(Scope->GetName(0, TNameFlags{TNameFlag::nfNoNumber}), u"Demo oscilloscope");
    struct TDefault
    {
        TDemoSignalKind Kind;
        double Amplitude, Offset, Symmetry, Phase;
    };
    const TDefault defaults[] = {
        {TDemoSignalKind::dkSine, 2, 1, 0.5, 0},
        {TDemoSignalKind::dkBlock, 5, -1.5, 0.5, 0},
        {TDemoSignalKind::dkTriangle, 1.7, 0.4, 0.5, 23.0 / 24},
        {TDemoSignalKind::dkBlock, 5, -0.2, 0.2, 23.0 / 24},
        {TDemoSignalKind::dkSine, 2, 1, 0.5, 0},
    };
    for (std::int32_t c = 0; c < 5; ++c) {
        const TDemoSignal &s = Channel(c).Signal();
        EXPECT_EQ(s.Kind, defaults[c].Kind);
        EXPECT_EQ(s.Frequency, 100000);
        EXPECT_EQ(s.Amplitude, defaults[c].Amplitude);
        EXPECT_EQ(s.Offset, defaults[c].Offset);
        EXPECT_EQ(s.Symmetry, defaults[c].Symmetry);
        EXPECT_DOUBLE_EQ(s.Phase, defaults[c].Phase);
    }

    // Channel(2) gets its own frequency first and keeps it when Channel(0) changes, while
    // Channel(1) and Channel(4), still at the common 100 kHz, follow to 1000 Hz.
    Channel(2).SetFrequencyDemo(5000);
    Channel(0).SetFrequencyDemo(1000);
    EXPECT_EQ(Channel(1).GetFrequencyDemo(), 1000);
    EXPECT_EQ(Channel(2).GetFrequencyDemo(), 5000);
    EXPECT_EQ(Channel(4).GetFrequencyDemo(), 1000);
    Channel(1).SetFrequencyDemo(300);
    EXPECT_EQ(Channel(3).GetFrequencyDemo(), 1000); // only channel 1 takes others along

    // Values beyond the limits are ignored.
    Channel(0).SetAmplitudeDemo(0.5);
    Channel(0).SetSymmetryDemo(0.4);
    struct TLimitCase
    {
        double Value;
        double Frequency, Amplitude, Symmetry;
    };
    // The channel is not reset between rows, so a refused value leaves the result of the row
    // before. For example, −0.5 is taken as an amplitude but refused as frequency and symmetry,
    // and 1001 is taken as a frequency alone.
    const TLimitCase limits[] = {
        {0.001, 1000, 0.001, 0.001},
        {1e9, 1000, 0.001, 0.001},
        {-0.5, 1000, -0.5, 0.001},
        {1001, 1001, -0.5, 0.001},
        {1, 1, 1, 1},
    };
    for (const TLimitCase &c : limits) {
        SCOPED_TRACE(c.Value);
        Channel(0).SetFrequencyDemo(c.Value);
        Channel(0).SetAmplitudeDemo(c.Value);
        Channel(0).SetSymmetryDemo(c.Value);
        EXPECT_EQ(Channel(0).GetFrequencyDemo(), c.Frequency);
        EXPECT_EQ(Channel(0).GetAmplitudeDemo(), c.Amplitude);
        EXPECT_EQ(Channel(0).GetSymmetryDemo(), c.Symmetry);
    }

    struct TPhaseCase
    {
        double In, Stored;
    };
    // The stored phase differs from the given one by at most one whole turn: −0.25 becomes 0.75
    // and 1.25 becomes 0.25, while −1.5 becomes −0.5.
    const TPhaseCase phases[] = {{-0.25, 0.75}, {1.25, 0.25}, {0.5, 0.5}, {0, 0}, {-1.5, -0.5}};
    for (const TPhaseCase &p : phases) {
        Channel(0).SetPhaseDemo(p.In);
        EXPECT_DOUBLE_EQ(Channel(0).GetPhaseDemo(), p.Stored) << p.In;
    }

    // The generator source needs a linked generator and exists on channel 1 only.
    Channel(0).SetDemoSignalSource(TDemoSignalSource::dssFunctionGenerator);
    // No generator is linked yet, so the request leaves the source as it was.
    EXPECT_EQ(Channel(0).GetDemoSignalSource(), TDemoSignalSource::dssInternal);
    EXPECT_FALSE(Channel(0).GetDemoSignalTypeAndSources().Contains(
        TDemoSignalTypeAndSource::dkDemoGenerator));
    TDemoFG *generator = CreateObject<TDemoFG>(u"CS31");
    TComPtr<IInterface> generatorHold = generator->Self();
    Scope->SetDemoGenerator(generator);
    EXPECT_TRUE(Channel(0).GetDemoSignalTypeAndSources().Contains(
        TDemoSignalTypeAndSource::dkDemoGenerator));
    // The link exists now, yet the second channel still refuses the generator.
    Channel(1).SetDemoSignalSource(TDemoSignalSource::dssFunctionGenerator);
    EXPECT_EQ(Channel(1).GetDemoSignalSource(), TDemoSignalSource::dssInternal);
    // This setter takes waveforms and the generator in one enumeration: the generator value
    // switches the source, and a waveform value switches back to the internal source and sets the
    // kind as well.
    Channel(0).SetDemoSignalTypeAndSource(TDemoSignalTypeAndSource::dkDemoGenerator);
    EXPECT_EQ(Channel(0).GetDemoSignalSource(), TDemoSignalSource::dssFunctionGenerator);
    // A generator that is off gives a flat signal.
    EXPECT_EQ(Channel(0).GetAmplitudeDemo(), 0);
    Channel(0).SetDemoSignalTypeAndSource(TDemoSignalTypeAndSource::dkTriangle);
    EXPECT_EQ(Channel(0).GetDemoSignalSource(), TDemoSignalSource::dssInternal);
    EXPECT_EQ(Channel(0).GetSignalTypeDemo(), TDemoSignalKind::dkTriangle);
    // A hiding generator takes its link along.
    Channel(0).SetDemoSignalSource(TDemoSignalSource::dssFunctionGenerator);
    generator->Hide();
    EXPECT_FALSE(Scope->GetDemoGenerator());
    EXPECT_EQ(Channel(0).GetDemoSignalSource(), TDemoSignalSource::dssInternal);
}

TEST_F(DemoScopeTest, ValidPreSamplesFollowTheHoldOff)
{
    MakeScope(u"CS31");
    ASSERT_EQ(Instrument().Put(ins::SampleFrequency, Hz(1e6)), S_OK);
    ASSERT_EQ(Instrument().Put(ins::DataSize, 1000), S_OK);
    // A quarter of the 1000 samples makes a pre-trigger part of 250.
    ASSERT_EQ(Trigger().Put(tri::PreSamples, Fine(0.25)), S_OK);
    struct TCase
    {
        std::int64_t HoldOff;
        double TriggerAfter; // samples after the start
        std::int64_t Expected;
    };
    // With a hold-off the result is the larger of the hold-off and the samples measured before the
    // trigger, limited to 250. A hold-off of 100 gives 100, 180 and 250 for triggers after 40, 180
    // and 400 samples.
    const TCase cases[] = {
        {-1, 40, 250},   // no hold-off: all of the pre-trigger part
        {100, 40, 100},  // at least the hold-off
        {100, 180, 180}, // what was measured before the trigger
        {100, 400, 250}, // at most the pre-trigger part
        {400, 40, 250},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.HoldOff);
        ASSERT_EQ(Trigger().Put(tri::HoldOff, c.HoldOff), S_OK);
        // A start hands the settings to the device.
        ASSERT_EQ(Instrument().Put(ins::MeasureCount, 1), S_OK);
        // The run is ended at once through the current settings, so that the start and trigger
        // times can be set by hand.
        ASSERT_EQ(Instrument(TSettingsGroup::sgCur).Put(ins::RemainingMeasureCount, 0), S_OK);
        Scope->SetStartTime(1);
        // At 1 MHz a sample lasts 1 µs, so 180 samples put the trigger at 1.00018 s.
        Scope->SetTriggerTime(1 + c.TriggerAfter / 1e6);
        EXPECT_EQ(Scope->ValidPreSamples(), c.Expected);
    }
}

TEST_F(DemoScopeTest, SquareWaveOfOneSamplePerPeriodIsHighForOneSample)
{
    MakeScope(u"CS31");
    Channel(1).SetFrequencyDemo(1e7);
    ASSERT_EQ(Instrument().Put(ins::SampleFrequency, Hz(1e7)), S_OK);
    Connect(1);
    ASSERT_EQ(Instrument().Put(ins::MeasureCount, 1), S_OK);
    Loop.AdvanceTime(1000);
    // With one sample per period a half-high square wave cannot be shown, so the data generator
    // works with symmetry 1 while the channel's own setting stays at 0.5.
    EXPECT_EQ(Channel(1).DataGenerator().GetSymmetry(), 1);
    EXPECT_EQ(Channel(1).GetSymmetryDemo(), 0.5);
}

TEST_F(DemoScopeTest, SignalsAndModelAreSavedAndLoaded)
{
    MakeScope(u"CS31");
    // Each value differs from the default of Channel(0), so a match after loading can only come
    // from the stream.
    Channel(0).SetSignalTypeDemo(TDemoSignalKind::dkTriangle);
    Channel(0).SetFrequencyDemo(2500);
    Channel(0).SetAmplitudeDemo(1.5);
    Channel(0).SetOffsetDemo(-0.5);
    Channel(0).SetPhaseDemo(0.25);
    Channel(0).SetSymmetryDemo(0.3);
    TContainer saved("INST");
    // The save gets a copy of the pointer, so saved.Chunk still names the container when loading.
    PChunkItem chunk = saved.Chunk;
    bool parent = false;
    (void)Scope->SaveToIFFStream(saved.IFF, chunk, parent, 0);
    const TProductID id = ScopeProductIDs[static_cast<std::size_t>(TScopeType::stCS31)];
    // The model entry is eight bytes: the product ID followed by the brand code, 32 bits each.
    const std::uint32_t words[2] = {static_cast<std::uint32_t>(id.ProductID),
                                    static_cast<std::uint32_t>(id.BrandCode)};
    EXPECT_EQ(saved.Child("DMID"), std::string(reinterpret_cast<const char *>(words), 8));

    TDemoHW *loaded = CreateObject<TDemoHW>(u"CS31");
    TComPtr<IInterface> loadedHold = loaded->Self();
    (void)loaded->LoadFromIFFStream(saved.IFF, saved.Chunk, 0);
    const TDemoSignal &s = loaded->DemoChannel(0)->Signal();
    EXPECT_EQ(s.Kind, TDemoSignalKind::dkTriangle);
    EXPECT_EQ(s.Frequency, 2500);
    EXPECT_EQ(s.Amplitude, 1.5);
    EXPECT_EQ(s.Offset, -0.5);
    EXPECT_DOUBLE_EQ(s.Phase, 0.25);
    EXPECT_EQ(s.Symmetry, 0.3);
    // An untouched channel loads as its own default, which shows that the signals are kept per
    // channel.
    EXPECT_EQ(loaded->DemoChannel(1)->Signal().Kind, TDemoSignalKind::dkBlock);
}

// A channel's signal entry cut inside its values is noted as short and leaves the channel's
// signal; one that ends before the symmetry, as older entries do, loads with symmetry 0.5.
TEST_F(DemoScopeTest, ASignalEntryCutInsideItsValuesIsNotedAndAnOlderOneLoads)
{
    MakeScope(u"CS31");
    Channel(0).SetSignalTypeDemo(TDemoSignalKind::dkTriangle);
    Channel(0).SetFrequencyDemo(2500);
    Channel(0).SetSymmetryDemo(0.3);
    TContainer saved("INST");
    PChunkItem chunk = saved.Chunk;
    bool parent = false;
    (void)Scope->SaveToIFFStream(saved.IFF, chunk, parent, 0);
    const TFourChars entryID = TFourChars::FromText("DCSI");
    const PChunkItem entry = saved.IFF->FindChunkIn(saved.Chunk, entryID, -1);
    ASSERT_NE(entry, nullptr);
    // The helper works on the chunk around the found entry, so the entry can be read and replaced
    // in place.
    TIFFHelper channel(saved.IFF, entry->pParent);
    std::string bytes(56, '\0');
    ASSERT_TRUE(channel.Read(entryID, bytes.data(), 56));

    // The whole entry has 56 bytes with the symmetry in the last 8. 48 bytes therefore end just
    // before the symmetry, and 47 cut into the value in front of it.
    for (const std::uint32_t size : {47u, 48u}) {
        SCOPED_TRACE(size);
        (void)channel.Write(entryID, bytes.data(), size, /*replaceIfPresent=*/true);
        (void)saved.IFF->TakeShortRecordNote();
        TDemoHW *loaded = CreateObject<TDemoHW>(u"CS31");
        const TComPtr<IInterface> loadedHold = loaded->Self();
        (void)loaded->LoadFromIFFStream(saved.IFF, saved.Chunk, 0);
        const bool whole = size == 48;
        EXPECT_EQ(saved.IFF->TakeShortRecordNote(), !whole);
        const TDemoSignal &s = loaded->DemoChannel(0)->Signal();
        EXPECT_EQ(s.Kind == TDemoSignalKind::dkTriangle, whole);
        EXPECT_EQ(s.Frequency == 2500, whole);
        // Both sizes give 0.5 for different reasons: the short entry leaves the default signal
        // alone, the older one has no symmetry to load. The saved 0.3 must not appear in either.
        EXPECT_EQ(s.Symmetry, 0.5);
    }
}

TEST_F(DemoScopeTest, DemonstrationScopesAreNumberedFromOne)
{
    // Each demonstration oscilloscope's serial number is its object number: 1 for the first
    // of its class, 2 for the second, and the name shows it.
    MakeScope(u"CS31");
    // Both scopes are held at the same time, so the second has to get a number of its own.
    TDemoHW *second = CreateObject<TDemoHW>(WideString(u"CS31"));
    const TComPtr<IInterface> secondHold = second->Self();
    const TNameFlags noNumber{TNameFlag::nfNoNumber};
    struct TCase
    {
        TDemoHW *Scope;
        std::uint32_t Number;
        const char16_t *Suffix;
    };
    for (const TCase &c : {TCase{Scope, 1, u"(1)"}, TCase{second, 2, u"(2)"}}) {
        EXPECT_EQ(c.Scope->DeviceInfo().DeviceBase.dwSerialNumber, c.Number);
        EXPECT_EQ(c.Scope->GetSerialNumber(), c.Number);
        EXPECT_EQ(c.Scope->GetNumber(), c.Number);
        EXPECT_EQ(c.Scope->GetName(0, {}), c.Scope->GetName(0, noNumber) + c.Suffix);
    }
}

TEST_F(DemoScopeTest, CloneIsADemonstrationScopeOfTheModel)
{
    MakeScope(u"CS31");
    EXPECT_EQ(Scope->GetName(0, TNameFlags{TNameFlag::nfNoNumber}),
              u"Demo " + WideString(ScopeTypeDisplayName(TScopeType::stCS31)));
    EXPECT_EQ(Scope->GetNameShort(), u"Demo CS31");
    EXPECT_TRUE(Query<ICoupling>(Scope->Self()));
    TComPtr<IInstrument> clone = Scope->Clone();
    // The clone comes back as a general instrument; the query proves that it is a demonstration
    // scope too.
    TComPtr<IDemoInstrument> demo = Query<IDemoInstrument>(clone);
    ASSERT_TRUE(demo);
    EXPECT_EQ(demo->GetScopeType(), TScopeType::stCS31);
    EXPECT_EQ(Scope->DeviceInfo().DeviceBase.dwKind, 1u);
    EXPECT_EQ(Scope->DeviceInfo().DeviceBase.dwSubKind, 2u);
    EXPECT_TRUE(Scope->GetEnumDevice());
    // Only the simulated trigger kinds and conditions are offered.
    for (const TChannelLimits &limits : Scope->Description().FChannelLimits) {
        for (std::size_t mode = 0; mode < limits.narTriggerKinds.size(); ++mode) {
            // The kinds are a bit set, of which bits 0 to 8 may be offered.
            EXPECT_EQ(limits.narTriggerKinds[mode] & ~std::int64_t{0x1FF}, 0);
            const auto &conditions = limits.nararTriggerConditions[mode];
            EXPECT_EQ(conditions[static_cast<std::size_t>(TTriggerKind::tkRisingEdge)], 0);
            // Positive pulses may offer conditions 1 and 2, whereas a rising edge has none.
            EXPECT_EQ(conditions[static_cast<std::size_t>(TTriggerKind::tkPulsePositive)] & ~0b110,
                      0);
        }
    }
}

} // namespace
} // namespace kelvara::test

namespace kelvara::test {
namespace {

// A sink that raises while it is told of the first block.
class TRaisingSink : public TRecordingSink
{
protected:
    void SourceChanged(ISource *aSource, std::uint32_t dwChanges) override
    {
        // Recording comes before the raise, so the failed block is still counted and the size is 1
        // exactly at the first block.
        TRecordingSink::SourceChanged(aSource, dwChanges);
        // The flag is needed as well, because the size stays 1 for notifications without data that
        // follow the first block.
        if (Entries.size() == 1 && (dwChanges & 0x80000000u) != 0) {
            throw Exception("sink failed");
        }
    }
};

TEST_F(DemoScopeTest, AFailingDeliveryLeavesLaterBlocksFlowing)
{
    MakeScope(u"CS31");
    TRecordingSink *sink = Connect(0);
    auto *raising = CreateObject<TRaisingSink>();
    Sinks.emplace_back(raising);
    ASSERT_GE(raising->ConnectSource(Query<ISource>(Scope->ChannelObject(0)->Self()).Get()), 0);
    ASSERT_EQ(Instrument().Put(ins::MeasureCount, -1), S_OK);
    Loop.AdvanceTime(1000);
    EXPECT_GT(raising->Entries.size(), 3u);
    // Equal counts mean that the exception cost neither sink a block.
    EXPECT_EQ(sink->Entries.size(), raising->Entries.size());
    for (const auto &entry : sink->Entries) {
        // These are separate blocks, so the bit 0x40000000 of a continued stream is absent from
        // each of them.
        EXPECT_EQ(entry.Changes & 0xE0000000u, 0xA0000000u);
    }
}

} // namespace
} // namespace kelvara::test
