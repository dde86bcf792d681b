#pragma once

#include "foundation/CommonInterfaces.h"
#include "ui/instrument/core/TInputCollection.h"

#include <functional>
#include <vector>

namespace kelvara {

class IChannel;
class IInstrumentTrigger;
class IInstrumentTriggerSettings;
class ITrigger;
class ITriggerInputSettings;
class TObject;
class TObjectRef;

// Binds the rows of the trigger input diagram to an instrument's trigger system: one item
// per channel that has a trigger (named by its alias or short name), then one per trigger
// input of the instrument. Follows the next settings of the instrument trigger, the channel
// triggers and the inputs; writes an item's used flag and kind when the user changes it,
// the time-out (negative as -1, waiting for ever), the delay and the forced trigger.
// Values loaded from the settings are not written back. When the trigger hides, the binder
// lets go of it and fires OnTriggerHiding. Main thread only.
class TTriggerInputBinder
{
public:
    explicit TTriggerInputBinder(TInputCollection &inputs);
    ~TTriggerInputBinder();
    TTriggerInputBinder(const TTriggerInputBinder &) = delete;
    TTriggerInputBinder &operator=(const TTriggerInputBinder &) = delete;

    // Nothing when `value` is the bound trigger; nil unbinds.
    void SetInstrumentTrigger(IInstrumentTrigger *value);
    IInstrumentTrigger *InstrumentTrigger() const noexcept { return FInstrumentTrigger.Get(); }
    TComPtr<IInstrumentTriggerSettings> NextSettings() const;

    // The items that stand for channels come first.
    std::int32_t ChannelCount() const noexcept { return FChannelCount; }
    // The trigger of an item: a channel's trigger or a trigger input; nil outside the items.
    TComPtr<ITrigger> InputTrigger(std::int32_t index) const;
    // The channel of an item that stands for one; nil otherwise.
    TComPtr<IChannel> Channel(std::int32_t index) const;
    TComPtr<ITriggerInputSettings> InputSettings(std::int32_t index) const;

    // From the editor: the user changed the time-out or the delay, or forces a trigger.
    void TimeOutChanged(double value);
    void DelayChanged(double value);
    void ForceTrigger();
    // The user chose one input alone (-1: none): every other input stops being used; a
    // chosen channel that is switched off is switched on, which makes its trigger
    // available; then the chosen input, when available, is used. The changes reach the
    // instrument through the items' write-back.
    void ChooseSingleSource(std::int32_t index);

    // Values loaded from the instrument trigger's settings, for the editor.
    std::function<void(double timeOut, double delay)> OnValues;
    // Which of time-out, delay and force the instrument lets the user change.
    std::function<void(bool timeOut, bool delay, bool force)> OnEnabling;
    std::function<void(bool supported)> OnDelaySupported;
    // An item was loaded anew from its trigger's settings.
    std::function<void(std::int32_t index)> OnInputChanged;
    // The bound trigger went away (already unbound).
    std::function<void()> OnTriggerHiding;

private:
    void InstrumentChanged(IInterface *sender, TSettingMask settings);
    void InputChanged(IInterface *sender, TSettingMask settings);
    void LoadItem(std::int32_t index);
    void WriteBack(TInputItem &item);
    void ObjectHiding(TObject *sender);
    void Unhook();

    TInputCollection &FInputs;
    TObjectRef *FObjectRef;
    TComPtr<IInstrumentTrigger> FInstrumentTrigger;
    TComPtr<IInstrumentTriggerSettings> FSettings;
    std::vector<TComPtr<ITrigger>> FTriggers;
    std::vector<TComPtr<ITriggerInputSettings>> FInputSettings;
    std::int32_t FChannelCount = 0;
    bool FLoading = false;
};

} // namespace kelvara
