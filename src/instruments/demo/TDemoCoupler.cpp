/*
 * Lets a group of demonstration oscilloscopes run from one clock by combining their change reports
 * into common events. Reports from the current and next settings are collected as bits per
 * instrument, and an event acts once its bit is set for the whole group. A common start or block
 * leads through NewStart to the start time, the earliest trigger moment and the timer; when that
 * fires, TimerFired has each instrument deliver its block, and those deliveries report the block
 * that begins the next round. FInstruments, FCurrentEvents and FNextEvents share one index, so
 * they grow and shrink together.
 */
#include "instruments/demo/TDemoCoupler.h"

#include "common/TimeRoutines.h"
#include "foundation/TObjectReferences.h"
#include "instruments/demo/DemoTriggerModel.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "instruments/settings/ControlInterface.h"
#include "instruments/trigger/TriggerInterfaces.h"


namespace kelvara {

namespace {

constexpr std::uint64_t StartBit = std::uint64_t{1} << 3;
constexpr std::uint64_t StopBit = std::uint64_t{1} << 4;
constexpr std::uint64_t NewBlockBit = std::uint64_t{1} << 63;
// The block-mode wait allows one microsecond per sample for computing the block.
constexpr double ComputeSecondsPerSample = 0.000001;

std::uint64_t CommonOf(const std::vector<std::uint64_t> &events) noexcept
{
    std::uint64_t common = ~std::uint64_t{0};
    for (const std::uint64_t e : events) {
        common &= e;
    }
    // Without entries the loop leaves every bit set, which would read as all events having
    // happened, so an empty list answers 0.
    return events.empty() ? 0 : common;
}

// Events that only some instruments have reported stay pending: entries 0x18 and 0x08 have 0x08 in
// common and are left as 0x10 and 0.
void ClearCommon(std::vector<std::uint64_t> &events, std::uint64_t common) noexcept
{
    for (std::uint64_t &e : events) {
        e &= ~common;
    }
}

} // namespace

TDemoCoupler::TDemoCoupler()
    : FInstrumentRefs(new TObjectReferences())
{
    FInstrumentRefs->OnObjectHiding = TNotifyIUnknown(this, &TDemoCoupler::InstrumentHiding);
    FTimer.OnTimer = [this] { TimerFired(); };
    // An interval of 0 puts the second computation into the message loop, after the calls now
    // running have returned.
    FStartTimer.SetInterval(0);
    FStartTimer.OnTimer = [this] { TriggerFromStart(); };
}

TDemoCoupler::~TDemoCoupler()
{
    // The timers go first so that neither can fire into a half-emptied list; the reference list
    // goes last because RemoveAt still uses it.
    FTimer.SetEnabled(false);
    FStartTimer.SetEnabled(false);
    while (!FInstruments.empty()) {
        RemoveAt(0, /*dropReference=*/true);
    }
    FInstrumentRefs->Free();
}

std::ptrdiff_t TDemoCoupler::IndexOf(IInterface *object) const noexcept
{
    // Two interface pointers to one object can differ, so the comparison uses the object's
    // identity.
    const TComPtr<IInterface> identity = Identity(object);
    for (std::size_t i = 0; i < FInstruments.size(); ++i) {
        if (FInstruments[i].Identity == identity.Get()) {
            return static_cast<std::ptrdiff_t>(i);
        }
    }
    return -1;
}

void TDemoCoupler::Add(IDemoInstrument *aInstrument)
{
    if (!aInstrument || IndexOf(aInstrument) >= 0) {
        return;
    }
    TCoupled coupled;
    coupled.Instrument = TComPtr<IDemoInstrument>(aInstrument);
    coupled.Identity = Identity(aInstrument).Get();
    if (const TComPtr<IInstrument> instrument = Query<IInstrument>(aInstrument)) {
        coupled.Current = instrument->GetCurrentInstrumentSettings();
        coupled.Next = instrument->GetNextInstrumentSettings();
    }
    FInstrumentRefs->Add(aInstrument);
    FInstruments.push_back(coupled);
    FCurrentEvents.push_back(0);
    FNextEvents.push_back(0);
    // The handlers are attached once the entries exist, so a report that comes at once already
    // finds its index.
    if (coupled.Current) {
        coupled.Current->AddChangeHandler(
            TSettingsChangeHandler(this, &TDemoCoupler::CurrentChanged));
    }
    if (coupled.Next) {
        coupled.Next->AddChangeHandler(TSettingsChangeHandler(this, &TDemoCoupler::NextChanged));
    }
}

void TDemoCoupler::Remove(IDemoInstrument *aInstrument)
{
    const std::ptrdiff_t index = IndexOf(aInstrument);
    if (index >= 0) {
        RemoveAt(static_cast<std::size_t>(index), /*dropReference=*/true);
    }
}

void TDemoCoupler::RemoveAt(std::size_t index, bool dropReference)
{
    // The copy holds counted references, which keep the instrument and its settings alive past the
    // erasure for the handler removal below.
    const TCoupled coupled = FInstruments[index];
    const auto at = static_cast<std::ptrdiff_t>(index);
    FInstruments.erase(FInstruments.begin() + at);
    // The entries of the other instruments stay with them.
    FCurrentEvents.erase(FCurrentEvents.begin() + at);
    FNextEvents.erase(FNextEvents.begin() + at);
    if (dropReference) {
        (void)FInstrumentRefs->Remove(coupled.Instrument.Get());
    }
    if (coupled.Current) {
        coupled.Current->RemoveChangeHandler(
            TSettingsChangeHandler(this, &TDemoCoupler::CurrentChanged));
    }
    if (coupled.Next) {
        coupled.Next->RemoveChangeHandler(TSettingsChangeHandler(this, &TDemoCoupler::NextChanged));
    }
}

void TDemoCoupler::InstrumentHiding(TObject *, IInterface *object)
{
    // The list of weak references drops the object by itself.
    const std::ptrdiff_t index = IndexOf(object);
    if (index >= 0) {
        RemoveAt(static_cast<std::size_t>(index), /*dropReference=*/false);
    }
}

std::ptrdiff_t TDemoCoupler::IndexOfSettings(IInterface *sender) const noexcept
{
    // A settings object answers for the instrument that aggregates it.
    const TComPtr<IDemoInstrument> instrument = Query<IDemoInstrument>(sender);
    return instrument ? IndexOf(instrument.Get()) : -1;
}

void TDemoCoupler::CurrentChanged(IInterface *sender, TSettingMask changes)
{
    const std::ptrdiff_t index = IndexOfSettings(sender);
    if (index < 0) {
        return;
    }
    // A block reported during its own delivery is noted, so that TimerFired does not count it a
    // second time if the delivery then throws.
    if (FDelivering != nullptr
        && FInstruments[static_cast<std::size_t>(index)].Identity == FDelivering
        && (changes.Bits() & NewBlockBit) != 0) {
        FDeliveryReported = true;
    }
    CurrentEvents(static_cast<std::size_t>(index), changes.Bits());
}

void TDemoCoupler::CurrentEvents(std::size_t index, std::uint64_t changes)
{
    FCurrentEvents[index] |= changes;
    const std::uint64_t common = CommonOf(FCurrentEvents);
    if ((common & (StartBit | StopBit | NewBlockBit)) == 0) {
        return;
    }
    ClearCommon(FCurrentEvents, common);
    // A stop outranks a start or block that became common with it, and it also cancels the pending
    // second computation.
    if ((common & StopBit) != 0) {
        FTimer.SetEnabled(false);
        FStartTimer.SetEnabled(false);
    } else {
        // A start without a block is the start of a run; a block says the next one begins.
        NewStart(/*newRun=*/(common & NewBlockBit) == 0);
    }
}

void TDemoCoupler::NextChanged(IInterface *sender, TSettingMask changes)
{
    const std::ptrdiff_t index = IndexOfSettings(sender);
    if (index < 0) {
        return;
    }
    FNextEvents[static_cast<std::size_t>(index)] |= changes.Bits();
    const std::uint64_t common = CommonOf(FNextEvents);
    if ((common & StartBit) != 0) {
        ClearCommon(FNextEvents, common);
        NewStart(/*newRun=*/true);
    }
}

void TDemoCoupler::NewStart(bool newRun)
{
    if (FInstruments.empty()) {
        return;
    }
    IInstrumentSettings *current = FInstruments.front().Current.Get();
    if (newRun || !current || current->GetMode() == TMeasuringMode::mmBlock) {
        FStartTime = GetTimeSeconds();
    } else {
        // A stream goes on from its previous start, not from the clock, so late timer events do
        // not add up: 1000 samples at 10000 Hz move the start by 0.1 s.
        FStartTime += static_cast<double>(current->GetDataSize()) / current->GetSampleFrequency();
    }
    // The start time is handed out before the trigger search, because CalcTriggerTime counts from
    // it.
    const std::vector<TCoupled> instruments = FInstruments;
    for (const TCoupled &coupled : instruments) {
        coupled.Instrument->SetStartTime(FStartTime);
    }
    TriggerFromStart();
    if (newRun) {
        // The instrument whose report completed the start takes its settings over only
        // after its report: the trigger moment is computed again once that is done.
        FStartTimer.SetEnabled(true);
    }
}

void TDemoCoupler::TriggerFromStart()
{
    FStartTimer.SetEnabled(false);
    FTriggerTime = CommonTriggerTime();
    if (FTriggerTime > 0) {
        ArmTimer();
    } else {
        // Without a moment to wait for, the instruments are told the value at once; otherwise they
        // get it from TriggerAt when the timer fires.
        FTimer.SetEnabled(false);
        const std::vector<TCoupled> instruments = FInstruments;
        for (const TCoupled &coupled : instruments) {
            coupled.Instrument->SetTriggerTime(FTriggerTime);
        }
    }
}

double TDemoCoupler::CommonTriggerTime()
{
    // Negative answers mean no trigger and are passed over: -1, 5.2 and 5.0 give 5.0, and -1
    // remains if none triggers.
    double earliest = -1;
    const std::vector<TCoupled> instruments = FInstruments;
    for (const TCoupled &coupled : instruments) {
        const double t = coupled.Instrument->CalcTriggerTime();
        if (t >= 0 && (earliest < 0 || t < earliest)) {
            earliest = t;
        }
    }
    return earliest;
}

void TDemoCoupler::NewTriggerTime(double rTime, bool bForced)
{
    // A new moment counts only if it is earlier than the present one, or if there is none yet;
    // with 5.0 set, 5.2 is ignored.
    if (!(rTime < FTriggerTime || (FTriggerTime < 0 && rTime >= 0))) {
        return;
    }
    const double now = GetTimeSeconds();
    // ForceTrigger reads the clock before it calls, so its moment may already lie slightly in the
    // past; bForced accepts it without restarting the measurement.
    if (bForced || now <= rTime) {
        FTriggerTime = rTime;
    } else {
        // The moment has passed: the measurement starts again from now.
        FStartTime = now;
        const std::vector<TCoupled> instruments = FInstruments;
        for (const TCoupled &coupled : instruments) {
            coupled.Instrument->SetStartTime(now);
        }
        FTriggerTime = CommonTriggerTime();
    }
    if (FTriggerTime > 0) {
        ArmTimer();
    } else {
        FTimer.SetEnabled(false);
    }
}

void TDemoCoupler::ArmTimer()
{
    if (FInstruments.empty()) {
        return;
    }
    const TCoupled &first = FInstruments.front();
    if (!first.Next) {
        return;
    }
    const std::int64_t n = first.Next->GetDataSize();
    const double f = first.Next->GetSampleFrequency();
    std::int64_t interval = 0;
    if (first.Next->GetMode() == TMeasuringMode::mmBlock) {
        // Delay and pre-samples stay 0 if the instrument has no trigger settings, and the least
        // interval stays 0 without control settings.
        double delay = 0;
        double preSamples = 0;
        const auto trigger = Query<IInstrumentTrigger>(first.Instrument);
        if (const TComPtr<IInstrumentTriggerSettings> settings =
                trigger ? trigger->GetNextTriggerSettings() : nullptr) {
            delay = settings->GetDelay();
            preSamples = settings->GetPreSamples();
        }
        std::int64_t least = 0;
        if (const auto control = Query<IControl>(first.Instrument)) {
            if (const TComPtr<IControlSettings> settings = control->GetControlSettings()) {
                least = settings->GetInterval();
            }
        }
        // The allowance for computing is added to the delay: 10000 samples make it 0.01 s longer.
        interval = DemoBlockTimerInterval(FTriggerTime,
                                          GetTimeSeconds(),
                                          delay + static_cast<double>(n) * ComputeSecondsPerSample,
                                          n,
                                          preSamples,
                                          f,
                                          least);
    } else {
        interval = DemoStreamTimerInterval(n, f);
    }
    FTimer.SetEnabled(false);
    FTimer.SetInterval(interval);
    FTimer.SetEnabled(true);
}

void TDemoCoupler::TimerFired()
{
    // Over counted references: a delivery may make an instrument hide and leave the list.
    const std::vector<TCoupled> instruments = FInstruments;
    // A delivery can complete the common block event and so set the next FTriggerTime within this
    // loop; the copy gives the whole group the same moment.
    const double triggerTime = FTriggerTime;
    std::vector<IInterface *> undelivered;
    for (const TCoupled &coupled : instruments) {
        FDelivering = coupled.Identity;
        FDeliveryReported = false;
        try {
            coupled.Instrument->TriggerAt(triggerTime);
        } catch (...) {
            // Its holds were released on the way out; the others still get their blocks.
            if (!FDeliveryReported) {
                undelivered.push_back(coupled.Identity);
            }
        }
    }
    FDelivering = nullptr;
    // A failed delivery that reported no block counts as delivered all the same, so that
    // the next common event comes.
    for (IInterface *identity : undelivered) {
        // The index is looked up again, as the instrument may have left the list or moved in it
        // since.
        const std::ptrdiff_t index = IndexOf(identity);
        if (index >= 0) {
            CurrentEvents(static_cast<std::size_t>(index), NewBlockBit);
        }
    }
}

} // namespace kelvara
