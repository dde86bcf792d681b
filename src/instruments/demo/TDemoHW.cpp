/*
 * Simulates the timing of a measuring oscilloscope: it works out when the next block would trigger
 * and lets a timer deliver it then. Start fixes FStartTime, CalcTriggerTime searches the channels'
 * signals from there for FTriggerTime, and ArmTimer waits until TimerFired passes the moment to
 * TriggerAt, which has the block made. A negative FTriggerTime means waiting with no trigger in
 * sight. Once a coupler is set, Start and TimerFired stand aside and the coupler calls
 * CalcTriggerTime and TriggerAt itself. A signal change restarts a block measurement under way,
 * and a linked generator passes its waveform to the first channel.
 */
#include "instruments/demo/TDemoHW.h"

#include "common/TextTable.h"
#include "common/TimeRoutines.h"
#include "foundation/EnumItemInfo.h"
#include "foundation/TObjectRef.h"
#include "instruments/combined/TCustomClassicCoupling.h"
#include "instruments/demo/DemoStoreShorthands_p.h"
#include "instruments/demo/DemoTriggerModel.h"
#include "instruments/demo/TDemoChannel.h"
#include "instruments/devices/DemoModelChunk.h"
#include "instruments/devices/TEnumDeviceDemo.h"
#include "instruments/settings/FixedPoint.h"
#include "instruments/trigger/TChannelTriggerSettings.h"
#include "instruments/trigger/TInstrumentTriggerSettings.h"
#include "platform/rtl/ProgramRandom.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <span>
#include <vector>

