#pragma once

#include "instruments/settings/ControlInterface.h"
#include "instruments/settings/TCachedSettings.h"
#include "instruments/settings/TSettingsInterfaces.h"

namespace kelvara {

// The control settings of an instrument (interval, buffer and user counts, the initialising
// flag), created by the instrument with its put, get, native-supports and verify functions.
// Instruments make indices 0 to 5 cachable, so that Initialize always reaches them.
// Main thread only.
class TControlSettings final
    : public TSettingsInterfaces<TCachedSettings, IControlSettings>
{
public:
    KELVARA_CLASS_GUID("{B5A1E7C3-4D28-4F60-9E1B-6C3D8A0F5B72}")

    using TSettingsInterfaces::TSettingsInterfaces;

    std::uint32_t GetInterval() override;
    std::uint32_t GetBufferCount() override;
    std::uint32_t GetUserCount() override;
    std::uint32_t GetMaxUserCount() override;
    void Initialize(std::uint32_t value) override;
    void SetInterval(std::uint32_t value) override;
    void SetBufferCount(std::uint32_t value) override;
    void SetMaxUserCount(std::uint32_t value) override;
};

} // namespace kelvara
