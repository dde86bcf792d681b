#pragma once

#include <cstdint>

namespace kelvara {

// Texts that several files of the generator model, its extensions and its sources use.
inline constexpr std::uint32_t VoltTextID = 0x1000A4;

} // namespace kelvara