namespace kelvara {

namespace {

namespace ins = instrument_index;
namespace ch = channel_index;
namespace itr = instrument_trigger_index;
namespace cht = channel_trigger_index;

// Generator settings output on, running, stop, signal type, frequency, amplitude, offset
// and phase changing together: the generator's own start-up report, copied by nobody.
constexpr std::uint64_t GeneratorStartUpChanges = 0x80551C;
constexpr std::uint32_t DemoTextID = 0x10002F;
constexpr std::uint32_t DemoScopeTextID = 0x100030;
constexpr std::uint32_t DemoModelPrefixTextID = 0x100266;
// Mode is tested for equality with this value, and any other value is handled as block mode.
constexpr std::int64_t StreamModeBit = 1;

// The models that are coupled classically, by a data-OK line.
bool HasClassicCoupling(TScopeType type) noexcept
{
    switch (type) {
    case TScopeType::stCS11:
    case TScopeType::stAL100:
    case TScopeType::stZentrix1:
    case TScopeType::stCS21:
    case TScopeType::stAL200:
    case TScopeType::stCS21D:
    case TScopeType::stAL200D:
    case TScopeType::stCS31:
        return true;
    default:
        return false;
    }
}

// The demonstration oscilloscope simulates the first nine trigger kinds, and conditions
// only on the pulse and period kinds, shorter or longer than a time.
class TDemoDescriptionHooks final : public TDescriptionHooks
{
public:
    void ParseDescription(TInstrumentDescription &description, std::int32_t position) override
    {
        // The inherited parsing comes first, because the masks below cut down the limits it fills
        // in.
        TDescriptionHooks::ParseDescription(description, position);
        if (position < 1 || position > description.FNumChannels) {
            return;
        }
        TChannelLimits &limits = description.FChannelLimits[static_cast<std::size_t>(position - 1)];
        using K = TTriggerKind;
        constexpr std::int64_t ShorterLonger =
            (1 << static_cast<int>(TTriggerCondition::tcShorterThan))
            | (1 << static_cast<int>(TTriggerCondition::tcLongerThan));
        for (std::size_t mode = 0; mode < limits.narTriggerKinds.size(); ++mode) {
            // The mask keeps bits 0 to 8. Like the one for conditions below, it can only take away
            // what the description offers, never add to it.
            limits.narTriggerKinds[mode] &= 0x1FF;
            auto &conditions = limits.nararTriggerConditions[mode];
            for (std::size_t kind = 0; kind < conditions.size(); ++kind) {
                const bool timed = kind == static_cast<std::size_t>(K::tkPulsePositive)
                                   || kind == static_cast<std::size_t>(K::tkPulseNegative)
                                   || kind == static_cast<std::size_t>(K::tkPeriodRising)
                                   || kind == static_cast<std::size_t>(K::tkPeriodFalling);
                conditions[kind] &= timed ? ShorterLonger : 0;
            }
        }
    }
};

TDemoDescriptionHooks DemoHooks;

// The inherited constructor receives this function as its channel maker, so the channels are
// TDemoChannel objects and DemoChannel may cast without a check.
TValidChannel *MakeDemoChannel(TValidHW *owner, std::int32_t channel)
{
    return CreateObject<TDemoChannel>(owner, channel);
}

// Builds a new demonstration instrument from a copy of the description; an instrument that is not
// a TValidHW gets no clone and yields nil.
TComPtr<IInstrument> CloneAsDemo(TCustomHW &instrument)
{
    auto *valid = dynamic_cast<TValidHW *>(&instrument);
    if (!valid) {
        return nullptr;
    }
    TDemoHW *clone = CreateObject<TDemoHW>(valid->CloneDescription());
    return Query<IInstrument>(clone->Self());
}

} // namespace

TDemoHW::TDemoHW(const WideString &wsPath)
    : TInterfaced(wsPath, &MakeDemoChannel, &DemoHooks)
{
    FCanHandleInterval = true;
    FPerformAutoRanging = true;
    const TInstrumentDescription &d = Description();
    if (HasClassicCoupling(d.FScopeType)) {
        FCoupling = TComPtr<ICoupling>(CreateObject<TDummyClassicCoupling>());
    }
    SetName(!d.Name.empty() && d.Name != u"Custom"
                ? UITexts.GetItem(DemoModelPrefixTextID) + u" " + d.Name
                : UITexts.GetItem(DemoScopeTextID));
    SetNameShort(!d.NameShort.empty() && d.NameShort != u"CSTM"
                     ? UITexts.GetItem(DemoTextID) + u" " + d.NameShort
                     : UITexts.GetItem(DemoTextID));
    FTimer.OnTimer = [this] { TimerFired(); };
}

TDemoHW::~TDemoHW() = default;

void TDemoHW::CreateSubObjects()
{
    TInterfaced::CreateSubObjects();
    // The serial number of a simulated instrument is its object number (the record's own
    // number, which GetNumber answers, is still 0 here).
    DeviceInfo() = MakeDeviceInstrument(DemoScopeDeviceGUID,
                                        1,
                                        2,
                                        TCustomDevice::GetNumber(),
                                        EnglishTexts.GetItem(DemoScopeTextID),
                                        EnglishTexts.GetItem(DemoTextID),
                                        static_cast<std::uint32_t>(GetChannelCount()));
    FImageIndex = GetDeviceImageIndex(Description().FScopeType, TDeviceKinds{TDeviceKind::dkScope});
}

void TDemoHW::BeforeDestruction() noexcept
{
    // The generator's settings hold a handler that points here, so it is removed while the object
    // is still whole; the inherited part runs last.
    DropGenerator();
    if (FDemoGeneratorObjectRef) {
        FDemoGeneratorObjectRef->Free();
        FDemoGeneratorObjectRef = nullptr;
    }
    FTimer.SetEnabled(false);
    TInterfaced::BeforeDestruction();
}

HRESULT TDemoHW::QueryInterface(const TGUID &iid, void **obj) noexcept
{
    if (iid == ICoupling::IID && FCoupling && !Destroying()) {
        return FCoupling->QueryInterface(iid, obj);
    }
    return TInterfaced::QueryInterface(iid, obj);
}

TComPtr<IEnumDevice> TDemoHW::GetEnumDevice()
{
    return TComPtr<IEnumDevice>(new TEnumDeviceDemo());
}

TDemoChannel *TDemoHW::DemoChannel(std::int32_t channel) const noexcept
{
    return static_cast<TDemoChannel *>(ChannelObject(channel));
}

// Position 0 addresses the instrument's own settings and channel c has position c + 1; bits must
// match the fixed-point format in which the setting is kept.
double TDemoHW::Setting(THWTR kind, std::int32_t position, TSettingIndex index, int bits) const
{
    using namespace demo_detail;
    return FixedToDouble(Value(position, kind, Device, index), bits);
}

void TDemoHW::SetCoupler(IDemoCoupler *aCoupler)
{
    if (FCoupler.Get() == aCoupler) {
        return;
    }
    if (FCoupler) {
        FCoupler->Remove(this);
    }
    FCoupler = TComPtr<IDemoCoupler>(aCoupler);
    if (FCoupler) {
        FCoupler->Add(this);
    }
}

// Gives the moment in seconds on the GetTimeSeconds clock, or a negative value if no trigger
// comes; a stream triggers at its start.
double TDemoHW::CalcTriggerTime()
{
    using namespace demo_detail;
    if (Value(0, HW, Device, ins::Mode) == StreamModeBit) {
        return FStartTime;
    }
    const double fs = Setting(HW, 0, ins::SampleFrequency, FixedFrequencyBits);
    // A hold-off of -1 stands for none.
    const auto holdOff =
        static_cast<double>(std::max<std::int64_t>(0, Value(0, TR, Device, itr::HoldOff)));
    const double timeOut = Setting(TR, 0, itr::TimeOut, FixedRangeBits);
    const auto sourceOR = static_cast<std::uint64_t>(Value(0, TR, Device, itr::SourceOR));
    const auto sourceAND = static_cast<std::uint64_t>(Value(0, TR, Device, itr::SourceAND));
    // Only the first 32 channels can be trigger sources; the others never trigger.
    std::array<double, 32> times;
    times.fill(-1);
    const std::uint64_t sources = (sourceOR | sourceAND) & 0xFFFFFFFF;
    const std::int32_t channels = std::min<std::int32_t>(GetChannelCount(), times.size());
    // The hold-off is counted in samples: 1000 at 1 MHz move the start of the search by 1 ms.
    const double searchStart = FStartTime + holdOff / fs;
    // A time-out of 0 ends the search where it begins, and every channel finds its moment at
    // or after that: none can come first, so none is searched.
    const bool timedOutAtOnce = timeOut == 0 && searchStart >= 0;
    if (sources != 0 && !timedOutAtOnce) {
        for (std::int32_t c = 0; c < channels; ++c) {
            const std::int32_t p = c + 1;
            // A channel is searched if its bit is set in either mask and its trigger is in use: a
            // mask of 0x5 selects channels 0 and 2.
            if ((sources >> c & 1) == 0 || Value(p, TR, Device, itr::Used) == 0) {
                continue;
            }
            const std::int64_t coupling = Value(p, HW, Device, ch::Coupling);
            TDemoChannelTrigger trigger;
            trigger.Range = Setting(HW, p, ch::Range, FixedRangeBits);
            trigger.Bipolar = coupling != 16;
            trigger.Level = Setting(TR, p, cht::Level, FixedFineBits);
            trigger.Hysteresis = Setting(TR, p, cht::Hysteresis, FixedFineBits);
            trigger.Level2 = Setting(TR, p, cht::Level2, FixedFineBits);
            trigger.Hysteresis2 = Setting(TR, p, cht::Hysteresis2, FixedFineBits);
            const auto kind = static_cast<std::uint64_t>(Value(p, TR, Device, itr::Kind));
            // The kind is stored as a mask with one bit and used as that bit's number: 0x4 gives
            // 2. No bit or several give -1, and the condition falls back to tcNone in the same
            // way.
            trigger.Kind = std::has_single_bit(kind) ? std::countr_zero(kind) : -1;
            const auto condition = static_cast<std::uint64_t>(Value(p, TR, Device, cht::Condition));
            trigger.Condition = std::has_single_bit(condition)
                                    ? static_cast<TTriggerCondition>(std::countr_zero(condition))
                                    : TTriggerCondition::tcNone;
            trigger.ConditionTime = Setting(TR, p, cht::ConditionTime, FixedTimeBits);
            times[static_cast<std::size_t>(c)] = DemoChannelTriggerTime(
                DemoChannel(c)->Signal(), LevelCouplingOf(coupling), trigger, searchStart);
        }
    }
    return DemoBlockTriggerTime(
        FStartTime,
        holdOff,
        fs,
        timeOut,
        sourceOR,
        sourceAND,
        std::span<const double>(times.data(), static_cast<std::size_t>(channels)));
}

// Reached from the own timer or from the coupler. A negative moment ends the wait without a block;
// anything else delivers it now, whatever the clock says.
void TDemoHW::TriggerAt(double aTime)
{
    FTriggerTime = aTime;
    if (aTime < 0) {
        FTimer.SetEnabled(false);
    } else {
        MeasurementReady();
    }
}

void TDemoHW::ArmTimer()
{
    using namespace demo_detail;
    // Switched off before the checks, so that an early return leaves no older wait running.
    FTimer.SetEnabled(false);
    if (FTriggerTime < 0 || Value(0, HW, Cur, ins::MeasureCount) == 0) {
        return;
    }
    const std::int64_t n = Value(0, HW, Device, ins::DataSize);
    const double fs = Setting(HW, 0, ins::SampleFrequency, FixedFrequencyBits);
    std::int64_t interval = 0;
    if (Value(0, HW, Device, ins::Mode) == StreamModeBit) {
        interval = DemoStreamTimerInterval(n, fs);
    } else {
        interval = DemoBlockTimerInterval(FTriggerTime,
                                          GetTimeSeconds(),
                                          Setting(TR, 0, itr::Delay, FixedTimeBits),
                                          n,
                                          Setting(TR, 0, itr::PreSamples, FixedFineBits),
                                          fs,
                                          Interval());
    }
    FTimer.SetInterval(interval);
    FTimer.SetEnabled(true);
}

void TDemoHW::Start()
{
    using namespace demo_detail;
    if (FCoupler) {
        return;
    }
    const bool stream = Value(0, HW, Device, ins::Mode) == StreamModeBit;
    // A running stream adds the length of a block to its last start, so blocks join without gaps:
    // 500 samples at 1000 Hz add 0.5 s. A new start and each block measurement take the clock.
    if (!stream || FNewStart) {
        FStartTime = GetTimeSeconds();
    } else {
        FStartTime += static_cast<double>(Value(0, HW, Device, ins::DataSize))
                      / Setting(HW, 0, ins::SampleFrequency, FixedFrequencyBits);
    }
    FTriggerTime = CalcTriggerTime();
    ArmTimer();
}

bool TDemoHW::Stop()
{
    // This is read before the fields are reset. A negative trigger moment counts as running
    // although no timer is on, because the instrument is then waiting for a trigger that is not in
    // sight; the 0 set below makes a second call answer false.
    const bool running = FTimer.Enabled() || FTriggerTime < 0;
    FTimer.SetEnabled(false);
    FTriggerTime = 0;
    TInterfaced::Stop();
    return running;
}

void TDemoHW::ForceTrigger()
{
    FTriggerTime = GetTimeSeconds();
    if (FCoupler) {
        FCoupler->NewTriggerTime(FTriggerTime, true);
    } else {
        ArmTimer();
    }
}

bool TDemoHW::IsTriggered()
{
    return FTriggerTime >= 0 && GetTimeSeconds() >= FTriggerTime;
}

std::int64_t TDemoHW::ValidPreSamples()
{
    using namespace demo_detail;
    const double p = Setting(TR, 0, itr::PreSamples, FixedFineBits);
    if (p <= 0) {
        return 0;
    }
    // PreSamples is a share of the block: 0.5 of 1000 samples gives 500.
    const auto m = FixedFromDouble(p * static_cast<double>(Value(0, HW, Device, ins::DataSize)), 0)
                       .value_or(0);
    const std::int64_t holdOff = Value(0, TR, Device, itr::HoldOff);
    if (holdOff == -1) {
        return m;
    }
    const double fs = Setting(HW, 0, ins::SampleFrequency, FixedFrequencyBits);
    // As many pre-samples are valid as passed between the start and the end of the delay after the
    // trigger. At 1000 Hz with the trigger 0.2 s after the start, no delay, a hold-off of 100 and
    // m = 500, v is 200 and stays 200; at 0.7 s it is cut to 500.
    const std::int64_t v =
        FixedFromDouble(
            (FTriggerTime - FStartTime + Setting(TR, 0, itr::Delay, FixedTimeBits)) * fs, 0)
            .value_or(0);
    // std::clamp needs its lower bound not above the upper one, which a hold-off longer than m
    // would break; hence the min.
    return std::clamp(v, std::min(holdOff, m), m);
}

void TDemoHW::TimerFired()
{
    // A wait that was still running when the coupler was set ends here without effect.
    if (FCoupler) {
        return;
    }
    try {
        TriggerAt(FTriggerTime);
    } catch (...) {
        // A delivery that failed is dropped; its holds were released on the way out. The
        // run goes on with the next start unless something is already armed.
        try {
            if (Measuring() && !FTimer.Enabled() && !StartTimer().Enabled()) {
                ScheduleNextStart();
            }
        } catch (...) {
            // The instrument stays as it is.
        }
    }
}

void TDemoHW::DemoSignalChanged()
{
    using namespace demo_detail;
    // In block mode the awaited moment was computed from the old signal, so the search has to run
    // again; a stream triggers at its start and has nothing to search.
    if (Value(0, HW, Next, ins::MeasureCount) != 0
        && Value(0, HW, Next, ins::Mode) != StreamModeBit) {
        if (Stop()) {
            Start();
        }
    }
}

void TDemoHW::SetDemoGenerator(IFunctionGenerator *value)
{
    if (FDemoGenerator.Get() == value) {
        return;
    }
    // The old settings lose their handler first; otherwise they would go on reporting changes
    // here.
    DropGenerator();
    if (value) {
        if (!FDemoGeneratorObjectRef) {
            FDemoGeneratorObjectRef = new TObjectRef();
            FDemoGeneratorObjectRef->OnObjectHiding = TNotifyEvent(this, &TDemoHW::GeneratorHiding);
        }
        FDemoGeneratorObjectRef->SetIFace(value);
        FDemoGenerator = TComPtr<IFunctionGenerator>(value);
        value->GetCurrent(FDemoGeneratorSettings);
        if (FDemoGeneratorSettings) {
            FDemoGeneratorSettings->AddChangeHandler(
                TSettingsChangeHandler(this, &TDemoHW::GeneratorSettingsChanged));
        }
    }
    if (GetChannelCount() > 0) {
        DemoChannel(0)->GeneratorLinkChanged(FDemoGenerator != nullptr);
    }
}

void TDemoHW::DropGenerator()
{
    // The handler must go before the pointer is cleared, as no other field leads to those
    // settings. With nothing linked the call has no effect.
    if (FDemoGeneratorSettings) {
        FDemoGeneratorSettings->RemoveChangeHandler(
            TSettingsChangeHandler(this, &TDemoHW::GeneratorSettingsChanged));
    }
    FDemoGeneratorSettings = nullptr;
    FDemoGenerator = nullptr;
}

void TDemoHW::GeneratorHiding(TObject *)
{
    DropGenerator();
    if (GetChannelCount() > 0) {
        DemoChannel(0)->GeneratorLinkChanged(false);
    }
}

void TDemoHW::GeneratorSettingsChanged(IInterface *, TSettingMask changes)
{
    // The match must be exact: a report with one more or one fewer of those bits is copied.
    if (changes.Bits() == GeneratorStartUpChanges || !FDemoGeneratorSettings
        || GetChannelCount() == 0) {
        return;
    }
    DemoChannel(0)->CopyGeneratorWaveform(*FDemoGeneratorSettings);
}

std::uint32_t TDemoHW::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    // The inherited data is written first; an instrument without a model type adds no model chunk,
    // and the result is the inherited one either way.
    const std::uint32_t result = TInterfaced::SaveData(aIFF, aChunk, dwOptions);
    if (Description().FScopeType != TScopeType::stNone) {
        SaveDemoModelID(aIFF, aChunk, Description().FScopeType);
    }
    return result;
}

