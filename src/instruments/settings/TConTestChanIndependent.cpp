/*
 * Keeps a channel's connection result in the object itself. The base therefore gets empty
 * delegates, and reads are answered from the fields.
 */
#include "instruments/settings/TConTestChanIndependent.h"

#include "common/FieldReplace.h"

namespace kelvara {

TConTestChanIndependent::TConTestChanIndependent(IInterface *controller)
    : TConTestChan(controller, TPutFunction{}, TGetFunction{}, TGetSupports{})
{}

HRESULT TConTestChanIndependent::Put(TSettingIndex, std::int64_t)
{
    return E_NOTIMPL;
}

HRESULT TConTestChanIndependent::Get(TSettingIndex setting, std::int64_t &value)
{
    // The starting mask 0xB has bits 0, 1 and 3 set, which are the indices answered here.
    switch (setting) {
    case contest_channel_index::CanRead:
        value = static_cast<std::int64_t>(FNativeSupportsGet.Bits());
        return S_OK;
    case contest_channel_index::CanWrite:
        value = static_cast<std::int64_t>(FNativeSupportsSet.Bits());
        return S_OK;
    case contest_channel_index::Connected:
        value = static_cast<std::int64_t>(FConnected);
        return S_OK;
    default:
        // Cleared as well, so that a caller who passed -1 in does not find it there afterwards.
        value = 0;
        return E_NOTIMPL;
    }
}

void TConTestChanIndependent::SetConnectionState(TTriState value)
{
    if (Replace(FConnected, value)) {
        Changed(TSettingMask{contest_channel_index::Connected});
    }
}

} // namespace kelvara
