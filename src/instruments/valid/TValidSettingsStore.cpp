/*
 * Holds the settings of an instrument as plain numbers, addressed by position, kind, group and
 * index. Writing through Assign keeps the changed and collected masks in step with the values,
 * whereas the reference accessors leave that to the caller.
 */
#include "instruments/valid/TValidSettingsStore.h"

#include "common/FieldReplace.h"
#include "instruments/settings/HWInterfaces.h"
#include "instruments/settings/SettingBit.h"

namespace kelvara {

namespace {

std::size_t K(THWTR kind) noexcept
{
    return static_cast<std::size_t>(kind);
}

std::size_t G(TSettingsGroupEx group) noexcept
{
    return static_cast<std::size_t>(group);
}

} // namespace

// One position for the instrument, then the channels, then the trigger inputs: 4 channels and 2
// inputs give positions 0 to 6.
TValidSettingsStore::TValidSettingsStore(std::int32_t channelCount, std::int32_t triggerInputCount)
    : FChannelTriggerSettings(static_cast<std::size_t>(channelCount))
    , FChannelCount(channelCount)
    , FPositions(static_cast<std::size_t>(1 + channelCount + triggerInputCount))
{}

void TValidSettingsStore::Assign(std::int32_t position,
                                 THWTR kind,
                                 TSettingsGroupEx group,
                                 TSettingIndex index,
                                 std::int64_t value)
{
    std::int64_t &stored = Value(position, kind, group, index);
    // An equal value leaves both masks alone, so repeated assignments cause no notification and no
    // handover.
    if (Replace(stored, value)) {
        Changed(position, kind, group) |= SettingBit(index);
        ChangeSet(position, kind, group) |= SettingBit(index);
    }
}

std::uint64_t &TValidSettingsStore::NativeSupports(std::int32_t position,
                                                   THWTR kind,
                                                   TSettingsGroupEx group,
                                                   bool canWrite)
{
    // Native masks exist for two groups only; at() throws for a group beyond them.
    return At(position).NativeSupports[K(kind)].at(G(group))[canWrite ? 1 : 0];
}

std::uint64_t TValidSettingsStore::NativeSupports(std::int32_t position,
                                                  THWTR kind,
                                                  TSettingsGroupEx group,
                                                  bool canWrite) const
{
    return At(position).NativeSupports[K(kind)].at(G(group))[canWrite ? 1 : 0];
}

std::vector<std::int64_t> &TValidSettingsStore::Resolutions(TSettingsGroupEx group)
{
    return FResolutions[G(group)];
}

const std::vector<std::int64_t> &TValidSettingsStore::Resolutions(TSettingsGroupEx group) const
{
    return FResolutions[G(group)];
}

std::uint64_t TValidSettingsStore::EnabledChannels(TSettingsGroupEx group) const
{
    std::uint64_t mask = 0;
    // The mask has 64 bits, so later channels are left out. Channels 0 and 2 enabled give 0b101.
    for (std::int32_t c = 0; c < FChannelCount && c < 64; ++c) {
        if (Value(c + 1, THWTR::htHW, group, channel_index::Enabled) != 0) {
            mask |= std::uint64_t{1} << c;
        }
    }
    return mask;
}

} // namespace kelvara
