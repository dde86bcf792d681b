#pragma once

#include "foundation/CommonInterfaces.h"

#include <array>
#include <cstdint>

namespace kelvara {

// Settings of class `Base` that hold their own values, to read a saved settings chunk
// without a device: created without controller, put, get and verify functions; every read
// answers S_OK (0 for values never written), every write is stored without notifying, and
// everything counts as natively supported.
template <class Base>
class TFreeStandingSettings : public Base
{
public:
    TFreeStandingSettings()
        : Base(nullptr, {}, {}, TGetSupports(this, &TFreeStandingSettings::AllSupported))
    {}

    [[nodiscard]] HRESULT Put(TSettingIndex setting, std::int64_t value) override
    {
        FValues[static_cast<std::size_t>(setting)] = value;
        return S_OK;
    }
    [[nodiscard]] HRESULT Get(TSettingIndex setting, std::int64_t &value) override
    {
        value = FValues[static_cast<std::size_t>(setting)];
        return S_OK;
    }

private:
    TSettingMask AllSupported(std::uint32_t) { return TSettingMask::All(); }

    std::array<std::int64_t, 64> FValues{};
};

} // namespace kelvara
