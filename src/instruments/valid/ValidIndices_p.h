#pragma once

#include "foundation/CommonInterfaces.h"

#include <cstdint>
#include <initializer_list>

namespace kelvara::valid_detail {

// Trigger setting indices the value store works with.
namespace tr {
inline constexpr TSettingIndex Used = TSettingIndex::si2;
inline constexpr TSettingIndex PreSamples = TSettingIndex::si3;
inline constexpr TSettingIndex Resolution = TSettingIndex::si4;
inline constexpr TSettingIndex TimeOut = TSettingIndex::si5;
inline constexpr TSettingIndex SourceOR = TSettingIndex::si6;
inline constexpr TSettingIndex SourceAND = TSettingIndex::si7;
inline constexpr TSettingIndex Sources = TSettingIndex::si8;
inline constexpr TSettingIndex Kind = TSettingIndex::si9;
inline constexpr TSettingIndex Kinds = TSettingIndex::si10;
inline constexpr TSettingIndex Level = TSettingIndex::si11;
inline constexpr TSettingIndex Hysteresis = TSettingIndex::si12;
inline constexpr TSettingIndex ForceTrigger = TSettingIndex::si13;
inline constexpr TSettingIndex HoldOff = TSettingIndex::si14;
inline constexpr TSettingIndex HoldOffMax = TSettingIndex::si15;
inline constexpr TSettingIndex ConditionTime = TSettingIndex::si16;
inline constexpr TSettingIndex Delay = TSettingIndex::si17;
inline constexpr TSettingIndex DelayMax = TSettingIndex::si18;
inline constexpr TSettingIndex Level2 = TSettingIndex::si19;
inline constexpr TSettingIndex Hysteresis2 = TSettingIndex::si20;
inline constexpr TSettingIndex Condition = TSettingIndex::si21;
inline constexpr TSettingIndex Conditions = TSettingIndex::si22;
inline constexpr TSettingIndex ConditionTime2 = TSettingIndex::si23;
inline constexpr TSettingIndex LevelMode = TSettingIndex::si24;
inline constexpr TSettingIndex HysteresesSymmetrical = TSettingIndex::si25;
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
