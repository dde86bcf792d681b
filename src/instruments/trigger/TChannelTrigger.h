#pragma once

#include "instruments/trigger/TChannelTriggerSettings.h"
#include "instruments/trigger/TTypedTrigger.h"

namespace kelvara {

// The trigger of a channel: current TChannelTriggerSettingsEx (which tells the channel of
// every change at once) and next TChannelTriggerSettings over the channel's trigger put
// and get functions. Owned by the channel; main thread.
class TChannelTrigger : public TTypedTrigger<IChannelTrigger,
                                             IChannelTriggerSettings,
                                             TChannelTriggerSettingsEx,
                                             TChannelTriggerSettings>
{
public:
    KELVARA_CLASS_GUID("{D57A0E2B-4C91-4B6F-8E03-A29F7C5D1B86}")

    using TTypedTrigger::TTypedTrigger;

    const TNotifySettingMask &OnCurrentChangedCalled() const noexcept
    {
        return CurrentSettingsEx().OnChangedCalled();
    }
    void SetOnCurrentChangedCalled(TNotifySettingMask handler) noexcept
    {
        CurrentSettingsEx().SetOnChangedCalled(handler);
    }

private:
    TChannelTriggerSettingsEx &CurrentSettingsEx() const noexcept
    {
        return *static_cast<TChannelTriggerSettingsEx *>(SettingsObject(TSettingsGroup::sgCur));
    }
};

} // namespace kelvara
