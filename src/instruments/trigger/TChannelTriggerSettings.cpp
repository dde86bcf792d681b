#include "instruments/trigger/TChannelTriggerSettings.h"

#include "foundation/PublishedTypes.h"
#include "instruments/settings/FixedPoint.h"
#include "instruments/settings/PublishedSettings.h"
#include "instruments/trigger/TInstrumentTriggerSettings.h"

#include <array>

namespace kelvara {

namespace idx = channel_trigger_index;
using published_settings::SettingProperty;
using namespace trigger_values;
using TSettings = TChannelTriggerSettings;

namespace {

constexpr TTypeInfo TypeInfoTriggerLevelModes =
    SetTypeInfo("TTriggerLevelModes", TypeInfoTriggerLevelMode);
constexpr TTypeInfo TypeInfoTriggerConditions =
    SetTypeInfo("TTriggerConditions", TypeInfoTriggerCondition);

constexpr std::array<TSettingIndex, 2> LevelIndices{idx::Level, idx::Level2};
constexpr std::array<TSettingIndex, 2> HysteresisIndices{idx::Hysteresis, idx::Hysteresis2};
constexpr std::array<TSettingIndex, 2> ConditionTimeIndices{idx::ConditionTime,
                                                            idx::ConditionTime2};

bool ValidIndex(std::int32_t index) noexcept
{
    return index == 0 || index == 1;
}

} // namespace

constexpr TPublishedProperty ChannelTriggerSettingsProperties[] = {
    SettingProperty<&TSettings::GetResolution, &TSettings::SetResolution>("Resolution",
                                                                          TypeInfoInteger),
    SettingProperty<&TSettings::GetLevelModes>("LevelModes", TypeInfoTriggerLevelModes),
    SettingProperty<&TSettings::GetLevelMode, &TSettings::SetLevelMode>("LevelMode",
                                                                        TypeInfoTriggerLevelMode),
    SettingProperty<&TSettings::GetLevel, &TSettings::SetLevel>("Level", TypeInfoPercentage),
    SettingProperty<&TSettings::GetHysteresis, &TSettings::SetHysteresis>("Hysteresis",
                                                                          TypeInfoPercentage),
    SettingProperty<&TSettings::GetConditionTime, &TSettings::SetConditionTime>("ConditionTime",
                                                                                TypeInfoDouble),
    SettingProperty<&TSettings::GetLevel2, &TSettings::SetLevel2>("Level2", TypeInfoPercentage),
    SettingProperty<&TSettings::GetHysteresis2, &TSettings::SetHysteresis2>("Hysteresis2",
                                                                            TypeInfoPercentage),
    SettingProperty<&TSettings::GetHysteresesSymmetrical, &TSettings::SetHysteresesSymmetrical>(
        "HysteresesSymmetrical", TypeInfoBoolean),
    SettingProperty<&TSettings::GetCondition, &TSettings::SetCondition>("Condition",
                                                                        TypeInfoTriggerCondition),
    SettingProperty<&TSettings::GetConditions>("Conditions", TypeInfoTriggerConditions),
    SettingProperty<&TSettings::GetConditionTime2, &TSettings::SetConditionTime2>("ConditionTime2",
                                                                                  TypeInfoDouble),
};
constinit const TPublishedClass TChannelTriggerSettings::Published{
    &TTriggerInputSettings::Published, ChannelTriggerSettingsProperties, {}};

constexpr TPublishedProperty ChannelTriggerSettingsExProperties[] = {
    PublishedDescription("OnChangedCalled", published_settings::TypeInfoNotifySettingMask),
};
constinit const TPublishedClass TChannelTriggerSettingsEx::Published{
    &TChannelTriggerSettings::Published, ChannelTriggerSettingsExProperties, {}};

std::int32_t TChannelTriggerSettings::GetResolution()
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(ReadSetting(idx::Resolution)));
}

TTriggerLevelModes TChannelTriggerSettings::GetLevelModes()
{
    std::int64_t modes = -1;
    if (Failed(Get(idx::LevelMode, modes))) {
        return {};
    }
    return TTriggerLevelModes::FromBits(static_cast<std::uint64_t>(modes));
}

std::int32_t TChannelTriggerSettings::GetLevelMode()
{
    std::int64_t mode = 0;
    if (Failed(Get(idx::LevelMode, mode))) {
        return -1;
    }
    return StoredOrdinal(mode, TriggerLevelModeNames.size());
}

double TChannelTriggerSettings::GetLevels(std::int32_t index)
{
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
    return ReadSetting(idx::HysteresesSymmetrical) != 0;
}

double TChannelTriggerSettings::GetConditionTimes(std::int32_t index)
{
    return ValidIndex(index)
               ? RoundedTime(ReadSetting(ConditionTimeIndices[static_cast<std::size_t>(index)]),
                             FixedTimeBits,
                             1e12)
               : 0.0;
}

TTriggerCondition TChannelTriggerSettings::GetCondition()
{
    const std::int32_t ordinal =
        StoredOrdinal(ReadSetting(idx::Condition), TriggerConditionNames.size());
    return ordinal < 0 ? TTriggerCondition::tcNone : static_cast<TTriggerCondition>(ordinal);
}

TTriggerConditions TChannelTriggerSettings::GetConditions()
{
    return TTriggerConditions::FromBits(static_cast<std::uint64_t>(ReadSetting(idx::Conditions)));
}

void TChannelTriggerSettings::SetResolution(std::int32_t value)
{
    WriteSetting(idx::Resolution, value);
}

void TChannelTriggerSettings::SetLevelMode(TTriggerLevelMode value)
{
    WriteSetting(idx::LevelMode, std::int64_t{1} << static_cast<unsigned>(value));
}

void TChannelTriggerSettings::SetLevels(std::int32_t index, double value)
{
    if (ValidIndex(index)) {
        WriteSetting(LevelIndices[static_cast<std::size_t>(index)], StoredRatio(value));
    }
}

void TChannelTriggerSettings::SetHysteresises(std::int32_t index, double value)
{
    if (ValidIndex(index)) {
        WriteSetting(HysteresisIndices[static_cast<std::size_t>(index)], StoredRatio(value));
    }
}

void TChannelTriggerSettings::SetHysteresesSymmetrical(bool value)
{
    WriteSetting(idx::HysteresesSymmetrical, value ? 1 : 0);
}

void TChannelTriggerSettings::SetConditionTimes(std::int32_t index, double value)
{
    if (ValidIndex(index)) {
        WriteSetting(ConditionTimeIndices[static_cast<std::size_t>(index)],
                     FixedFromDouble(value, FixedTimeBits));
    }
}

void TChannelTriggerSettings::SetCondition(TTriggerCondition value)
{
    WriteSetting(idx::Condition, std::int64_t{1} << static_cast<unsigned>(value));
}

void TChannelTriggerSettingsEx::Changed(TSettingMask settings)
{
    ChangedCalling(FOnChangedCalled, settings);
}

} // namespace kelvara
