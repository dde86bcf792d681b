#include "foundation/SettingBits.h"

namespace kelvara {

namespace {

// Reads one value of the settings of `group`; false when the object has no settings of
// that group or no such value.
bool ReadSetting(ICurNext *object, TSettingsGroupEx group, TSettingIndex index, std::int64_t &value)
{
    value = 0;
    const TComPtr<ISettings> settings = object != nullptr ? object->GetSettings(group) : nullptr;
    return settings && Succeeded(settings->Get(index, value));
}

void WriteSetting(ICurNext *object, TSettingsGroupEx group, TSettingIndex index, std::int64_t value)
{
    if (const TComPtr<ISettings> settings =
            object != nullptr ? object->GetSettings(group) : nullptr) {
        // Whether the value arrived is checked by reading it back.
        (void)settings->Put(index, value);
    }
}

// Calls `step` with each index whose bit is set in `mask`, lowest first.
template <class F>
void ForEachSetting(TSettingMask mask, F step)
{
    for (std::uint64_t bits = mask.Bits(); bits != 0; bits &= bits - 1) {
        step(static_cast<TSettingIndex>(LowestSetBitIndex(bits)));
    }
}

} // namespace

TSettingMask
TransferSettingBits(TSettingsGroupEx group, ICurNext *source, ICurNext *target, TSettingMask mask)
{
    TSettingMask missed;
    ForEachSetting(mask, [&](TSettingIndex index) {
        std::int64_t value = 0;
        std::int64_t arrived = 0;
        if (!ReadSetting(source, group, index, value)) {
            if (ReadSetting(target, group, index, arrived)) {
                missed.Include(index);
            }
            return;
        }
        WriteSetting(target, group, index, value);
        if (!ReadSetting(target, group, index, arrived) || arrived != value) {
            missed.Include(index);
        }
    });
    return missed;
}

void ClearSettingBits(TSettingsGroupEx group, ICurNext *target, TSettingMask mask)
{
    ForEachSetting(mask, [&](TSettingIndex index) { WriteSetting(target, group, index, 0); });
}

} // namespace kelvara
