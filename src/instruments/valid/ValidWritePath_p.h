#pragma once

// What the parts of the validated instrument's write path share.

#include "instruments/settings/FixedPoint.h"
#include "instruments/valid/ValidIndices_p.h"

#include <algorithm>
#include <cstdint>
#include <span>

namespace kelvara::valid_detail {

inline constexpr std::int64_t FineOne = std::int64_t{1} << FixedFineBits;

inline std::int64_t Clamp01(std::int64_t value) noexcept
{
    return std::clamp<std::int64_t>(value, 0, FineOne);
}

// The groups a write to `group` reaches: the current group also sets the next.
inline std::span<const TSettingsGroupEx> From(TSettingsGroupEx group)
{
    static constexpr TSettingsGroupEx both[] = {Cur, Next};
    return group == Cur ? std::span<const TSettingsGroupEx>(both, 2)
                        : std::span<const TSettingsGroupEx>(both + 1, 1);
}

} // namespace kelvara::valid_detail
