/*
 * Implements the channel trigger accessors on top of ReadSetting, WriteSetting and Get, converting
 * between ratios, seconds or enums and the stored 64-bit integers. Levels, hystereses and
 * condition times come in pairs: the single-value accessors of the class pass 0 or 1 to the
 * indexed ones here, which look up the setting index in a small table. The published tables at the
 * top expose the same accessors by name and chain to those of the base classes.
 */
#include "instruments/trigger/TChannelTriggerSettings.h"

#include "foundation/PublishedTypes.h"
#include "instruments/settings/FixedPoint.h"
#include "instruments/settings/PublishedSettings.h"
#include "instruments/trigger/TInstrumentTriggerSettings.h"

#include <array>

namespace kelvara {

namespace cht = channel_trigger_index;
using published_settings::SettingProperty;
using TChTrigSettings = TChannelTriggerSettings;

namespace {

// Set types built from the type info of their element enums, for the two read-only set properties
// below.
constexpr TTypeInfo TypeInfoTriggerLevelModes =
    SetTypeInfo("TTriggerLevelModes", TypeInfoTriggerLevelMode);
constexpr TTypeInfo TypeInfoTriggerConditions =
    SetTypeInfo("TTriggerConditions", TypeInfoTriggerCondition);

// Position 0 holds the index of the first value and position 1 that of the second. A table is
// needed because the distance differs: 11 to 19 and 12 to 20, but 16 to 23 for the condition
// times.
constexpr std::array<TSettingIndex, 2> LevelIndices{cht::Level, cht::Level2};
constexpr std::array<TSettingIndex, 2> HysteresisIndices{cht::Hysteresis, cht::Hysteresis2};
constexpr std::array<TSettingIndex, 2> ConditionTimeIndices{cht::ConditionTime,
                                                            cht::ConditionTime2};

// Must be asked before the cast to size_t in the accessors, where -1 would turn into a huge array
// position.
bool ValidIndex(std::int32_t index) noexcept
{
    return index == 0 || index == 1;
}

} // namespace

// An entry binds to accessors without an index argument, which is why the second values go through
// GetLevel2, SetLevel2 and their like.
constexpr TPublishedProperty ChannelTriggerSettingsProperties[] = {
    SettingProperty<&TChTrigSettings::GetResolution, &TChTrigSettings::SetResolution>(
        "Resolution", TypeInfoInteger),
    SettingProperty<&TChTrigSettings::GetLevelModes>("LevelModes", TypeInfoTriggerLevelModes),
    SettingProperty<&TChTrigSettings::GetLevelMode, &TChTrigSettings::SetLevelMode>(
        "LevelMode", TypeInfoTriggerLevelMode),
    SettingProperty<&TChTrigSettings::GetLevel, &TChTrigSettings::SetLevel>("Level",
                                                                            TypeInfoPercentage),
    SettingProperty<&TChTrigSettings::GetHysteresis, &TChTrigSettings::SetHysteresis>(
        "Hysteresis", TypeInfoPercentage),
    SettingProperty<&TChTrigSettings::GetConditionTime, &TChTrigSettings::SetConditionTime>(
        "ConditionTime", TypeInfoDouble),
    SettingProperty<&TChTrigSettings::GetLevel2, &TChTrigSettings::SetLevel2>("Level2",
                                                                              TypeInfoPercentage),
    SettingProperty<&TChTrigSettings::GetHysteresis2, &TChTrigSettings::SetHysteresis2>(
        "Hysteresis2", TypeInfoPercentage),
    SettingProperty<&TChTrigSettings::GetHysteresesSymmetrical,
                    &TChTrigSettings::SetHysteresesSymmetrical>("HysteresesSymmetrical",
                                                                TypeInfoBoolean),
    SettingProperty<&TChTrigSettings::GetCondition, &TChTrigSettings::SetCondition>(
        "Condition", TypeInfoTriggerCondition),
    SettingProperty<&TChTrigSettings::GetConditions>("Conditions", TypeInfoTriggerConditions),
    SettingProperty<&TChTrigSettings::GetConditionTime2, &TChTrigSettings::SetConditionTime2>(
        "ConditionTime2", TypeInfoDouble),
};
constinit const TPublishedClass TChannelTriggerSettings::Published{
    &TTriggerInputSettings::Published, ChannelTriggerSettingsProperties, {}};

// Adds the change handler properties and chains to the plain channel trigger settings, whose
// properties are thus inherited.
constinit const TPublishedClass TChannelTriggerSettingsEx::Published{
    &TChannelTriggerSettings::Published, published_settings::ChangedCalledProperties, {}};

std::int32_t TChannelTriggerSettings::GetResolution()
{
    // Keeps the low 32 bits and reads them as signed, so a stored 0xFFFFFFFF and a stored -1 both
    // give -1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(ReadSetting(cht::Resolution)));
}

TTriggerLevelModes TChannelTriggerSettings::GetLevelModes()
{
    // Starting at -1 makes this a query for the offered modes; GetLevelMode starts at 0 to get the
    // current one. The failure check matters because a -1 left in place would read as a set with
    // every bit on.
    std::int64_t modes = -1;
    if (Failed(Get(cht::LevelMode, modes))) {
        return {};
    }
    return TTriggerLevelModes::FromBits(static_cast<std::uint64_t>(modes));
}

std::int32_t TChannelTriggerSettings::GetLevelMode()
{
    std::int64_t mode = 0;
    if (Failed(Get(cht::LevelMode, mode))) {
        // Failure is told apart with -1, since 0 is the ordinal of a real mode. For that reason
        // Get is called directly instead of through ReadSetting.
        return -1;
    }
    return StoredOrdinal(mode, TriggerLevelModeNames.size());
}

double TChannelTriggerSettings::GetLevels(std::int32_t index)
{
    // Ratios carry 52 fraction bits, so a stored 2^51 gives 0.5. An index other than 0 or 1 gives
    // 0 without any read.
    return ValidIndex(index) ? FixedToDouble(
               ReadSetting(LevelIndices[static_cast<std::size_t>(index)]), FixedFineBits)
                             : 0.0;
}

double TChannelTriggerSettings::GetHysteresises(std::int32_t index)
{
    return ValidIndex(index) ? FixedToDouble(
               ReadSetting(HysteresisIndices[static_cast<std::size_t>(index)]), FixedFineBits)
                             : 0.0;
}

bool TChannelTriggerSettings::GetHysteresesSymmetrical()
{
    return ReadSetting(cht::HysteresesSymmetrical) != 0;
}

double TChannelTriggerSettings::GetConditionTimes(std::int32_t index)
{
    using namespace trigger_values;
    // One stored step is 2^-40 s, about 0.91 ps, so decimal times are rarely exact. Rounding to
    // 1e12 parts of a second hides that: 1 ns is kept as about 1100 steps, or 1000.4 ps, and reads
    // back as 1000 ps.
    return ValidIndex(index)
               ? RoundedTime(ReadSetting(ConditionTimeIndices[static_cast<std::size_t>(index)]),
                             FixedTimeBits,
                             1e12)
               : 0.0;
}

TTriggerCondition TChannelTriggerSettings::GetCondition()
{
    const std::int32_t ordinal =
        StoredOrdinal(ReadSetting(cht::Condition), TriggerConditionNames.size());
    // A negative ordinal means that no known condition bit was found; it must not reach the cast.
    return ordinal < 0 ? TTriggerCondition::tcNone : static_cast<TTriggerCondition>(ordinal);
}

TTriggerConditions TChannelTriggerSettings::GetConditions()
{
    // The offered conditions have an index of their own, so a plain read is enough, and the 0 of a
    // failed read is the empty set.
    return TTriggerConditions::FromBits(static_cast<std::uint64_t>(ReadSetting(cht::Conditions)));
}

void TChannelTriggerSettings::SetResolution(std::int32_t value)
{
    WriteSetting(cht::Resolution, value);
}

void TChannelTriggerSettings::SetLevelMode(TTriggerLevelMode value)
{
    // Stored as one bit, ordinal 1 as 2; GetLevelMode turns it back into the ordinal.
    WriteSetting(cht::LevelMode, std::int64_t{1} << static_cast<unsigned>(value));
}

void TChannelTriggerSettings::SetLevels(std::int32_t index, double value)
{
    using namespace trigger_values;
    // A bad index is ignored silently. StoredRatio keeps the value within 0 to 1, so 1.5 is
    // written as 1, which is 2^52.
    if (ValidIndex(index)) {
        WriteSetting(LevelIndices[static_cast<std::size_t>(index)], StoredRatio(value));
    }
}

void TChannelTriggerSettings::SetHysteresises(std::int32_t index, double value)
{
    using namespace trigger_values;
    if (ValidIndex(index)) {
        WriteSetting(HysteresisIndices[static_cast<std::size_t>(index)], StoredRatio(value));
    }
}

void TChannelTriggerSettings::SetHysteresesSymmetrical(bool value)
{
    WriteSetting(cht::HysteresesSymmetrical, value ? 1 : 0);
}

void TChannelTriggerSettings::SetConditionTimes(std::int32_t index, double value)
{
    if (ValidIndex(index)) {
        // The time is not rounded to picoseconds on the way in; that happens when
        // GetConditionTimes reads it.
        WriteSetting(ConditionTimeIndices[static_cast<std::size_t>(index)],
                     FixedFromDouble(value, FixedTimeBits));
    }
}

void TChannelTriggerSettings::SetCondition(TTriggerCondition value)
{
    // Writes the bit of the condition, ordinal 3 as 8, which GetCondition decodes again through
    // StoredOrdinal.
    WriteSetting(cht::Condition, std::int64_t{1} << static_cast<unsigned>(value));
}

} // namespace kelvara
