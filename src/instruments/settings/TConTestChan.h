#pragma once

#include "instruments/settings/ConnectionTestInterfaces.h"
#include "instruments/settings/TCachedSettings.h"
#include "instruments/settings/TSettingsInterfaces.h"

namespace kelvara {

// The connection-test settings of a channel, read through the functions of whoever keeps
// the result (the wrapper channels of a combined instrument relay their member's). Main
// thread only.
class TConTestChan : public TSettingsInterfaces<TCachedSettings, IChannelConnectionTest>
{
public:
    KELVARA_CLASS_GUID("{9A4E1C7B-2F63-4D08-B5A1-7C2E8D0F4A36}")

    using TSettingsInterfaces::TSettingsInterfaces;

    TTriState GetConnectionState() override;
};

} // namespace kelvara
