#pragma once

#include "foundation/TInterfacedHideObject.h"
#include "instruments/SettingsFakes.h"
#include "instruments/trigger/TChannelTriggerSettings.h"
#include "instruments/trigger/TriggerInterfaces.h"

namespace kelvara::test {

// The fixed-point scale of trigger level and hysteresis settings: 1.0 of the range.
inline constexpr double Fine = 4503599627370496.0; // 2^52

// Next channel-trigger settings that report each write as a change, as a device does.
class TNotifyingTriggerSettings : public TChannelTriggerSettings
{
public:
    using TChannelTriggerSettings::TChannelTriggerSettings;
    [[nodiscard]] HRESULT Put(TSettingIndex setting, std::int64_t value) override
    {
        const HRESULT result = TChannelTriggerSettings::Put(setting, value);
        Changed(TSettingMask{setting});
        return result;
    }
};

// A channel trigger with hide points whose next settings are a fake device: used, a rising
// edge with level 0.5 and hysteresis 0.1 of the range.
class TFakeMarkerTrigger : public TInterfaced<TInterfacedHideObject, IChannelTrigger>
{
public:
    TFakeMarkerTrigger()
    {
        Device.Values[0] = Device.Values[1] = -1;
        Device.Values[2] = 1;
        Device.Values[9] = 1 << static_cast<int>(TTriggerKind::tkRisingEdge);
        Device.Values[11] = static_cast<std::int64_t>(0.5 * Fine);
        Device.Values[12] = static_cast<std::int64_t>(0.1 * Fine);
    }
    TFakeDevice Device;
    TOwned<TNotifyingTriggerSettings> Next = Device.MakeSettings<TNotifyingTriggerSettings>();

    TComPtr<ISettings> GetCurrent() override { return nullptr; }
    TComPtr<ISettings> GetNext() override
    {
        return TComPtr<ISettings>(static_cast<IChannelTriggerSettings *>(Next.get()));
    }
    TComPtr<ISettings> GetSettings(TSettingsGroupEx) override { return nullptr; }
    TComPtr<IChannelTriggerSettings> GetCurrentTriggerSettings() override { return nullptr; }
    TComPtr<IChannelTriggerSettings> GetNextTriggerSettings() override
    {
        return TComPtr<IChannelTriggerSettings>(Next.get());
    }
};

} // namespace kelvara::test
