#pragma once

#include <cstdint>

namespace kelvara {

// Numbers of the texts (UITexts) that several of the instrument's windows, items and rules
// show.
inline constexpr std::uint32_t JXID_ChannelShort = 0x100060;
inline constexpr std::uint32_t JXID_Coupling = 0x10006F;
inline constexpr std::uint32_t JXID_Infinite = 0x100074;
inline constexpr std::uint32_t JXID_UnitSeconds = 0x1000A2;
inline constexpr std::uint32_t JXID_PreTrigger = 0x10028B;
inline constexpr std::uint32_t JXID_Bandwidth = 0x100425;

} // namespace kelvara
