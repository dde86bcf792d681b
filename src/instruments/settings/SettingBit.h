#pragma once

#include "foundation/CommonInterfaces.h"

#include <cstdint>

namespace kelvara {

// The bit of `index` in the 64 bits of a setting mask.
constexpr std::uint64_t SettingBit(TSettingIndex index) noexcept
{
    return std::uint64_t{1} << static_cast<unsigned>(index);
}

} // namespace kelvara
