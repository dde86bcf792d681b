#pragma once

#include "foundation/CommonInterfaces.h"
#include "instruments/settings/HWInterfaces.h"
#include "instruments/trigger/TChannelTriggerSettings.h"
#include "instruments/trigger/TInstrumentTriggerSettings.h"
#include "instruments/trigger/TTriggerInputSettings.h"
#include "instruments/trigger/TriggerTypes.h"

#include <array>
#include <bit>
#include <cstdint>
#include <initializer_list>

namespace kelvara::valid_detail {

// The instrument and channel setting indices under the short names every part of the
// validated instrument uses.
namespace ins = instrument_index;
namespace ch = channel_index;

// The trigger setting indices of every position in one place: the value store keeps the
// instrument's, the channels' and the inputs' trigger settings side by side.
namespace tr {
using channel_trigger_index::Condition;
using channel_trigger_index::Conditions;
using channel_trigger_index::ConditionTime;
using channel_trigger_index::ConditionTime2;
using channel_trigger_index::HysteresesSymmetrical;
using channel_trigger_index::Hysteresis;
using channel_trigger_index::Hysteresis2;
using channel_trigger_index::Level;
using channel_trigger_index::Level2;
using channel_trigger_index::LevelMode;
using instrument_trigger_index::Delay;
using instrument_trigger_index::DelayMax;
using instrument_trigger_index::ForceTrigger;
using instrument_trigger_index::HoldOff;
using instrument_trigger_index::HoldOffMax;
using instrument_trigger_index::PreSamples;
using instrument_trigger_index::Resolution;
using instrument_trigger_index::SourceAND;
using instrument_trigger_index::SourceOR;
using instrument_trigger_index::Sources;
using instrument_trigger_index::TimeOut;
using trigger_input_index::Kind;
using trigger_input_index::Kinds;
using trigger_input_index::Used;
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

// Whether `mask` holds the bit of `index`.
constexpr bool Has(std::uint64_t mask, TSettingIndex index) noexcept
{
    return (mask & Bit(index)) != 0;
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

constexpr TSettingsGroupEx Cur = TSettingsGroupEx::sgCur;
constexpr TSettingsGroupEx Next = TSettingsGroupEx::sgNext;
constexpr TSettingsGroupEx Device = TSettingsGroupEx::sgDevice;
constexpr THWTR HW = THWTR::htHW;
constexpr THWTR TR = THWTR::htTR;

// An enumerated setting's stored value: one bit, 1 shl ordinal.
template <class E>
constexpr std::int64_t EnumBit(E value) noexcept
{
    return std::int64_t{1} << static_cast<unsigned>(value);
}

constexpr std::int64_t LowestBit(std::int64_t bits) noexcept
{
    return bits & -bits;
}

constexpr bool HasTwoBits(std::int64_t bits) noexcept
{
    return std::popcount(static_cast<std::uint64_t>(bits)) >= 2;
}

// The trigger settings that depend on the kind, the level settings among them, and the
// level settings each kind uses (by ordinal).
constexpr std::uint64_t PerKindSettings = Bits({11, 12, 16, 19, 20, 21, 22, 23, 25});
constexpr std::uint64_t LevelSettings = Bits({11, 12, 19, 20, 25});
constexpr std::array<std::uint64_t, 15> KindSettings{
    Bits({11, 12}),             // rising
    Bits({11, 12}),             // falling
    Bits({11, 19}),             // in window
    Bits({11, 19}),             // out window
    Bits({11, 12, 20, 25}),     // any edge
    Bits({11, 12, 19, 20, 25}), // enter window
    Bits({11, 12, 19, 20, 25}), // exit window
    Bits({11, 12}),             // pulse positive
    Bits({11, 12}),             // pulse negative
    Bits({11, 19}),             // pulse width either
    Bits({11, 12, 19}),         // runt positive
    Bits({11, 12, 19}),         // runt negative
    Bits({11, 12, 19, 20, 25}), // runt either
    Bits({11, 12}),             // period rising
    Bits({11, 12}),             // period falling
};

// The groups of kinds and of couplings under which a channel remembers its trigger settings.
constexpr std::array<std::int64_t, 4> KindGroups{
    EnumBit(TTriggerKind::tkRisingEdge) | EnumBit(TTriggerKind::tkFallingEdge)
        | EnumBit(TTriggerKind::tkAnyEdge),
    EnumBit(TTriggerKind::tkInWindow) | EnumBit(TTriggerKind::tkOutWindow)
        | EnumBit(TTriggerKind::tkEnterWindow) | EnumBit(TTriggerKind::tkExitWindow),
    EnumBit(TTriggerKind::tkPulsePositive) | EnumBit(TTriggerKind::tkPulseNegative)
        | EnumBit(TTriggerKind::tkPulseWidthEither),
    EnumBit(TTriggerKind::tkRuntPulsePositive) | EnumBit(TTriggerKind::tkRuntPulseNegative)
        | EnumBit(TTriggerKind::tkRuntPulseEither),
};
constexpr std::array<std::int64_t, 3> CouplingGroups{
    EnumBit(TCoupling::clDCV) | EnumBit(TCoupling::clACV),
    EnumBit(TCoupling::clDCA) | EnumBit(TCoupling::clACA),
    EnumBit(TCoupling::clOhm),
};

constexpr std::int64_t ConditionNone = EnumBit(TTriggerCondition::tcNone);
constexpr std::int64_t TimedConditions =
    EnumBit(TTriggerCondition::tcShorterThan) | EnumBit(TTriggerCondition::tcLongerThan)
    | EnumBit(TTriggerCondition::tcInside) | EnumBit(TTriggerCondition::tcOutside);
constexpr std::int64_t RangeConditions =
    EnumBit(TTriggerCondition::tcInside) | EnumBit(TTriggerCondition::tcOutside);

} // namespace kelvara::valid_detail
