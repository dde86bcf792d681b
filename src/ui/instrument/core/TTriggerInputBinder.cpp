/*
 * Keeps the input rows and the trigger settings in step in both directions. Binding fills
 * FTriggers, FInputSettings and the collection's rows side by side, so one index serves all three,
 * and hooks change handlers on the settings. A notice from the settings reloads a row or the
 * editor's values with FLoading set. A change by the user arrives through OnUpdate and WriteBack,
 * which does nothing while FLoading is set, so the two directions do not feed each other.
 * Unbinding is the same call with a nil trigger.
 */
#include "ui/instrument/core/TTriggerInputBinder.h"

#include "foundation/IJXObject.h"
#include "foundation/TObjectRef.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "instruments/trigger/TInstrumentTriggerSettings.h"
#include "instruments/trigger/TriggerInterfaces.h"
#include "platform/rtl/Exception.h"
#include "ui/instrument/core/ScopeActionRules.h"

namespace kelvara {

namespace {

// Runs `action` with `flag` set, restoring it also when the action raises.
template <class F>
void WithFlag(bool &flag, F &&action)
{
    // The former value is kept rather than false, so an inner call inside an outer one leaves the
    // flag set for the rest of the outer one.
    const bool was = flag;
    flag = true;
    try {
        action();
    } catch (...) {
        flag = was;
        throw;
    }
    flag = was;
}

} // namespace

TTriggerInputBinder::TTriggerInputBinder(TInputCollection &inputs)
    : FInputs(inputs)
    , FObjectRef(new TObjectRef())
{
    FObjectRef->OnObjectHiding = TNotifyEvent(this, &TTriggerInputBinder::ObjectHiding);
    FInputs.OnUpdate = [this](TInputCollection &, TInputItem &item) { WriteBack(item); };
}

TTriggerInputBinder::~TTriggerInputBinder()
{
    // Unbinding comes first, as it still needs FObjectRef and removes the handlers that point at
    // this object.
    SetInstrumentTrigger(nullptr);
    FInputs.OnUpdate = nullptr;
    FObjectRef->OnObjectHiding = TNotifyEvent();
    FObjectRef->Free();
}

TComPtr<IInstrumentTriggerSettings> TTriggerInputBinder::NextSettings() const
{
    return FSettings;
}

TComPtr<ITrigger> TTriggerInputBinder::InputTrigger(std::int32_t index) const
{
    if (index < 0 || index >= static_cast<std::int32_t>(FTriggers.size())) {
        return nullptr;
    }
    return FTriggers[static_cast<std::size_t>(index)];
}

TComPtr<IChannel> TTriggerInputBinder::Channel(std::int32_t index) const
{
    // Rows below FChannelCount came from channels; with 4 of them, index 4 is the first trigger
    // input and gives nil.
    return index >= 0 && index < FChannelCount ? Query<IChannel>(InputTrigger(index).Get())
                                               : nullptr;
}

TComPtr<ITriggerInputSettings> TTriggerInputBinder::InputSettings(std::int32_t index) const
{
    if (index < 0 || index >= static_cast<std::int32_t>(FInputSettings.size())) {
        return nullptr;
    }
    return FInputSettings[static_cast<std::size_t>(index)];
}

void TTriggerInputBinder::Unhook()
{
    // Handlers go while the settings are still held; once the lists are cleared there would be
    // nothing left to remove them from.
    if (FSettings) {
        FSettings->RemoveChangeHandler(
            TSettingsChangeHandler(this, &TTriggerInputBinder::InstrumentChanged));
    }
    for (const TComPtr<ITriggerInputSettings> &settings : FInputSettings) {
        if (settings) {
            settings->RemoveChangeHandler(
                TSettingsChangeHandler(this, &TTriggerInputBinder::InputChanged));
        }
    }
    FSettings = nullptr;
    FInputSettings.clear();
    FTriggers.clear();
    FChannelCount = 0;
}

void TTriggerInputBinder::SetInstrumentTrigger(IInstrumentTrigger *value)
{
    if (value == FInstrumentTrigger.Get()) {
        return;
    }
    Unhook();
    FInstrumentTrigger = TComPtr<IInstrumentTrigger>(value);
    try {
        FObjectRef->SetIFace(value);
    } catch (const Exception &) {
        // A trigger without hide points never announces its end.
    }
    // The bracket folds the row changes into one update of the whole collection, sent by EndUpdate
    // with no item, so OnUpdate is not called for it.
    FInputs.BeginUpdate();
    WithFlag(FLoading, [this] {
        FInputs.Clear();
        if (const TComPtr<IInstrument> instrument = Query<IInstrument>(FInstrumentTrigger.Get())) {
            for (std::int32_t c = 0; c < instrument->GetChannelCount(); ++c) {
                const TComPtr<IChannel> channel = instrument->GetChannel(c);
                const TComPtr<IChannelTrigger> trigger = Query<IChannelTrigger>(channel.Get());
                // A channel without a trigger gets no row, so row numbers can differ from channel
                // numbers: if channel 1 of 0 to 2 has none, rows 0 and 1 stand for channels 0 and
                // 2.
                if (!trigger) {
                    continue;
                }
                const TComPtr<IJXObject> named = Query<IJXObject>(channel.Get());
                TInputItem &item = FInputs.Add();
                item.Name =
                    named ? named->GetName(
                        0,
                        {TNameFlag::nfAliasIfAvailable, TNameFlag::nfShort, TNameFlag::nfNoPrefix})
                          : WideString();
                FTriggers.emplace_back(trigger.Get());
                // A nil is stored as well when there are no settings, to keep this list in step
                // with the rows.
                FInputSettings.push_back(Query<ITriggerInputSettings>(trigger->GetNext().Get()));
            }
        }
        FChannelCount = static_cast<std::int32_t>(FTriggers.size());
        if (const TComPtr<ITriggerInputs> inputs =
                Query<ITriggerInputs>(FInstrumentTrigger.Get())) {
            for (std::int32_t i = 0; i < inputs->GetCount(); ++i) {
                const TComPtr<ITriggerInput> input = inputs->GetInput(i);
                if (!input) {
                    continue;
                }
                TInputItem &item = FInputs.Add();
                item.Name = input->GetName();
                FTriggers.emplace_back(input.Get());
                FInputSettings.push_back(input->GetNextTriggerSettings());
            }
        }
        for (std::size_t i = 0; i < FInputSettings.size(); ++i) {
            if (FInputSettings[i]) {
                FInputSettings[i]->AddChangeHandler(
                    TSettingsChangeHandler(this, &TTriggerInputBinder::InputChanged));
                LoadItem(static_cast<std::int32_t>(i));
            }
        }
    });
    FInputs.EndUpdate();
    if (FInstrumentTrigger) {
        FSettings = FInstrumentTrigger->GetNextTriggerSettings();
        if (FSettings) {
            if (OnDelaySupported) {
                OnDelaySupported(MaskHolds(FSettings->GetNativeSupportsSet(), 17));
            }
            FSettings->AddChangeHandler(
                TSettingsChangeHandler(this, &TTriggerInputBinder::InstrumentChanged));
            // Called by hand with every bit set, so the editor gets its first values without
            // waiting for a change.
            InstrumentChanged(FSettings.Get(), TSettingMask::All());
        }
    }
}

void TTriggerInputBinder::InstrumentChanged(IInterface * /*sender*/, TSettingMask settings)
{
    if (!FSettings
        || (!MaskHolds(settings, 1) && !MaskHolds(settings, 5) && !MaskHolds(settings, 17))) {
        return;
    }
    const double timeOut = FSettings->GetTimeOut();
    const double delay = FSettings->GetDelay();
    // An editor that answers by calling TimeOutChanged or DelayChanged meanwhile is ignored, so
    // loaded values do not go back to the settings.
    WithFlag(FLoading, [&] {
        if (OnValues) {
            OnValues(timeOut, delay);
        }
    });
    if (MaskHolds(settings, 1) && OnEnabling) {
        const TSettingMask writable = FSettings->GetSupportsSet();
        OnEnabling(MaskHolds(writable, 5), MaskHolds(writable, 17), MaskHolds(writable, 13));
    }
}

void TTriggerInputBinder::InputChanged(IInterface *sender, TSettingMask settings)
{
    if (!FInstrumentTrigger
        || (!MaskHolds(settings, 1) && !MaskHolds(settings, 2) && !MaskHolds(settings, 9)
            && !MaskHolds(settings, 10))) {
        return;
    }
    // One object can be reached through different interface pointers, so COM identity is compared
    // rather than the sender pointer.
    const TComPtr<IInterface> identity = Identity(sender);
    for (std::size_t i = 0; i < FInputSettings.size(); ++i) {
        if (FInputSettings[i] && Identity(FInputSettings[i].Get()) == identity) {
            WithFlag(FLoading, [&] { LoadItem(static_cast<std::int32_t>(i)); });
            if (OnInputChanged) {
                OnInputChanged(static_cast<std::int32_t>(i));
            }
            return;
        }
    }
}

void TTriggerInputBinder::LoadItem(std::int32_t index)
{
    ITriggerInputSettings &settings = *FInputSettings[static_cast<std::size_t>(index)];
    TInputItem &item = FInputs.GetItem(index);
    item.SetAvailable(MaskHolds(settings.GetSupportsSet(), 2));
    item.SetUsed(settings.GetUsed());
    // The kinds go in before the kind, so that the update for the kind finds the row already
    // offering the new set.
    item.SetKinds(settings.GetKinds());
    item.SetKind(settings.GetKind());
}

void TTriggerInputBinder::WriteBack(TInputItem &item)
{
    if (FLoading || !FInstrumentTrigger) {
        return;
    }
    // Nil for a row without settings and for an item that is not in the collection, whose Index is
    // -1.
    const TComPtr<ITriggerInputSettings> settings = InputSettings(item.Index());
    if (!settings) {
        return;
    }
    // Both values are written on every change of the item.
    const bool used = item.Used();
    const TTriggerKind kind = item.Kind();
    // Used and kind were copied first because SetUsed may announce at once; the reload through
    // InputChanged would then replace the row's kind before it was written.
    settings->SetUsed(used);
    settings->SetKind(kind);
}

void TTriggerInputBinder::TimeOutChanged(double value)
{
    if (!FLoading && FSettings) {
        FSettings->SetTimeOut(value < 0 ? -1 : value);
    }
}

void TTriggerInputBinder::DelayChanged(double value)
{
    if (!FLoading && FSettings) {
        FSettings->SetDelay(value);
    }
}

void TTriggerInputBinder::ForceTrigger()
{
    if (FSettings) {
        (void)FSettings->Put(instrument_trigger_index::ForceTrigger, 0);
    }
}

void TTriggerInputBinder::ChooseSingleSource(std::int32_t index)
{
    // This method does not set FLoading here, so each row it clears is written to its settings.
    // With -1 no row is spared.
    for (std::int32_t i = 0; i < FInputs.Count(); ++i) {
        if (i != index) {
            FInputs.GetItem(i).SetUsed(false);
        }
    }
    if (index < 0 || index >= FInputs.Count()) {
        return;
    }
    TInputItem &item = FInputs.GetItem(index);
    if (!item.Available()) {
        if (const TComPtr<IChannel> channel = Channel(index)) {
            if (const TComPtr<IChannelSettings> settings = channel->GetNextChannelSettings()) {
                settings->SetEnabled(true);
            }
            // The switched-on channel's trigger may announce its new state later.
            if (InputSettings(index)) {
                // Reloaded at once so that the test below sees the new availability; the flag
                // keeps the reload from being written back.
                WithFlag(FLoading, [&] { LoadItem(index); });
            }
        }
    }
    if (item.Available()) {
        item.SetUsed(true);
    }
}

void TTriggerInputBinder::ObjectHiding(TObject * /*sender*/)
{
    // Unbound before the callback, which may therefore bind another trigger without this call
    // undoing it.
    SetInstrumentTrigger(nullptr);
    if (OnTriggerHiding) {
        OnTriggerHiding();
    }
}

} // namespace kelvara
