#pragma once

#include "foundation/CommonInterfaces.h"
#include "foundation/UIEnumerations.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kelvara {

// The values a validated instrument keeps for itself: for every position (0 the instrument,
// 1..ChannelCount the channels, then the trigger inputs), both kinds and the three groups,
// 64 values with the fixed-point scales of the settings. Index 0 of a group holds its
// can-read mask and index 1 its can-write mask. Beside the values: the changed and collected
// masks, the native masks of what the description allows at all, the resolution lists, the
// sample-frequency list, the mode stacks and the remembered channel trigger settings.
//
// Owned by its instrument; main thread only. Positions and indices are not checked beyond
// the standard library's assertions: callers keep to 0..PositionCount()-1 and 0..63.
class TValidSettingsStore
{
public:
    // One setting set aside when the measuring mode changes.
    struct TSettingsMemElement
    {
        std::int32_t nChannelIndex = -1;
        THWTR htKind = THWTR::htHW;
        TSettingIndex Setting = TSettingIndex::si0;
        std::int64_t nValue = 0;
    };
    // Used last in, first out.
    using TSettingsStack = std::vector<TSettingsMemElement>;

    // Trigger levels and conditions a channel remembers per group of couplings and group of
    // trigger kinds, so that returning to a coupling or kind restores them.
    struct TChannelTriggerSettings
    {
        std::int64_t nCouplings = 0;
        std::int64_t nKinds = 0;
        bool bInitialized = false;
        std::uint8_t byLevelMode = 0;
        bool bHysteresisSymmetrical = false;
        std::uint8_t byCondition = 0;
        double dLevel1 = 0;
        double dLevel2 = 0;
        double dHysteresis1 = 0;
        double dHysteresis2 = 0;
        double dConditionTime1 = 0;
        double dConditionTime2 = 0;
    };

    using TValues = std::array<std::int64_t, 64>;

    // The store of an instrument with `channelCount` channels and `triggerInputCount`
    // trigger inputs; everything 0.
    TValidSettingsStore(std::int32_t channelCount, std::int32_t triggerInputCount);

    std::int32_t PositionCount() const noexcept
    {
        return static_cast<std::int32_t>(FPositions.size());
    }
    std::int32_t ChannelCount() const noexcept { return FChannelCount; }

    std::int64_t &
    Value(std::int32_t position, THWTR kind, TSettingsGroupEx group, TSettingIndex index);
    std::int64_t
    Value(std::int32_t position, THWTR kind, TSettingsGroupEx group, TSettingIndex index) const;
    TValues &Values(std::int32_t position, THWTR kind, TSettingsGroupEx group);
    const TValues &Values(std::int32_t position, THWTR kind, TSettingsGroupEx group) const;

    // Indices whose value changed and that still must be handled.
    std::uint64_t &Changed(std::int32_t position, THWTR kind, TSettingsGroupEx group);
    std::uint64_t Changed(std::int32_t position, THWTR kind, TSettingsGroupEx group) const;
    // Changes collected since the last start.
    std::uint64_t &ChangeSet(std::int32_t position, THWTR kind, TSettingsGroupEx group);
    std::uint64_t ChangeSet(std::int32_t position, THWTR kind, TSettingsGroupEx group) const;
    // Stores the value, marking it changed and collected when it differs.
    void Assign(std::int32_t position,
                THWTR kind,
                TSettingsGroupEx group,
                TSettingIndex index,
                std::int64_t value);

    // What the description allows at all, for sgCur and sgNext only.
    std::uint64_t &
    NativeSupports(std::int32_t position, THWTR kind, TSettingsGroupEx group, bool canWrite);
    std::uint64_t
    NativeSupports(std::int32_t position, THWTR kind, TSettingsGroupEx group, bool canWrite) const;

    // Selectable resolutions in bits, per group.
    std::vector<std::int64_t> &Resolutions(TSettingsGroupEx group);
    const std::vector<std::int64_t> &Resolutions(TSettingsGroupEx group) const;

    // The enabled-channel mask of a group: bit c for every channel c whose Enabled is set.
    std::uint64_t EnabledChannels(TSettingsGroupEx group) const;

    // The selectable sample frequencies (Hz x 2^24), entry 0 the highest, and whether they
    // match the present maximum.
    std::vector<std::int64_t> FSampleFrequencies;
    bool FSampleFrequenciesValid = false;
    TSettingsStack FModeSettingsStackBlock;
    TSettingsStack FModeSettingsStackStream;
    // Per channel.
    std::vector<std::vector<TChannelTriggerSettings>> FChannelTriggerSettings;

private:
    struct TPosition
    {
        std::array<std::array<TValues, 3>, 2> Values{};
        std::array<std::array<std::uint64_t, 3>, 2> Changed{};
        std::array<std::array<std::uint64_t, 3>, 2> ChangeSet{};
        std::array<std::array<std::array<std::uint64_t, 2>, 2>, 2> NativeSupports{};
    };

    TPosition &At(std::int32_t position);
    const TPosition &At(std::int32_t position) const;

    std::int32_t FChannelCount;
    std::vector<TPosition> FPositions;
    std::array<std::vector<std::int64_t>, 3> FResolutions;
};

// The accessors are read on every block of a measuring run: defined here so that they are
// inlined.
inline TValidSettingsStore::TPosition &TValidSettingsStore::At(std::int32_t position)
{
    return FPositions.at(static_cast<std::size_t>(position));
}

inline const TValidSettingsStore::TPosition &TValidSettingsStore::At(std::int32_t position) const
{
    return FPositions.at(static_cast<std::size_t>(position));
}

inline TValidSettingsStore::TValues &
TValidSettingsStore::Values(std::int32_t position, THWTR kind, TSettingsGroupEx group)
{
    return At(position).Values[static_cast<std::size_t>(kind)][static_cast<std::size_t>(group)];
}

inline const TValidSettingsStore::TValues &
TValidSettingsStore::Values(std::int32_t position, THWTR kind, TSettingsGroupEx group) const
{
    return At(position).Values[static_cast<std::size_t>(kind)][static_cast<std::size_t>(group)];
}

inline std::int64_t &TValidSettingsStore::Value(std::int32_t position,
                                                THWTR kind,
                                                TSettingsGroupEx group,
                                                TSettingIndex index)
{
    return Values(position, kind, group)[static_cast<std::size_t>(index)];
}

inline std::int64_t TValidSettingsStore::Value(std::int32_t position,
                                               THWTR kind,
                                               TSettingsGroupEx group,
                                               TSettingIndex index) const
{
    return Values(position, kind, group)[static_cast<std::size_t>(index)];
}

inline std::uint64_t &
TValidSettingsStore::Changed(std::int32_t position, THWTR kind, TSettingsGroupEx group)
{
    return At(position).Changed[static_cast<std::size_t>(kind)][static_cast<std::size_t>(group)];
}

inline std::uint64_t
TValidSettingsStore::Changed(std::int32_t position, THWTR kind, TSettingsGroupEx group) const
{
    return At(position).Changed[static_cast<std::size_t>(kind)][static_cast<std::size_t>(group)];
}

inline std::uint64_t &
TValidSettingsStore::ChangeSet(std::int32_t position, THWTR kind, TSettingsGroupEx group)
{
    return At(position).ChangeSet[static_cast<std::size_t>(kind)][static_cast<std::size_t>(group)];
}

inline std::uint64_t
TValidSettingsStore::ChangeSet(std::int32_t position, THWTR kind, TSettingsGroupEx group) const
{
    return At(position).ChangeSet[static_cast<std::size_t>(kind)][static_cast<std::size_t>(group)];
}

} // namespace kelvara
