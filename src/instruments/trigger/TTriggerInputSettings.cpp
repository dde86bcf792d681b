/*
 * Gives typed access to the raw 64-bit values of a trigger input's settings and publishes them as
 * properties. Kind is stored as a single bit and converted to and from an enumeration ordinal
 * here, while Kinds is passed on as a whole bit set.
 */
#include "instruments/trigger/TTriggerInputSettings.h"

#include "instruments/settings/PublishedSettings.h"
#include "instruments/trigger/TTrigger.h"

namespace kelvara {

namespace tin = trigger_input_index;
using published_settings::SettingProperty;

namespace {

constexpr TTypeInfo TypeInfoTriggerKinds = SetTypeInfo("TTriggerKinds", TypeInfoTriggerKind);

} // namespace

// Kinds is given a getter only, since SetKind selects among the kinds but nothing here writes the
// offered set.
constexpr TPublishedProperty TriggerInputSettingsProperties[] = {
    SettingProperty<&TTriggerInputSettings::GetUsed, &TTriggerInputSettings::SetUsed>(
        "Used", TypeInfoBoolean),
    SettingProperty<&TTriggerInputSettings::GetKind, &TTriggerInputSettings::SetKind>(
        "Kind", TypeInfoTriggerKind),
    SettingProperty<&TTriggerInputSettings::GetKinds>("Kinds", TypeInfoTriggerKinds),
};
constinit const TPublishedClass TTriggerInputSettings::Published{
    &TCachedSettings::Published, TriggerInputSettingsProperties, {}};

std::int32_t StoredOrdinal(std::int64_t stored, std::int32_t count) noexcept
{
    // A stored 8 gives ordinal 3 if count is at least 4, otherwise -1. The upper bound keeps
    // callers from casting a bit without a name to an enumerator.
    const int bit = LowestSetBitIndex(static_cast<std::uint64_t>(stored));
    return bit >= 0 && bit < count ? bit : -1;
}

TSettingMask TTriggerInputSettings::SaveMask() const noexcept
{
    return TSettingMask::FromBits(TriggerSettingsSaveMask);
}

bool TTriggerInputSettings::GetUsed()
{
    return ReadSetting(tin::Used) != 0;
}

void TTriggerInputSettings::SetUsed(bool value)
{
    WriteSetting(tin::Used, value ? 1 : 0);
}

TTriggerKind TTriggerInputSettings::GetKind()
{
    const std::int32_t ordinal = StoredOrdinal(ReadSetting(tin::Kind), TriggerKindNames.size());
    return ordinal < 0 ? TTriggerKind::tkRisingEdge : static_cast<TTriggerKind>(ordinal);
}

void TTriggerInputSettings::SetKind(TTriggerKind value)
{
    // Inverse of GetKind: ordinal 3 is stored as 8.
    WriteSetting(tin::Kind, std::int64_t{1} << static_cast<unsigned>(value));
}

TTriggerKinds TTriggerInputSettings::GetKinds()
{
    return TTriggerKinds::FromBits(static_cast<std::uint64_t>(ReadSetting(tin::Kinds)));
}

} // namespace kelvara
