/*
 * Finds sample frequency, record length, range, trigger time-out, level and hysteresis for an
 * instrument by letting it measure and judging one channel's blocks. Start saves the settings,
 * narrows the trigger to that channel and begins listening; a settings change followed by new data
 * then leads through HandleBlock to JudgeBlock, which adjusts the settings for the next block.
 * Once enough blocks pass without a change, a one-shot set-up moves to its next phase or ends.
 * Stop keeps what was found, while Cancel writes the saved settings back. All objects stand in one
 * global list, through which new defaults and a stop by instrument reach them.
 */
#include "instruments/valid/TAutoSetup.h"

#include "common/FieldReplace.h"
#include "data/arrays/ArrayNewInterfaces.h"
#include "data/arrays/IJXData.h"
#include "data/objects/JXDataInterfaces.h"
#include "foundation/TSourceEventsSingleSink.h"
#include "instruments/devices/TInstrumentRef.h"
#include "instruments/trigger/TriggerInterfaces.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/PublishedMembers.h"
#include "platform/rtl/TypeInfo.h"
#include "signals/ISource.h"
#include "signals/ISource2.h"
#include "signals/SignalFlags.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

namespace kelvara {

namespace {

namespace ins = instrument_index;

constexpr TSetupKinds AllKinds = TSetupKinds::All();
// Both limits are compared with record length divided by sample frequency, so they are in seconds
// when the frequency is in hertz. The first serves one-shot set-ups, the second continuous ones.
constexpr double DefaultMeasureTimeMaxOnce = 2.0;
constexpr double DefaultMeasureTimeMaxContinuous = 0.5;
// Written as the trigger time-out when the search for a time base starts, provided skTrigTimeOut
// is selected; JudgeBlock may then replace it to suit the time base reached.
constexpr double SetupTimeOut = 0.1;
constexpr char NoTriggerMessage[] =
    "Cannot perform autosetup because the instrument does not support triggering.";

struct TAutoSetupGlobals
{
    TSetupKinds Kinds = AllKinds;
    double MeasureTimeMaxOnce = DefaultMeasureTimeMaxOnce;
    double MeasureTimeMaxContinuous = DefaultMeasureTimeMaxContinuous;
    // Made by the first object, dropped at shutdown.
    std::unique_ptr<std::vector<TAutoSetup *>> List;
};

TAutoSetupGlobals &AutoSetupGlobals()
{
    // Built on the first call, so it is ready even for a caller that runs during static
    // initialization.
    static TAutoSetupGlobals globals;
    return globals;
}

// Calls `action` for every listed object. Objects may come and go meanwhile (a set-up's
// change handler may end another): those made meanwhile are passed over, those gone are
// not called.
template <class F>
void ForEachListed(F &&action)
{
    if (!AutoSetupGlobals().List) {
        return;
    }
    // The loop runs over a copy, because an action that creates or destroys an object changes the
    // real list and would invalidate its iterators.
    const std::vector<TAutoSetup *> objects = *AutoSetupGlobals().List;
    for (TAutoSetup *setup : objects) {
        // The list is fetched again for each object, since an action may also have dropped the
        // whole list.
        const auto &list = AutoSetupGlobals().List;
        if (list && std::find(list->begin(), list->end(), setup) != list->end()) {
            action(*setup);
        }
    }
}

// Holds the change notifications of one settings object; released by Release, or when it
// ends on the way out of a failure.
class THeldChanges
{
public:
    explicit THeldChanges(IChangeNotify *settings)
        : FSettings(settings)
    {
        // Null is accepted and makes both hold and release do nothing. If HoldChanges throws, the
        // destructor does not run, so no release happens without a hold.
        if (FSettings) {
            FSettings->HoldChanges();
        }
    }
    // A copy would release the same single hold a second time.
    THeldChanges(const THeldChanges &) = delete;
    THeldChanges &operator=(const THeldChanges &) = delete;
    ~THeldChanges()
    {
        try {
            Release();
        } catch (...) {
            // Already leaving through a failure; the hold is gone, the failure stays first.
        }
    }
    void Release()
    {
        // The pointer leaves the member before the call, so a second Release, or the destructor
        // after an explicit one, finds null and does nothing, even when ReleaseChanges threw.
        // Calling Release explicitly lets its failure reach the caller; the destructor swallows
        // it.
        const TComPtr<IChangeNotify> settings = std::move(FSettings);
        FSettings = nullptr;
        if (settings) {
            settings->ReleaseChanges();
        }
    }

private:
    // Owns a reference, so the settings object outlives the hold.
    TComPtr<IChangeNotify> FSettings;
};

TComPtr<IInstrumentTriggerSettings> NextInstrumentTrigger(IInstrument &instrument)
{
    // Yields null both for an instrument without the trigger interface and for one that returns no
    // settings; callers test just the result.
    const TComPtr<IInstrumentTrigger> trigger = Query<IInstrumentTrigger>(&instrument);
    return trigger ? trigger->GetNextTriggerSettings() : nullptr;
}

TComPtr<IChannelTriggerSettings> NextChannelTrigger(IChannel *channel)
{
    const TComPtr<IChannelTrigger> trigger = Query<IChannelTrigger>(channel);
    return trigger ? trigger->GetNextTriggerSettings() : nullptr;
}

TComPtr<IChannelSettings> NextChannelSettings(IInstrument &instrument, std::int32_t c)
{
    const TComPtr<IChannel> channel = instrument.GetChannel(c);
    return channel ? channel->GetNextChannelSettings() : nullptr;
}

std::vector<double> SampleFrequencyList(IInstrumentSettings &settings)
{
    std::vector<double> list;
    const std::int32_t count = settings.GetSampleFrequencyCount();
    for (std::int32_t i = 0; i < count; ++i) {
        list.push_back(settings.GetSampleFrequencies(i));
    }
    return list;
}

// The samples from the trigger point to the end of the channel's last block, in the
// channel's unit, whatever the element type of the block.
std::vector<double> PostTriggerSamples(IChannel *channel)
{
    std::vector<double> samples;
    // Each step passes null on, so a channel without a source, data, numeric access or array gives
    // an empty list instead of a failure.
    const TComPtr<ISource2> source = Query<ISource2>(channel);
    const TComPtr<IJXData> data = source ? source->GetData() : nullptr;
    const TComPtr<IJXDataNumeric> numeric = Query<IJXDataNumeric>(data);
    const TComPtr<IArrayNew> array = data ? data->GetArray() : nullptr;
    if (!numeric || !array) {
        return samples;
    }
    const std::int64_t high = array->GetHigh();
    // Index 0 is the trigger point and negative indices lie before it. A block from -100 to 899
    // gives the 900 samples from 0 on; one that starts at 50 is read from 50.
    for (std::int64_t i = std::max<std::int64_t>(array->GetLow(), 0); i <= high; ++i) {
        samples.push_back(numeric->GetValue(i));
    }
    return samples;
}

// The extremes of the finite samples; NaN for none.
void Extremes(const std::vector<double> &samples, double &min, double &max)
{
    // NaN doubles as the mark for "nothing seen yet": the first finite sample replaces it, later
    // ones are compared. Infinite and NaN samples are skipped, so one bad sample cannot spoil the
    // extremes.
    min = std::numeric_limits<double>::quiet_NaN();
    max = min;
    for (const double v : samples) {
        if (std::isfinite(v)) {
            min = std::isnan(min) ? v : std::min(min, v);
            max = std::isnan(max) ? v : std::max(max, v);
        }
    }
}

void WriteRatios(IChannelTriggerSettings &trigger,
                 const std::optional<double> &level,
                 const std::optional<double> &hysteresis)
{
    // An empty optional leaves that setting as it is, which is how a kind that is not being set up
    // stays untouched.
    if (level) {
        trigger.SetLevel(*level);
    }
    if (hysteresis) {
        trigger.SetHysteresis(*hysteresis);
    }
}

constexpr std::array<std::string_view, 6> SetupKindNames{
    "skSampleFrequency", "skRecordLength", "skRange", "skTrigTimeOut", "skTrigLevel", "skTrigHyst"};
constexpr std::array<std::string_view, 2> SetupStrategyNames{"ssOnce", "ssTwoStep"};
constexpr TTypeInfo TypeInfoSetupKind = EnumerationTypeInfo("TSetupKind", SetupKindNames);
constexpr TTypeInfo TypeInfoSetupKinds = SetTypeInfo("TSetupKinds", TypeInfoSetupKind);
constexpr TTypeInfo TypeInfoSetupStrategy =
    EnumerationTypeInfo("TSetupStrategy", SetupStrategyNames);

// Access by property name goes through the same getters and setters that code calls, so both ways
// follow the same rules.
constexpr TPublishedProperty AutoSetupProperties[] = {
    PublishedProperty<&TAutoSetup::GetSetupKinds, &TAutoSetup::SetSetupKinds>("SetupKinds",
                                                                              TypeInfoSetupKinds),
    PublishedProperty<&TAutoSetup::GetSetupStrategy, &TAutoSetup::SetSetupStrategy>(
        "SetupStrategy", TypeInfoSetupStrategy),
    PublishedProperty<&TAutoSetup::GetMeasureTimeMaxOnce, &TAutoSetup::SetMeasureTimeMaxOnce>(
        "MeasureTimeMaxOnce", TypeInfoDouble),
    PublishedProperty<&TAutoSetup::GetMeasureTimeMaxContinuous,
                      &TAutoSetup::SetMeasureTimeMaxContinuous>("MeasureTimeMaxContinuous",
                                                                TypeInfoDouble),
};

} // namespace

// constinit makes the compiler reject anything but constant initialization, so the table is
// complete before any dynamic initializer can use it.
constinit const TPublishedClass TAutoSetup::Published{
    &TPublishedObject::Published, AutoSetupProperties, {}};

// Copies the defaults in force now; a later change of a default reaches this object through the
// list.
TAutoSetup::TAutoSetup()
    : FInstrumentRef(CreateOwned<TInstrumentRef>())
    , FSetupKinds(AutoSetupGlobals().Kinds)
    , FMeasureTimeMaxOnce(AutoSetupGlobals().MeasureTimeMaxOnce)
    , FMeasureTimeMaxContinuous(AutoSetupGlobals().MeasureTimeMaxContinuous)
    , FSourceEvents(std::make_unique<TSourceEventsSingleSink>())
{
    FInstrumentRef->OnObjectRemoving = TNotifyEvent(this, &TAutoSetup::InstrumentRemoving);
    FSourceEvents->OnSourceChanged = TChangedEvent(this, &TAutoSetup::ChannelSourceChanged);
    auto &list = AutoSetupGlobals().List;
    if (!list) {
        list = std::make_unique<std::vector<TAutoSetup *>>();
    }
    // Listed last, so a constructor that throws earlier leaves no dangling pointer in the list.
    list->push_back(this);
}

TAutoSetup::~TAutoSetup()
{
    // Unlisted before anything else, so that a default change or a stop by instrument set off
    // during the teardown no longer finds this object. The list may already have been dropped.
    if (auto &list = AutoSetupGlobals().List) {
        std::erase(*list, this);
    }
    try {
        Stop();
    } catch (...) {
        // The object ends; its instrument keeps what the set-up wrote.
    }
    // Needed even after Stop, which returns early when not busy and may throw before it is done;
    // the handlers point at this object and must not outlive it.
    StopListening();
    // Cleared before the reference is dropped, so the removal event cannot call back into an
    // object that is ending.
    FInstrumentRef->OnObjectRemoving = {};
    try {
        FInstrumentRef->SetInstrument(nullptr);
    } catch (...) {
        // Dropping a weak reference only fails in an owner's event, and there is none.
    }
}

TComPtr<IInstrument> TAutoSetup::GetInstrument() const
{
    return FInstrumentRef->GetInstrument();
}

void TAutoSetup::SetInstrument(IInstrument *value)
{
    // Checked before anything changes, so a refused instrument leaves the old one and a running
    // set-up as they were. Null is allowed and clears the reference.
    if (value && !Supports<IInstrumentTrigger>(value)) {
        throw Exception(std::string_view(NoTriggerMessage));
    }
    // Identities are compared because one object can be reached through different interface
    // pointers; assigning the same instrument again does not end the set-up. Stop must come before
    // the swap, as it writes to the instrument the reference still holds.
    if (FBusy && Identity(value) != Identity(GetInstrument().Get())) {
        Stop();
    }
    FInstrumentRef->SetInstrument(value);
}

void TAutoSetup::SetBusy(bool value)
{
    // Replace reports whether the value differed, so OnChanged fires only on a real change, and
    // the handler already sees the new state.
    if (!Replace(FBusy, value)) {
        return;
    }
    if (OnChanged) {
        OnChanged(this);
    }
}

void TAutoSetup::InstrumentRemoving(TObject * /*sender*/)
{
    try {
        Stop();
    } catch (...) {
        // The instrument goes in any case; the set-up has ended.
        StopListening();
        SetBusy(false);
    }
}

// Does nothing without an instrument, while busy, or when no enabled channel is found. With
// bAutoStop the set-up ends by itself and follows the chosen strategy; without it, it runs on and
// uses ssOnce whatever strategy is set.
void TAutoSetup::Start(bool bAutoStop)
{
    using enum TSetupKind;
    const TComPtr<IInstrument> instrument = GetInstrument();
    if (!instrument || FBusy) {
        return;
    }
    const TComPtr<IInstrumentSettings> current = instrument->GetCurrentInstrumentSettings();
    const TComPtr<IInstrumentSettings> next = instrument->GetNextInstrumentSettings();
    const TComPtr<IInstrumentTriggerSettings> trigger = NextInstrumentTrigger(*instrument);
    if (!current || !next || !trigger) {
        return;
    }
    // Working copies: the phases narrow these kinds as they go, while FSetupKinds keeps the
    // selection the later phases are derived from.
    FCurrentSetupKinds = FSetupKinds;
    FAutoStop = bAutoStop;
    FCurrentSetupStrategy = bAutoStop ? FSetupStrategy : TSetupStrategy::ssOnce;

    FMeasuringCount = 0;
    // A count that cannot be read is treated as 0, and for 0 Stop and Cancel set the remaining
    // measure count to 0 at the end.
    if (current->Get(ins::MeasureCount, FMeasuringCount) < 0) {
        FMeasuringCount = 0;
    }
    FSampleFrequency = next->GetSampleFrequency();
    FDataSize = next->GetDataSize();
    const std::int32_t count = instrument->GetChannelCount();
    FRanges.assign(static_cast<std::size_t>(std::max(count, 0)), 0);
    FAutoRanging.assign(FRanges.size(), false);
    std::uint64_t enabled = 0;
    for (std::int32_t c = 0; c < count; ++c) {
        const TComPtr<IChannelSettings> settings = NextChannelSettings(*instrument, c);
        if (!settings) {
            continue;
        }
        // Range and auto-ranging are read before auto-ranging is switched on below; otherwise the
        // saved values would be the set-up's own.
        FRanges[static_cast<std::size_t>(c)] = settings->GetRange();
        FAutoRanging[static_cast<std::size_t>(c)] = settings->GetAutoRanging();
        // The mask has 64 bits and a shift by 64 or more is undefined, so channels from 64 up
        // cannot become the set-up channel.
        if (settings->GetEnabled() && c < 64) {
            enabled |= std::uint64_t{1} << c;
            if (FCurrentSetupKinds.Contains(skRange)) {
                settings->SetAutoRanging(true);
            }
        }
    }
    if (enabled == 0) {
        return;
    }

    // Held so that the writes below reach the instrument as one change rather than step by step.
    // The trigger is released first, the instrument last.
    THeldChanges heldInstrument(next.Get());
    THeldChanges heldTrigger(trigger.Get());
    FSourceOR = trigger->GetSourceOR();
    FSourceAND = trigger->GetSourceAND();
    FTimeOut = trigger->GetTimeOut();
    const std::uint64_t sources = enabled & static_cast<std::uint64_t>(FSourceOR);
    // Takes the lowest enabled channel that is already a trigger source, else the lowest enabled
    // one. With channels 1 and 2 enabled (binary 0110), sources 0100 give channel 2; sources 0001
    // share no bit with them, so channel 1 is taken.
    FChannelNr = std::countr_zero(sources != 0 ? sources : enabled);
    const TComPtr<IChannel> channel = instrument->GetChannel(FChannelNr);
    const TComPtr<IChannelTriggerSettings> channelTrigger = NextChannelTrigger(channel.Get());
    if (channelTrigger) {
        FTrigLevel = channelTrigger->GetLevel();
        FTrigHyst = channelTrigger->GetHysteresis();
    }
    FLastRange = channel->GetNextChannelSettings()->GetRange();
    // From here the set-up channel is the sole trigger source. JudgeBlock later takes a missing
    // bit for this channel as a sign that someone else changed the source.
    trigger->SetSourceAND(0);
    trigger->SetSourceOR(static_cast<std::int64_t>(std::uint64_t{1} << FChannelNr));
    if (FCurrentSetupStrategy == TSetupStrategy::ssOnce) {
        if (FCurrentSetupKinds.Contains(skSampleFrequency)) {
            next->SetSampleFrequency(next->GetSampleFrequencies(0));
        }
        if (FCurrentSetupKinds.Contains(skTrigTimeOut)) {
            trigger->SetTimeOut(SetupTimeOut);
        }
    } else {
        FSetupPhase = TSetupPhase::spAmplitude1;
        // Leaves at most skRange, so during the amplitude phases JudgeBlock skips its time base
        // step and asks for no level or hysteresis.
        FCurrentSetupKinds = FSetupKinds & TSetupKinds{skRange};
        next->SetSampleFrequency(Amplitude1SampleFrequency);
        next->SetDataSize(AmplitudeRecordLength);
        // Trigger at once: the amplitude phases need blocks, not trigger events.
        trigger->SetTimeOut(0);
    }
    heldTrigger.Release();
    heldInstrument.Release();

    FTryCount = 0;
    FStableCount = 0;
    FRangeDirection = TRangeDirection::rdUnknown;
    // Listening and the busy flag come before the measure count is written: the handlers ignore
    // events while not busy, so a first block arriving at once would otherwise be lost.
    ListenToChannel(*instrument);
    SetBusy(true);
    instrument->SetMeasureCount(-1);
}

void TAutoSetup::ListenToChannel(IInstrument &instrument)
{
    // Drops an earlier registration first, so that the handler is never added twice.
    StopListening();
    const TComPtr<IChannel> channel = instrument.GetChannel(FChannelNr);
    // This exact settings object is kept, so that StopListening removes the handler from the
    // object it was added to.
    FHandlerSettings = channel->GetCurrentChannelSettings();
    FHandlerSettings->AddChangeHandler(
        TSettingsChangeHandler(this, &TAutoSetup::ChannelSettingsChanged));
    FSourceEvents->Connect(channel.Get());
    FBlockPending = false;
}

void TAutoSetup::StopListening() noexcept
{
    FBlockPending = false;
    // Moved out before the removal, so a nested or repeated call finds nothing left to remove.
    if (const TComPtr<IChannelSettings> settings = std::move(FHandlerSettings)) {
        FHandlerSettings = nullptr;
        settings->RemoveChangeHandler(
            TSettingsChangeHandler(this, &TAutoSetup::ChannelSettingsChanged));
    }
    try {
        FSourceEvents->Disconnect();
    } catch (...) {
        // The channel is gone or going; the sink no longer listens either way.
    }
}

void TAutoSetup::ChannelSettingsChanged(IInterface * /*sender*/, TSettingMask settings)
{
    // Only arms the flag. The block is judged when the source reports new data, because the
    // samples are read from the source.
    if (FBusy && settings.Contains(TSettingIndex::si63)) {
        FBlockPending = true;
    }
}

void TAutoSetup::ChannelSourceChanged(TObject * /*sender*/,
                                      IInterface * /*source*/,
                                      std::uint32_t changes)
{
    // New data without a preceding settings change is ignored, and clearing the flag makes each
    // change count for one block at most.
    if (FBusy && FBlockPending && (changes & ChangeNewData) != 0) {
        FBlockPending = false;
        HandleBlock();
    }
}

void TAutoSetup::HandleBlock()
{
    // Writing settings while judging can raise further events; a block reported in that time is
    // dropped, not queued.
    if (FJudging) {
        return;
    }
    FJudging = true;
    try {
        const TComPtr<IInstrument> instrument = GetInstrument();
        if (instrument) {
            JudgeBlock(*instrument);
        } else {
            Stop();
        }
    } catch (...) {
        // A set-up that fails ends: a one-shot one gives back what it changed.
        try {
            if (FAutoStop) {
                Cancel();
            } else {
                Stop();
            }
        } catch (...) {
            // Stop and Cancel can fail before they reach their own SetBusy(false). Without this
            // the object would stay busy and Start would refuse from then on.
            StopListening();
            SetBusy(false);
        }
    }
    FJudging = false;
}

void TAutoSetup::JudgeBlock(IInstrument &instrument)
{
    using enum TSetupKind;
    const TComPtr<IInstrumentTriggerSettings> trigger = NextInstrumentTrigger(instrument);
    const TComPtr<IInstrumentSettings> next = instrument.GetNextInstrumentSettings();
    const TComPtr<IChannel> channel = instrument.GetChannel(FChannelNr);
    if (!trigger || !next || !channel) {
        Stop();
        return;
    }
    if ((static_cast<std::uint64_t>(trigger->GetSourceOR()) & (std::uint64_t{1} << FChannelNr))
        == 0) {
        // The user chose another trigger source: keep what was set so far.
        Stop();
        return;
    }
    // FTryCount runs over the whole set-up, across all phases, and feeds the one-shot limit.
    // FStableCount is raised in advance and goes back to 0 below if this block moves the time base
    // or the range.
    ++FTryCount;
    ++FStableCount;

    const std::vector<double> samples = PostTriggerSamples(channel.Get());
    double min = 0;
    double max = 0;
    Extremes(samples, min, max);
    const TComPtr<ISource> source = Query<ISource>(channel);
    // The limits of the channel's present range; level and hysteresis ratios are worked out
    // against lo and span. Without a source all three are 0.
    double lo = source ? source->GetMinVal() : 0;
    double hi = source ? source->GetMaxVal() : 0;
    double span = hi - lo;

    const TComPtr<IChannelTriggerSettings> channelTrigger = NextChannelTrigger(channel.Get());
    const bool falling = channelTrigger && channelTrigger->GetKind() == TTriggerKind::tkFallingEdge;
    const bool rising = channelTrigger && channelTrigger->GetKind() == TTriggerKind::tkRisingEdge;
    autosetup::TBlockTrigger levels;
    if (channelTrigger) {
        THeldChanges held(channelTrigger.Get());
        levels = autosetup::BlockTrigger(min,
                                         max,
                                         lo,
                                         span,
                                         channelTrigger->GetLevel(),
                                         channelTrigger->GetHysteresis(),
                                         FCurrentSetupKinds,
                                         falling);
        WriteRatios(*channelTrigger, levels.LevelRatio, levels.HysteresisRatio);
        held.Release();
        // The later steps, including the extremes saved by the amplitude phases, use the values
        // BlockTrigger returned rather than the raw ones.
        min = levels.Min;
        max = levels.Max;
    }

    if (FCurrentSetupKinds.Contains(skSampleFrequency)
        || FCurrentSetupKinds.Contains(skRecordLength)) {
        THeldChanges held(next.Get());
        const std::int32_t events =
            autosetup::CountTriggerEvents(samples, rising, levels.Level, levels.Hysteresis);
        // Two to five trigger events in a block are accepted. One event asks for a longer block,
        // eight for a shorter one.
        if (events < 2 || events > 5) {
            const double maxTime = FAutoStop ? FMeasureTimeMaxOnce : FMeasureTimeMaxContinuous;
            const double frequency = next->GetSampleFrequency();
            const std::int64_t length = next->GetDataSize();
            // A continuous set-up does not lengthen a block that already exceeds its limit: 10000
            // samples at 10 kHz last 1 s, over the default 0.5 s, so the time base stays although
            // too few events were seen.
            const bool keep =
                !FAutoStop && events <= 2 && maxTime < static_cast<double>(length) / frequency;
            if (!keep) {
                const autosetup::TTimeBaseStep step =
                    autosetup::NextTimeBase(frequency,
                                            length,
                                            next->GetDataSizeMax(),
                                            SampleFrequencyList(*next),
                                            FCurrentSetupKinds,
                                            /*longer=*/events < 2,
                                            maxTime);
                // One quantity moves per block: the record length is written only when no new
                // frequency was proposed.
                if (step.SampleFrequency) {
                    next->SetSampleFrequency(*step.SampleFrequency);
                } else if (step.RecordLength) {
                    next->SetDataSize(*step.RecordLength);
                }
                // What the instrument accepted decides whether the time base moved.
                if (next->GetSampleFrequency() != frequency || next->GetDataSize() != length) {
                    FStableCount = 0;
                }
            }
            // Outside the keep test, so the time-out is fitted even when the time base stays. It
            // uses the values read back from the settings, not those proposed.
            if (FCurrentSetupKinds.Contains(skTrigTimeOut)) {
                try {
                    if (const std::optional<double> timeOut =
                            autosetup::TriggerTimeOut(next->GetSampleFrequency(),
                                                      next->GetDataSize(),
                                                      trigger->GetTimeOut())) {
                        trigger->SetTimeOut(*timeOut);
                    }
                } catch (...) {
                    // The time-out only speeds the set-up up; the set-up goes on without it.
                }
            }
        }
        held.Release();
    }

    const TComPtr<IChannelSettings> channelNext = channel->GetNextChannelSettings();
    const bool amplitudePhase = FCurrentSetupStrategy == TSetupStrategy::ssTwoStep
                                && FSetupPhase != TSetupPhase::spTimeBase;
    // The range is compared with that of the previous block, since auto-ranging may have moved it
    // in between. In an amplitude phase the tracking can also declare the phase finished before
    // enough stable blocks have come.
    const autosetup::TRangeTracking tracking =
        autosetup::TrackRange(channelNext->GetRange(), FLastRange, FRangeDirection, amplitudePhase);
    if (tracking.Changed) {
        FLastRange = channelNext->GetRange();
        FStableCount = 0;
    }
    FRangeDirection = tracking.Direction;

    // A continuous set-up merely restarts its count here and goes on judging, so it follows a
    // signal that changes later.
    if (FStableCount >= autosetup::StableBlocks || tracking.PhaseFinished) {
        FStableCount = 0;
        if (FCurrentSetupStrategy == TSetupStrategy::ssOnce) {
            if (FAutoStop) {
                Stop();
            }
            return;
        }
        switch (FSetupPhase) {
        case TSetupPhase::spAmplitude1: {
            FSetupPhase = TSetupPhase::spAmplitude2;
            // The first phase's extremes, range and range limits are kept, because the second
            // measures at another sample frequency and may see a different part of the signal.
            FSignalMin = min;
            FSignalMax = max;
            FRange1 = FLastRange;
            FSrcMin1 = lo;
            FSrcMax1 = hi;
            THeldChanges held(next.Get());
            next->SetSampleFrequency(Amplitude2SampleFrequency);
            next->SetDataSize(AmplitudeRecordLength);
            held.Release();
            break;
        }
        case TSetupPhase::spAmplitude2: {
            FSetupPhase = TSetupPhase::spTimeBase;
            // Widens the extremes over both phases: minima of -1.2 and -0.8 give -1.2. fmin and
            // fmax ignore a NaN operand, so a phase without finite samples does not erase the
            // other's result.
            FSignalMin = std::isnan(FSignalMin) ? min : std::fmin(FSignalMin, min);
            FSignalMax = std::isnan(FSignalMax) ? max : std::fmax(FSignalMax, max);
            THeldChanges heldInstrument(next.Get());
            THeldChanges heldTrigger(trigger.Get());
            // The time base search starts from the first listed frequency if it may change it;
            // otherwise the frequency saved by Start returns. The time-out below is handled the
            // same way.
            next->SetSampleFrequency(FSetupKinds.Contains(skSampleFrequency)
                                         ? next->GetSampleFrequencies(0)
                                         : FSampleFrequency);
            next->SetDataSize(FDataSize);
            trigger->SetTimeOut(FSetupKinds.Contains(skTrigTimeOut) ? SetupTimeOut : FTimeOut);
            // From here the range must stand still, because the final trigger ratios depend on its
            // limits. It is switched off before SetRange, so auto-ranging cannot replace the value
            // written.
            channelNext->SetAutoRanging(false);
            FCurrentSetupKinds = FSetupKinds - TSetupKinds{skRange};
            // The greater of the two phases' ranges wins. If that is the first, its saved limits
            // replace lo, hi and span, so that the ratios fit the range that will be in force.
            if (FRange1 > FLastRange) {
                channelNext->SetRange(FRange1);
                lo = FSrcMin1;
                hi = FSrcMax1;
                span = hi - lo;
            }
            if (channelTrigger) {
                THeldChanges held(channelTrigger.Get());
                const autosetup::TFinalTrigger final =
                    autosetup::FinalTrigger(FSignalMin,
                                            FSignalMax,
                                            lo,
                                            span,
                                            channelTrigger->GetLevel(),
                                            FCurrentSetupKinds,
                                            falling);
                WriteRatios(*channelTrigger, final.LevelRatio, final.HysteresisRatio);
                held.Release();
            }
            // Level and hysteresis are now final, so they leave the working kinds and later blocks
            // adjust only time base and time-out.
            FCurrentSetupKinds =
                FSetupKinds & TSetupKinds{skSampleFrequency, skRecordLength, skTrigTimeOut};
            heldTrigger.Release();
            heldInstrument.Release();
            break;
        }
        case TSetupPhase::spTimeBase:
            Stop();
            break;
        }
        return;
    }
    // Reached only while the blocks have not settled; a set-up that settles on its last permitted
    // block therefore still succeeds.
    if (FAutoStop) {
        // Starts as true and is overwritten only if the check returns, so an exception leads to
        // Cancel.
        bool limit = true;
        try {
            limit = autosetup::OneShotLimitReached(
                FTryCount, next->GetDataSize(), next->GetSampleFrequency(), FMeasureTimeMaxOnce);
        } catch (...) {
            // A check that fails ends the set-up as one whose limit is reached.
        }
        if (limit) {
            Cancel();
        }
    }
}

// Ends the set-up and keeps the time base, trigger and range as they are now, including the
// trigger source chosen by Start. Does nothing when not busy.
void TAutoSetup::Stop()
{
    if (!FBusy) {
        return;
    }
    // Comes before the writes below, so that the changes they cause are not judged as another
    // block.
    StopListening();
    if (const TComPtr<IInstrument> instrument = GetInstrument()) {
        if (FMeasuringCount == 0) {
            instrument->SetRemainingMeasureCount(0);
        }
        const std::int32_t count = instrument->GetChannelCount();
        // The saved flags are matched by channel index; if the channel count has changed they no
        // longer fit, and none is written.
        if (count == static_cast<std::int32_t>(FAutoRanging.size())) {
            for (std::int32_t c = 0; c < count; ++c) {
                const bool autoRanging = FAutoRanging[static_cast<std::size_t>(c)];
                // The set-up channel keeps the range found rather than ranging again.
                if (c == FChannelNr && autoRanging) {
                    continue;
                }
                if (const TComPtr<IChannelSettings> settings =
                        NextChannelSettings(*instrument, c)) {
                    settings->SetAutoRanging(autoRanging);
                }
            }
        }
    }
    SetBusy(false);
}

// Ends the set-up and writes back what Start saved. If the instrument or its settings are gone,
// nothing is restored, but the busy state still ends.
void TAutoSetup::Cancel()
{
    if (!FBusy) {
        return;
    }
    StopListening();
    const TComPtr<IInstrument> instrument = GetInstrument();
    const TComPtr<IInstrumentSettings> next =
        instrument ? instrument->GetNextInstrumentSettings() : nullptr;
    const TComPtr<IInstrumentTriggerSettings> trigger =
        instrument ? NextInstrumentTrigger(*instrument) : nullptr;
    if (next && trigger) {
        // The restored values take effect together, so the instrument does not run with a mixture
        // of old and new settings.
        THeldChanges heldInstrument(next.Get());
        THeldChanges heldTrigger(trigger.Get());
        if (FMeasuringCount == 0) {
            instrument->SetRemainingMeasureCount(0);
        }
        next->SetSampleFrequency(FSampleFrequency);
        next->SetDataSize(FDataSize);
        trigger->SetSourceOR(FSourceOR);
        trigger->SetSourceAND(FSourceAND);
        trigger->SetTimeOut(FTimeOut);
        const TComPtr<IChannel> channel = instrument->GetChannel(FChannelNr);
        if (const TComPtr<IChannelTriggerSettings> channelTrigger =
                NextChannelTrigger(channel.Get())) {
            channelTrigger->SetLevel(FTrigLevel);
            channelTrigger->SetHysteresis(FTrigHyst);
        }
        const std::int32_t count = instrument->GetChannelCount();
        if (count == static_cast<std::int32_t>(FRanges.size())) {
            for (std::int32_t c = 0; c < count; ++c) {
                const TComPtr<IChannelSettings> settings = NextChannelSettings(*instrument, c);
                if (!settings) {
                    continue;
                }
                // A range is written while auto-ranging is off, so the instrument keeps it.
                const bool autoRanging = FAutoRanging[static_cast<std::size_t>(c)];
                if (!autoRanging) {
                    settings->SetAutoRanging(false);
                }
                settings->SetRange(FRanges[static_cast<std::size_t>(c)]);
                if (autoRanging) {
                    settings->SetAutoRanging(true);
                }
            }
        }
        heldTrigger.Release();
        heldInstrument.Release();
    }
    SetBusy(false);
}

void SetAutoSetupDefaultKinds(TSetupKinds value)
{
    // Stored before the loop: an object created while the loop runs is passed over by it, but its
    // constructor already picks up the new default. Listed objects lose a value of their own.
    AutoSetupGlobals().Kinds = value;
    ForEachListed([value](TAutoSetup &setup) { setup.SetSetupKinds(value); });
}

void SetAutoSetupDefaultMeasureTimeMaxOnce(double value)
{
    AutoSetupGlobals().MeasureTimeMaxOnce = value;
    ForEachListed([value](TAutoSetup &setup) { setup.SetMeasureTimeMaxOnce(value); });
}

void SetAutoSetupDefaultMeasureTimeMaxContinuous(double value)
{
    AutoSetupGlobals().MeasureTimeMaxContinuous = value;
    ForEachListed([value](TAutoSetup &setup) { setup.SetMeasureTimeMaxContinuous(value); });
}

void StopAutoSetupOfInstrument(IInstrument *instrument)
{
    if (!instrument) {
        return;
    }
    // Compared by identity, so the caller may pass any interface pointer of the instrument.
    // Several objects may refer to the same instrument, and all of them are stopped.
    const TComPtr<IInterface> identity = Identity(instrument);
    ForEachListed([&identity](TAutoSetup &setup) {
        if (Identity(setup.GetInstrument().Get()) == identity) {
            setup.Stop();
        }
    });
}

void FreeAutoSetupList() noexcept
{
    TAutoSetupGlobals &globals = AutoSetupGlobals();
    // Drops the pointers, not the objects. One that still lives finds no list in its destructor,
    // and one made later starts a new list with the defaults restored below.
    globals.List.reset();
    globals.Kinds = AllKinds;
    globals.MeasureTimeMaxOnce = DefaultMeasureTimeMaxOnce;
    globals.MeasureTimeMaxContinuous = DefaultMeasureTimeMaxContinuous;
}

} // namespace kelvara