void RegisterInstrumentsDemo()
{
    // The combined choice lists the three signal kinds and then the second source, so its texts
    // repeat those of the two lists below.
    static constexpr std::array<std::uint32_t, 4> TypeAndSourceTexts{
        0x100011, 0x100012, 0x100013, 0x10003A};
    static constexpr std::array<std::uint32_t, 3> KindTexts{0x100011, 0x100012, 0x100013};
    static constexpr std::array<std::uint32_t, 2> SourceTexts{0x100203, 0x10003A};
    RegisterEnumItemTextIDs(&TypeInfoDemoSignalTypeAndSource, TypeAndSourceTexts);
    RegisterEnumItemTextIDs(&TypeInfoDemoSignalKind, KindTexts);
    RegisterEnumItemTextIDs(&TypeInfoDemoSignalSource, SourceTexts);
    SetInstrumentCloneHook(&CloneAsDemo);
    static bool seeded = false;
    // Seeding happens on the first call only, as another would restart the random sequence in the
    // middle of use.
    if (!seeded) {
        seeded = true;
        // fmod wraps the milliseconds into 32 bits, so 2^32 + 5 gives 5; a larger double could not
        // be converted to the integer type with a defined result.
        SetRandomState(static_cast<std::uint32_t>(std::fmod(GetNowSeconds() * 1000, 0x1p32)));
    }
}

} // namespace kelvara
