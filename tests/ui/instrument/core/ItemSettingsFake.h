#pragma once

#include "StepSettingsFake.h"
#include "instruments/settings/HWInterfaces.h"
#include "instruments/settings/TSettingsInterfaces.h"

#include <vector>

namespace kelvara::test {

// Settings of a channel or instrument as the dock-bar items read them: the step fake's
// values and 0-based lists, and the bandwidths (setting 28) by the bandwidth convention:
// query 0 the present bandwidth, -1 the count, 1 to n the allowed ones.
struct TItemSettingsFake : TStepSettingsFake
{
    using TScopeSettings = TSettingsInterfaces<TCachedSettings, IScopeHWSettings>;
    std::vector<std::int64_t> Bandwidths;

    TItemSettingsFake()
    {
        Settings = CreateOwned<TScopeSettings>(Owner.Get(),
                                               TPutFunction(this, &TItemSettingsFake::Put),
                                               TGetFunction(this, &TItemSettingsFake::Get),
                                               TGetSupports(this, &TItemSettingsFake::Supports),
                                               TGetFunction{});
    }

    // The settings as the items bind them.
    IScopeHWSettings *Scope() const { return static_cast<TScopeSettings *>(Settings.get()); }

    HRESULT Get(TSettingIndex setting, std::int64_t &value)
    {
        if (setting != TSettingIndex::si28 || value == 0 || RefuseGet.contains(28)) {
            return TStepSettingsFake::Get(setting, value);
        }
        const auto count = static_cast<std::int64_t>(Bandwidths.size());
        if (value == -1) {
            value = count;
            return S_OK;
        }
        if (value < 1 || value > count || RefuseEntry.contains({28, value})) {
            return E_INVALIDARG;
        }
        value = Bandwidths[static_cast<std::size_t>(value - 1)];
        return S_OK;
    }
    HRESULT Put(TSettingIndex setting, std::int64_t value)
    {
        return TStepSettingsFake::Put(setting, value);
    }
    TSettingMask Supports(std::uint32_t options) { return TStepSettingsFake::Supports(options); }
};

} // namespace kelvara::test
