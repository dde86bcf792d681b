#pragma once

#include <cstdint>

namespace kelvara {

// Texts that the generator window and its actions share.
inline constexpr std::uint32_t JXID_Settings = 1048923;
inline constexpr std::uint32_t JXID_ColorScheme = 1049616;

} // namespace kelvara
