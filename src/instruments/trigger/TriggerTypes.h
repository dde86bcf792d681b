#pragma once

#include "platform/rtl/TEnumSet.h"
#include "platform/rtl/TypeInfo.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace kelvara {

// The vocabulary of the trigger system. Settings store an enumerated value as the single bit
// 1 shl ordinal and a set of values as the mask of those bits. Display texts and the display
// order of the kinds are registered by RegisterInstruments.
enum class TTriggerKind : std::uint8_t {
    tkRisingEdge,
    tkFallingEdge,
    tkInWindow,
    tkOutWindow,
    tkAnyEdge,
    tkEnterWindow,
    tkExitWindow,
    tkPulsePositive,
    tkPulseNegative,
    tkPulseWidthEither,
    tkRuntPulsePositive,
    tkRuntPulseNegative,
    tkRuntPulseEither,
    tkPeriodRising,
    tkPeriodFalling
};
// A condition qualifies a kind by the two condition times of the channel trigger.
enum class TTriggerCondition : std::uint8_t {
    tcNone,
    tcShorterThan,
    tcLongerThan,
    tcInside,
    tcOutside
};
// A level is stored as a fraction 0 to 1 of the channel's range span; relative mode shows it
// in percent, absolute mode in the channel's unit.
enum class TTriggerLevelMode : std::uint8_t { tlmRelative, tlmAbsolute };
enum class TTriggerOutputEvent : std::uint8_t {
    toeGeneratorStart,
    toeGeneratorStop,
    toeGeneratorNewPeriod,
    toeOscilloscopeRunning,
    toeOscilloscopeTriggered
};

using TTriggerKinds = TEnumSet<TTriggerKind, 15>;
using TTriggerConditions = TEnumSet<TTriggerCondition, 5>;
using TTriggerLevelModes = TEnumSet<TTriggerLevelMode, 2>;
using TTriggerOutputEvents = TEnumSet<TTriggerOutputEvent, 5>;

inline constexpr std::array<std::string_view, 15> TriggerKindNames{"tkRisingEdge",
                                                                   "tkFallingEdge",
                                                                   "tkInWindow",
                                                                   "tkOutWindow",
                                                                   "tkAnyEdge",
                                                                   "tkEnterWindow",
                                                                   "tkExitWindow",
                                                                   "tkPulsePositive",
                                                                   "tkPulseNegative",
                                                                   "tkPulseWidthEither",
                                                                   "tkRuntPulsePositive",
                                                                   "tkRuntPulseNegative",
                                                                   "tkRuntPulseEither",
                                                                   "tkPeriodRising",
                                                                   "tkPeriodFalling"};
inline constexpr std::array<std::string_view, 5> TriggerConditionNames{
    "tcNone", "tcShorterThan", "tcLongerThan", "tcInside", "tcOutside"};
inline constexpr std::array<std::string_view, 2> TriggerLevelModeNames{"tlmRelative",
                                                                       "tlmAbsolute"};
inline constexpr std::array<std::string_view, 5> TriggerOutputEventNames{
    "toeGeneratorStart",
    "toeGeneratorStop",
    "toeGeneratorNewPeriod",
    "toeOscilloscopeRunning",
    "toeOscilloscopeTriggered"};

inline constexpr TTypeInfo TypeInfoTriggerKind =
    EnumerationTypeInfo("TTriggerKind", TriggerKindNames);
inline constexpr TTypeInfo TypeInfoTriggerCondition =
    EnumerationTypeInfo("TTriggerCondition", TriggerConditionNames);
inline constexpr TTypeInfo TypeInfoTriggerLevelMode =
    EnumerationTypeInfo("TTriggerLevelMode", TriggerLevelModeNames);
inline constexpr TTypeInfo TypeInfoTriggerOutputEvent =
    EnumerationTypeInfo("TTriggerOutputEvent", TriggerOutputEventNames);

// Text identifiers of the values, in ordinal order.
inline constexpr std::array<std::uint32_t, 15> TriggerKindTextIDs{0x10007F,
                                                                  0x100080,
                                                                  0x100081,
                                                                  0x100082,
                                                                  0x1002A4,
                                                                  0x10033B,
                                                                  0x10033C,
                                                                  0x10033D,
                                                                  0x10033E,
                                                                  0x1003CB,
                                                                  0x1003CC,
                                                                  0x1003CD,
                                                                  0x1003CE,
                                                                  0x100473,
                                                                  0x100474};
inline constexpr std::array<std::uint32_t, 5> TriggerConditionTextIDs{
    0x1001F0, 0x100348, 0x100349, 0x1003C0, 0x1003C1};
inline constexpr std::array<std::uint32_t, 2> TriggerLevelModeTextIDs{0x1003C8, 0x1003C9};
inline constexpr std::array<std::uint32_t, 5> TriggerOutputEventTextIDs{
    0x100090, 0x100092, 0x100091, 0x10046C, 0x10046D};
// Lists of kinds show any edge right after the two edges.
inline constexpr std::array<std::uint32_t, 15> TriggerKindDisplayOrder{
    0, 1, 4, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};

// Bits of a trigger-source mask: bit n (0 to 31) is channel n + 1; bits 32 to 56 are unused.
namespace trigger_source {
inline constexpr unsigned ChannelBitCount = 32;
inline constexpr unsigned External3 = 57;
inline constexpr unsigned GeneratorStop = 58;
inline constexpr unsigned GeneratorNewPeriod = 59;
inline constexpr unsigned GeneratorStart = 60;
inline constexpr unsigned External2 = 61;
inline constexpr unsigned ExternalAnalog = 62;
inline constexpr unsigned External = 63;
// Every meaningful bit: the channels and bits 57 to 63.
inline constexpr std::uint64_t ValidMask = 0xFE000000FFFFFFFF;
} // namespace trigger_source

// The identifier of a trigger input or output: device number (bits 24 to 31; 0 the
// instrument itself, n the n-th device of an instrument made of several), input kind (bits
// 20 to 23), number counted from 1 (bits 8 to 19) and sub-kind (bits 0 to 7; for generator
// events 0 start, 1 stop, 2 new period).
namespace trigger_id {
inline constexpr std::uint32_t KindChannel = 1;
inline constexpr std::uint32_t KindGenerator = 2;
inline constexpr std::uint32_t KindExternal = 3;

constexpr std::uint32_t Device(std::uint32_t id) noexcept
{
    return id >> 24;
}
constexpr std::uint32_t Kind(std::uint32_t id) noexcept
{
    return (id >> 20) & 0xF;
}
constexpr std::uint32_t Number(std::uint32_t id) noexcept
{
    return (id >> 8) & 0xFFF;
}
constexpr std::uint32_t SubKind(std::uint32_t id) noexcept
{
    return id & 0xFF;
}
constexpr std::uint32_t
Make(std::uint32_t device, std::uint32_t kind, std::uint32_t number, std::uint32_t subKind) noexcept
{
    return (device << 24) | ((kind & 0xF) << 20) | ((number & 0xFFF) << 8) | (subKind & 0xFF);
}
} // namespace trigger_id

} // namespace kelvara
