#pragma once

#include "instruments/settings/TConTestChan.h"

namespace kelvara {

// The connection-test settings of a validated channel, keeping the last result itself: the
// instrument sets it after each test; nobody can write it through the settings. Readable:
// the masks and the result (index 3); writable: nothing. Main thread only.
class TConTestChanIndependent : public TConTestChan
{
public:
    KELVARA_CLASS_GUID("{E1B75D29-84C6-4F3A-A0D7-5B92C4E16F08}")

    explicit TConTestChanIndependent(IInterface *controller);

    TSettingMask GetNativeSupportsGet() override { return FNativeSupportsGet; }
    TSettingMask GetNativeSupportsSet() override { return FNativeSupportsSet; }
    void SetNativeSupportsGet(TSettingMask value) noexcept { FNativeSupportsGet = value; }
    void SetNativeSupportsSet(TSettingMask value) noexcept { FNativeSupportsSet = value; }
    // Always E_NOTIMPL.
    [[nodiscard]] HRESULT Put(TSettingIndex setting, std::int64_t value) override;
    // Indices 0, 1 and 3; any other gives 0 and E_NOTIMPL.
    [[nodiscard]] HRESULT Get(TSettingIndex setting, std::int64_t &value) override;

    TTriState Connected() const noexcept { return FConnected; }
    // Reports index 3 as changed when the state differs.
    void SetConnectionState(TTriState value);

private:
    TSettingMask FNativeSupportsGet = TSettingMask::FromBits(0xB);
    TSettingMask FNativeSupportsSet;
    TTriState FConnected = TTriState::tsUndefined;
};

} // namespace kelvara
