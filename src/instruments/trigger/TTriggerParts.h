#pragma once

#include "foundation/TOwned.h"
#include "instruments/settings/TCustomSettings.h"
#include "instruments/trigger/TCustomTriggerInputs.h"
#include "instruments/trigger/TCustomTriggerOutputs.h"

#include <cstdint>

namespace kelvara {

// The trigger reads and writes of an object whose trigger settings are numbered parts, -1
// being the object's own trigger: the plain operations reach the indexed ones with part -1.
// The indexed operations here answer what CheckTriggerPart answers for a part that cannot be
// reached (a read's value then 0) and E_NOTIMPL otherwise; a descendant that keeps trigger
// settings overrides them. A base of the instruments and generators with triggers, beside
// their object base; main thread.
class TTriggerParts
{
public:
    [[nodiscard]] HRESULT PutTriggerCurrent(TSettingIndex setting, std::int64_t value);
    [[nodiscard]] HRESULT GetTriggerCurrent(TSettingIndex setting, std::int64_t &value);
    [[nodiscard]] HRESULT PutTriggerNext(TSettingIndex setting, std::int64_t value);
    [[nodiscard]] HRESULT GetTriggerNext(TSettingIndex setting, std::int64_t &value);
    [[nodiscard]] virtual HRESULT
    PutTriggerIndexCurrent(TSettingIndex setting, std::int32_t index, std::int64_t value);
    [[nodiscard]] virtual HRESULT
    GetTriggerIndexCurrent(TSettingIndex setting, std::int32_t index, std::int64_t &value);
    [[nodiscard]] virtual HRESULT
    PutTriggerIndexNext(TSettingIndex setting, std::int32_t index, std::int64_t value);
    [[nodiscard]] virtual HRESULT
    GetTriggerIndexNext(TSettingIndex setting, std::int32_t index, std::int64_t &value);

protected:
    ~TTriggerParts() = default;

    // The list of `count` trigger inputs, numbered from `firstIndex` and routed to the
    // indexed trigger operations.
    TOwned<TCustomTriggerInputs> CreatePartsInputs(IInterface *controller,
                                                   TGetSupports nativeSupportsCurrent,
                                                   TGetSupports nativeSupportsNext,
                                                   std::int32_t firstIndex,
                                                   std::int32_t count)
    {
        TOwned<TCustomTriggerInputs> inputs = CreateOwned<TCustomTriggerInputs>(
            controller,
            TTriggerInputFunctions{nativeSupportsCurrent,
                                   nativeSupportsNext,
                                   TPutFunctionIndex(this, &TTriggerParts::PutTriggerIndexCurrent),
                                   TGetFunctionIndex(this, &TTriggerParts::GetTriggerIndexCurrent),
                                   TPutFunctionIndex(this, &TTriggerParts::PutTriggerIndexNext),
                                   TGetFunctionIndex(this, &TTriggerParts::GetTriggerIndexNext)});
        inputs->FIndexOffset = firstIndex;
        inputs->SetCount(count);
        return inputs;
    }
    // The list of `count` trigger outputs made by `outputClass`.
    static TOwned<TCustomTriggerOutputs>
    CreatePartsOutputs(IInterface *controller, TTriggerOutputClass outputClass, std::int32_t count)
    {
        TOwned<TCustomTriggerOutputs> outputs = CreateOwned<TCustomTriggerOutputs>(controller);
        outputs->FOutputObjectClass = outputClass;
        outputs->SetCount(count);
        return outputs;
    }

    // S_OK for a part that exists; otherwise the failure to answer (E_ACCESSDENIED while the
    // object is destroyed, E_INVALIDARG for a part that does not exist), with *value (when
    // given) set to 0.
    [[nodiscard]] virtual HRESULT CheckTriggerPart(std::int32_t index,
                                                   std::int64_t *value) const noexcept = 0;
};

} // namespace kelvara
