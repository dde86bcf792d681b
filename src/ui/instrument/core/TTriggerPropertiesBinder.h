#pragma once

#include "foundation/CommonInterfaces.h"
#include "ui/instrument/core/TTriggerProperties.h"

#include <array>
#include <functional>

namespace kelvara {

class IChannelSettings;
class ITrigger;
class ITriggerSettings;
class TObject;
class TObjectRef;

// Which value rows and the condition row the instrument lets the user change.
struct TTriggerEnabling
{
    // Indexed by TTriggerValue.
    std::array<bool, 8> Values{};
    bool Condition = false;

    bool Value(TTriggerValue which) const noexcept
    {
        return Values[static_cast<std::size_t>(which)];
    }
    friend bool operator==(const TTriggerEnabling &, const TTriggerEnabling &) = default;
};

// Binds trigger properties to one trigger of the instrument model: a channel's trigger
// (all values) or another trigger input (kind only). Loads the properties from the
// trigger's next settings and follows their change notices; keeps the range and unit in
// step with the channel's range and coupling; writes the properties back when they
// announce a change and reloads at once, so that a value the instrument adjusted shows.
// Values loaded from the settings are not written back. When the trigger hides the binder
// lets go of it and fires OnTriggerHiding. Main thread only.
class TTriggerPropertiesBinder
{
public:
    explicit TTriggerPropertiesBinder(TTriggerProperties &properties);
    ~TTriggerPropertiesBinder();
    TTriggerPropertiesBinder(const TTriggerPropertiesBinder &) = delete;
    TTriggerPropertiesBinder &operator=(const TTriggerPropertiesBinder &) = delete;

    // Binds `value` (a channel trigger or a trigger input), or with nil unbinds; nothing
    // when it is the bound trigger.
    void SetTrigger(ITrigger *value);
    ITrigger *Trigger() const noexcept { return FTrigger.Get(); }

    // What the user may change, after every reload.
    std::function<void(const TTriggerEnabling &)> OnEnabling;
    // The bound trigger went away (already unbound).
    std::function<void()> OnTriggerHiding;

    // The setting bits the reload follows.
    static TSettingMask RefreshMask() noexcept;

private:
    void SettingsChanged(IInterface *sender, TSettingMask settings);
    void ChannelChanged(IInterface *sender, TSettingMask settings);
    bool Refresh(TSettingMask settings);
    void UpdateRange(TSettingMask settings);
    void WriteBack();
    void ObjectHiding(TObject *sender);
    TComPtr<IChannelSettings> ChannelSettings() const;

    TTriggerProperties &FProps;
    TObjectRef *FObjectRef;
    TComPtr<ITrigger> FTrigger;
    TComPtr<ITriggerSettings> FTriggerSettings;
    TComPtr<IChannelSettings> FChannelSettings;
    bool FLoading = false;
};

} // namespace kelvara
