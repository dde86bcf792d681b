#pragma once

#include "generator/model/TCustomFG.h"
#include "instruments/trigger/TCustomGetSetTrigger.h"
#include "instruments/trigger/TCustomTriggerInputs.h"
#include "instruments/trigger/TCustomTriggerOutputs.h"
#include "instruments/trigger/TTriggerParts.h"

#include <cstdint>

namespace kelvara {

// A generator with a trigger of its own, trigger inputs (which start, gate or synchronise it)
// and trigger outputs (on which it reports its start, stop and new periods). The subclass
// sets the counts and makes the two lists before the sub-objects are set up; this class
// makes the own trigger, publishes the inputs'
// "Used" and "Kind" and the outputs' "Enabled" and "Event" as items, routes the inputs'
// reads and writes to the index operations and saves and loads both lists with the
// generator. Parts are numbered -1 (the generator itself), then channels (none), then
// trigger input n as FChannelCount + n. The index operations answer E_INVALIDARG for a
// part that does not exist and E_NOTIMPL otherwise; the validated generator fills in the
// current ones. Main thread.
class TCustomTriggerFG : public TCustomFG, public TTriggerParts
{
public:
    explicit TCustomTriggerFG(const WideString &path = {});
    ~TCustomTriggerFG() override;

    // The generator's own trigger settings (current and next).
    TStdGetSetTrigger *Trigger() const noexcept { return FTrig.get(); }
    // ITrigger, ITriggerInputs and ITriggerOutputs are those of the owned objects; none
    // when the object does not exist.
    HRESULT QueryInterface(const TGUID &iid, void **obj) noexcept override;

    std::int32_t TriggerInputCount() const noexcept { return FTriggerInputCount; }
    std::int32_t TriggerOutputCount() const noexcept { return FTriggerOutputCount; }
    // Nil when there are none.
    TCustomTriggerInputs *TriggerInputs() const noexcept { return FTriggerInputs.get(); }
    TCustomTriggerOutputs *TriggerOutputs() const noexcept { return FTriggerOutputs.get(); }

protected:
    void CreateSubObjects() override;
    void InitSubObjects() override;
    void AfterInitialize() override;
    KELVARA_JX_DATA_CHUNK_OVERRIDES;

    // The OnChanging handler of the current settings of the generator's trigger and inputs.
    virtual void TriggerSettingsChanging(TObject *sender);
    // Updates the items of the trigger input of part nIndex (nothing for -1).
    virtual void TriggerSettingsChanged(std::int32_t nIndex, TSettingMask changes);

    [[nodiscard]] HRESULT CheckTriggerPart(std::int32_t nIndex,
                                           std::int64_t *value) const noexcept override;
    // Makes the lists of FTriggerInputCount inputs and FTriggerOutputCount outputs (of
    // FTriggerOutputClass); the subclass then gives them their identifiers.
    void CreateTriggerLists();

    TOwned<TStdGetSetTrigger> FTrig;
    std::int32_t FTriggerInputCount = 0;
    std::int32_t FTriggerOutputCount = 0;
    TOwned<TCustomTriggerInputs> FTriggerInputs;
    TOwned<TCustomTriggerOutputs> FTriggerOutputs;
    TTriggerOutputClass FTriggerOutputClass = &CreateTriggerOutput<TCustomTriggerOutput>;

private:
    // The item names of each input, as registered.
    struct TInputItems
    {
        std::string Used;
        std::string Kind;
    };
    std::vector<TInputItems> FInputItems;
};

} // namespace kelvara
