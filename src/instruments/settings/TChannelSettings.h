#pragma once

#include "foundation/EventMethodTypes.h"
#include "instruments/settings/HWInterfaces.h"
#include "instruments/settings/TCachedSettings.h"
#include "instruments/settings/TChangedCalledSettings.h"
#include "instruments/settings/TFreeStandingSettings.h"
#include "instruments/settings/TSettingsInterfaces.h"
#include "platform/rtl/WideString.h"

#include <array>

namespace kelvara {

// The settings of a channel with typed accessors in physical units (Hz, the unit of the
// coupling, A). Each accessor reads or writes one index through the virtual Get and Put; a
// failed read gives 0. Bandwidths clamp as the instrument's frequencies, the safe-ground
// threshold at 2048 A and 2^-52 A; the range saturates at the Int64 ends; a NaN is written
// nowhere. Created by the channel for its next settings. Main thread only.
class TChannelSettings
    : public TSettingsInterfaces<TCachedSettings, IChannelSettings, IScopeHWSettings>
{
public:
    KELVARA_CLASS_GUID("{8C4F2A17-5E6B-4D09-A3E8-7B1D0C9F4E62}")
    KELVARA_PUBLISHED_CLASS

    using TSettingsInterfaces::TSettingsInterfaces;

    bool GetEnabled() override;
    void SetEnabled(bool value) override;
    double GetBandwidth() override;
    void SetBandwidth(double value) override;
    double GetBandwidths(std::int32_t i) override;
    std::int32_t GetBandwidthCount() override;
    // clACV when the read fails or the stored value is not exactly one coupling's bit.
    TCoupling GetCoupling() override;
    void SetCoupling(TCoupling value) override;
    TCouplings GetCouplings() override;
    // The full-scale value rounded to 1e-9.
    double GetRange() override;
    void SetRange(double value) override;
    double GetRanges(std::int32_t i) override;
    std::int32_t GetRangeCount() override;
    bool GetAutoRanging() override;
    std::uint32_t GetResolution() override;
    std::uint32_t GetResolutions(std::int32_t i) override;
    std::int32_t GetResolutionCount() override;
    void SetAutoRanging(bool value) override;
    bool GetSafeGroundEnabled() override;
    void SetSafeGroundEnabled(bool value) override;
    double GetSafeGroundThreshold() override;
    void SetSafeGroundThreshold(double value) override;
    double GetSampleFrequency() override;
    std::int64_t GetDataSize() override;
    // The unit text of the present coupling.
    WideString RangeUnit();

protected:
    TSettingMask SaveMask() const noexcept override;
};

// Channel settings that tell their channel of every change at once, also while changes are
// held (OnChangedCalled), before the held or immediate notification. The current settings
// of every channel.
class TChannelSettingsEx : public TChangedCalledSettings<TChannelSettings>
{
public:
    KELVARA_CLASS_GUID("{D2B7E0C5-8F14-4A3B-96C1-4E5A7F2B0D98}")
    KELVARA_PUBLISHED_CLASS

    using TChangedCalledSettings::TChangedCalledSettings;
};

// Channel settings that hold their own values, as TInstrumentSettingsVirtual.
class TChannelSettingsVirtual final : public TFreeStandingSettings<TChannelSettings>
{
public:
    KELVARA_CLASS_GUID("{47E9A0B3-2C6D-4F18-8B5E-D03F6A1C7B24}")
};

} // namespace kelvara
