#pragma once

#include "foundation/CommonInterfaces.h"
#include "instruments/trigger/TChannelTriggerSettings.h"
#include "instruments/trigger/TInstrumentTriggerSettings.h"
#include "instruments/trigger/TTriggerInputSettings.h"

#include <cstdint>
#include <initializer_list>

namespace kelvara::valid_detail {

// The trigger setting indices of every position in one place: the value store keeps the
// instrument's, the channels' and the inputs' trigger settings side by side.
namespace tr {
inline constexpr TSettingIndex Used = trigger_input_index::Used;
inline constexpr TSettingIndex PreSamples = instrument_trigger_index::PreSamples;
inline constexpr TSettingIndex Resolution = instrument_trigger_index::Resolution;
inline constexpr TSettingIndex TimeOut = instrument_trigger_index::TimeOut;
inline constexpr TSettingIndex SourceOR = instrument_trigger_index::SourceOR;
inline constexpr TSettingIndex SourceAND = instrument_trigger_index::SourceAND;
inline constexpr TSettingIndex Sources = instrument_trigger_index::Sources;
inline constexpr TSettingIndex Kind = trigger_input_index::Kind;
inline constexpr TSettingIndex Kinds = trigger_input_index::Kinds;
inline constexpr TSettingIndex Level = channel_trigger_index::Level;
inline constexpr TSettingIndex Hysteresis = channel_trigger_index::Hysteresis;
inline constexpr TSettingIndex ForceTrigger = instrument_trigger_index::ForceTrigger;
inline constexpr TSettingIndex HoldOff = instrument_trigger_index::HoldOff;
inline constexpr TSettingIndex HoldOffMax = instrument_trigger_index::HoldOffMax;
inline constexpr TSettingIndex ConditionTime = channel_trigger_index::ConditionTime;
inline constexpr TSettingIndex Delay = instrument_trigger_index::Delay;
inline constexpr TSettingIndex DelayMax = instrument_trigger_index::DelayMax;
inline constexpr TSettingIndex Level2 = channel_trigger_index::Level2;
inline constexpr TSettingIndex Hysteresis2 = channel_trigger_index::Hysteresis2;
inline constexpr TSettingIndex Condition = channel_trigger_index::Condition;
inline constexpr TSettingIndex Conditions = channel_trigger_index::Conditions;
inline constexpr TSettingIndex ConditionTime2 = channel_trigger_index::ConditionTime2;
inline constexpr TSettingIndex LevelMode = channel_trigger_index::LevelMode;
inline constexpr TSettingIndex HysteresesSymmetrical = channel_trigger_index::HysteresesSymmetrical;
} // namespace tr

constexpr std::uint64_t Bit(TSettingIndex index) noexcept
{
    return std::uint64_t{1} << static_cast<unsigned>(index);
}

constexpr std::uint64_t Bits(std::initializer_list<int> indices) noexcept
{
    std::uint64_t mask = 0;
    for (const int index : indices) {
        mask |= std::uint64_t{1} << index;
    }
    return mask;
}

// Indices first..last.
constexpr std::uint64_t BitRange(int first, int last) noexcept
{
    std::uint64_t mask = 0;
    for (int index = first; index <= last; ++index) {
        mask |= std::uint64_t{1} << index;
    }
    return mask;
}

} // namespace kelvara::valid_detail
