#pragma once

#include "instruments/hw/TCustomHW.h"
#include "instruments/trigger/TCustomTriggerInputs.h"
#include "instruments/trigger/TCustomTriggerOutputs.h"
#include "instruments/trigger/TInstrumentTrigger.h"
#include "instruments/trigger/TTriggerParts.h"
#include "instruments/trigger/TriggerItems.h"

#include <memory>
#include <vector>

namespace kelvara {

// An instrument with triggers: the instrument-wide trigger (pre-trigger part, time-out,
// hold-off, delay, OR and AND source masks), and the trigger inputs and outputs that a
// descendant makes in its constructor. Every trigger read and write reaches the indexed
// trigger operations with the part index -1 (the instrument trigger), 0 .. C - 1 (the
// channel triggers) or C .. C + I - 1 (the inputs); here they answer E_ACCESSDENIED while
// the object is destroyed, E_INVALIDARG for a part that does not exist and E_NOTIMPL
// otherwise. Publishes the trigger settings as items whose categories count down from 3500.
// Answers ITrigger and IInstrumentTrigger, and ITriggerInputs and ITriggerOutputs when it
// has inputs or outputs. Main thread only.
class TCustomTriggerHW : public TCustomHW, public TTriggerParts
{
public:
    KELVARA_CLASS_GUID("{D6F20A74-BDA4-4875-8129-2596EB27C85A}")

    explicit TCustomTriggerHW(const WideString &path = {});
    ~TCustomTriggerHW() override;

    // The trigger interfaces are those of the trigger objects, counted on the instrument.
    HRESULT QueryInterface(const TGUID &iid, void **obj) noexcept override;

    // Now less the part of the record after the trigger point of the current settings.
    TDateTime GetMeasurementStartTime() override;
    void SetPartCountPlus2(std::int32_t n) override;
    void SetPartCountPlus1(std::int32_t n) override;
    void NextSettingsChanged(TSettingMask changes) override;

    TInstrumentTrigger *Trigger() const noexcept { return FTrig.get(); }
    TCustomTriggerInputs *TriggerInputs() const noexcept { return FTriggerInputs.get(); }
    TCustomTriggerOutputs *TriggerOutputs() const noexcept { return FTriggerOutputs.get(); }
    std::int32_t TriggerInputCount() const noexcept { return FTriggerInputCount; }
    // The category counter of trigger items; channels take their categories from it too.
    TUICategory &UICategoryTriggerSource() noexcept { return FUICategoryTriggerSource; }

    // Names of member devices, prefixes of input and output names.
    std::vector<WideString> FSubDeviceNames;

protected:
    void CreateSubObjects() override;
    void InitSubObjects() override;
    KELVARA_JX_LOAD_HOOK_OVERRIDES;
    KELVARA_JX_DATA_CHUNK_OVERRIDES;

    // Made by the descendant's constructor: the lists with the instrument's functions and
    // index offset, then SetCount and the identifiers.
    void CreateTriggerInputs(std::int32_t count);
    void CreateTriggerOutputs(std::int32_t count, TTriggerOutputClass outputClass);

    std::vector<TSettingMask> FSupportsTrigGet;
    std::vector<TSettingMask> FSupportsTrigSet;
    std::int32_t FTriggerInputCount = 0;
    std::int32_t FTriggerOutputCount = 0;
    TOwned<TCustomTriggerInputs> FTriggerInputs;
    TOwned<TCustomTriggerOutputs> FTriggerOutputs;

private:
    HRESULT CheckTriggerPart(std::int32_t index, std::int64_t *value) const noexcept override;
    void InstrumentTriggerChanging(TObject *sender);
    void RegisterInstrumentTriggerItems();
    // Shows the trigger items of every channel in the instrument's list, under the trigger
    // inputs' path and the channel's English short name with its number ("Ch1").
    void ForwardChannelTriggerItems();

    TOwned<TInstrumentTrigger> FTrig;
    TUICategory FUICategoryTriggerSource = 3500;
    std::vector<std::unique_ptr<TTriggerItems>> FInputItems;
    // The list holds its forwarded items weakly; these references keep them.
    std::vector<TComPtr<IJxInterfaceItem>> FChannelItemForwarders;
};

} // namespace kelvara
