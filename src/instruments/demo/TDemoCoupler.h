#pragma once

#include "instruments/demo/IDemoInstrument.h"
#include "instruments/settings/HWInterfaces.h"
#include "platform/com/TInterfacedObject.h"
#include "platform/messages/TJxTimerOneShot.h"

#include <cstdint>
#include <vector>

namespace kelvara {

class TObject;
class TObjectReferences;

// Makes several demonstration oscilloscopes measure as one: they start together, trigger at
// one common moment and deliver their blocks in one timer event. Each coupled instrument
// hands starting and triggering to the coupler (IDemoInstrument::SetCoupler adds it). The
// coupler watches the change reports of their current and next instrument settings and acts
// on a start (index 3), a stop (index 4) or a delivered block (bit 63) only once every
// instrument has reported it; the trigger moment of a new run is settled once more from the
// loop right after. The first instrument's settings drive the timing. Times are seconds of
// GetTimeSeconds; the timers run on the current message loop. Reference counted: the
// instruments hold it, it holds them until they leave or hide. Main thread only.
class TDemoCoupler final : public TInterfacedObject<IDemoCoupler>
{
public:
    TDemoCoupler();
    ~TDemoCoupler() override;

    void Add(IDemoInstrument *aInstrument) override;
    void Remove(IDemoInstrument *aInstrument) override;
    void NewTriggerTime(double rTime, bool bForced) override;

    std::int32_t InstrumentCount() const noexcept
    {
        return static_cast<std::int32_t>(FInstruments.size());
    }
    double StartTime() const noexcept { return FStartTime; }
    // Negative when no instrument will trigger.
    double TriggerTime() const noexcept { return FTriggerTime; }
    const TJxTimerOneShot &Timer() const noexcept { return FTimer; }

private:
    struct TCoupled
    {
        TComPtr<IDemoInstrument> Instrument;
        IInterface *Identity = nullptr;
        TComPtr<IInstrumentSettings> Current;
        TComPtr<IInstrumentSettings> Next;
    };

    std::ptrdiff_t IndexOf(IInterface *object) const noexcept;
    std::ptrdiff_t IndexOfSettings(IInterface *sender) const noexcept;
    void RemoveAt(std::size_t index, bool dropReference);
    void InstrumentHiding(TObject *sender, IInterface *object);
    void CurrentChanged(IInterface *sender, TSettingMask changes);
    void NextChanged(IInterface *sender, TSettingMask changes);
    // Collects changes of the current settings of instrument `index` and acts on the events
    // every instrument has reported.
    void CurrentEvents(std::size_t index, std::uint64_t changes);
    // A common start or new block: the start time of all, then the common trigger moment
    // and the timer. A new run starts now in either mode, and its trigger moment is
    // computed again from the loop once the instruments have taken their settings over.
    void NewStart(bool newRun);
    void TriggerFromStart();
    double CommonTriggerTime();
    void ArmTimer();
    void TimerFired();

    std::vector<TCoupled> FInstruments;
    TObjectReferences *FInstrumentRefs;
    std::vector<std::uint64_t> FCurrentEvents;
    std::vector<std::uint64_t> FNextEvents;
    TJxTimerOneShot FTimer;
    // Computes the trigger moment of a new run right after the reports of its start.
    TJxTimerOneShot FStartTimer;
    double FStartTime = 0;
    double FTriggerTime = 0;
    // The instrument whose block the timer event is delivering, and whether it reported it.
    IInterface *FDelivering = nullptr;
    bool FDeliveryReported = false;
};

} // namespace kelvara
