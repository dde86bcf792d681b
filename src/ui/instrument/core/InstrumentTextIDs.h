/*
 * Names the text numbers alone, for code that needs no picture positions. Every name and value
 * here also stands in InstrumentResourceIDs.h, in the same namespace, so a number has to be
 * changed in both headers, and one source file can include only one of them, as the constants
 * would otherwise be defined twice.
 */
#pragma once

#include <cstdint>

namespace kelvara {

// Numbers of the texts (UITexts) that several of the instrument's windows, items and rules
// show.
inline constexpr std::uint32_t JXID_ChannelShort = 0x100060;
inline constexpr std::uint32_t JXID_Samples = 0x10006A;
inline constexpr std::uint32_t JXID_Range = 0x10006E;
inline constexpr std::uint32_t JXID_Coupling = 0x10006F;
inline constexpr std::uint32_t JXID_TimeOutCaption = 0x100072;
inline constexpr std::uint32_t JXID_Infinite = 0x100074;
inline constexpr std::uint32_t JXID_TriggerSource = 0x10008B;
inline constexpr std::uint32_t JXID_Or = 0x100099;
inline constexpr std::uint32_t JXID_UnitSeconds = 0x1000A2;
inline constexpr std::uint32_t JXID_UnitHertz = 0x1000A3;
inline constexpr std::uint32_t JXID_UnitVolt = 0x1000A4;
inline constexpr std::uint32_t JXID_Percent = 0x1000A7;
inline constexpr std::uint32_t JXID_NoSource = 0x1001F0;
inline constexpr std::uint32_t JXID_Trigger = 0x10025E;
inline constexpr std::uint32_t JXID_PreTrigger = 0x10028B;
inline constexpr std::uint32_t JXID_UnitDivision = 0x10029F;
inline constexpr std::uint32_t JXID_TriggerProperties = 0x100351;
inline constexpr std::uint32_t JXID_Bandwidth = 0x100425;

} // namespace kelvara
