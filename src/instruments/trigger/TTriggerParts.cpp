/*
 * Supplies the default trigger operations for objects with numbered trigger parts. The plain
 * operations forward to the virtual indexed ones with part -1, so a descendant that overrides the
 * indexed versions serves both routes.
 */
#include "instruments/trigger/TTriggerParts.h"

namespace kelvara {

HRESULT TTriggerParts::PutTriggerCurrent(TSettingIndex setting, std::int64_t value)
{
    return PutTriggerIndexCurrent(setting, -1, value);
}

HRESULT TTriggerParts::GetTriggerCurrent(TSettingIndex setting, std::int64_t &value)
{
    return GetTriggerIndexCurrent(setting, -1, value);
}

HRESULT TTriggerParts::PutTriggerNext(TSettingIndex setting, std::int64_t value)
{
    return PutTriggerIndexNext(setting, -1, value);
}

HRESULT TTriggerParts::GetTriggerNext(TSettingIndex setting, std::int64_t &value)
{
    return GetTriggerIndexNext(setting, -1, value);
}

HRESULT TTriggerParts::PutTriggerIndexCurrent(TSettingIndex, std::int32_t index, std::int64_t)
{
    // The part is checked first, so a missing part or an object being destroyed reports its own
    // failure rather than E_NOTIMPL. A write has no value to clear, hence the nullptr.
    const HRESULT check = CheckTriggerPart(index, nullptr);
    return Failed(check) ? check : E_NOTIMPL;
}

HRESULT
TTriggerParts::GetTriggerIndexCurrent(TSettingIndex, std::int32_t index, std::int64_t &value)
{
    // Passing the address lets a failed check zero the caller's value.
    const HRESULT check = CheckTriggerPart(index, &value);
    return Failed(check) ? check : E_NOTIMPL;
}

HRESULT TTriggerParts::PutTriggerIndexNext(TSettingIndex, std::int32_t index, std::int64_t)
{
    const HRESULT check = CheckTriggerPart(index, nullptr);
    return Failed(check) ? check : E_NOTIMPL;
}

HRESULT TTriggerParts::GetTriggerIndexNext(TSettingIndex, std::int32_t index, std::int64_t &value)
{
    const HRESULT check = CheckTriggerPart(index, &value);
    return Failed(check) ? check : E_NOTIMPL;
}

} // namespace kelvara
