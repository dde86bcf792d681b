#pragma once

#include "instruments/trigger/TTrigger.h"

namespace kelvara {

// A trigger whose settings are made from plain put and get functions: the current settings
// of class `TCurrent`, the next of class `TNext`, both offering the typed settings
// interface `ISettingsT`, which `Iface` hands out.
template <class Iface, class ISettingsT, class TCurrent, class TNext = TCurrent>
class TTypedTrigger : public TFunctionTrigger<TTriggerWith<Iface>, TCurrent, TNext>
{
public:
    using TFunctionTrigger<TTriggerWith<Iface>, TCurrent, TNext>::TFunctionTrigger;

    TComPtr<ISettingsT> GetTriggerSettings(TSettingsGroup group)
    {
        return TComPtr<ISettingsT>(TriggerSettingsObject(group));
    }
    TNext *TriggerSettingsObject(TSettingsGroup group) const noexcept
    {
        return static_cast<TNext *>(this->SettingsObject(group));
    }
    TComPtr<ISettingsT> GetCurrentTriggerSettings() override
    {
        return GetTriggerSettings(TSettingsGroup::sgCur);
    }
    TComPtr<ISettingsT> GetNextTriggerSettings() override
    {
        return GetTriggerSettings(TSettingsGroup::sgNext);
    }
};

} // namespace kelvara
