#pragma once

#include "instruments/settings/ConnectionTestInterfaces.h"
#include "instruments/settings/TCachedSettings.h"
#include "instruments/settings/TSettingsInterfaces.h"

namespace kelvara {

// The connection-test settings of an instrument: the test interval and whether all channels
// take part. The values live in the instrument, which creates the object with its put, get
// and native-supports functions and makes indices 0, 1, 2 and 4 cachable. Main thread only.
class TConTestIns : public TSettingsInterfaces<TCachedSettings, IInstrumentConnectionTest>
{
public:
    KELVARA_CLASS_GUID("{3C6B2F0E-7D41-4A8B-9E52-1F0A6C3D8B74}")

    using TSettingsInterfaces::TSettingsInterfaces;

    std::int32_t GetTestInterval() override;
    void SetTestInterval(std::int32_t value) override;
    bool GetTestAllChannels() override;
    void SetTestAllChannels(bool value) override;
};

} // namespace kelvara
