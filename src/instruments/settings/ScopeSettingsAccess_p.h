#pragma once

#include "instruments/settings/FixedPoint.h"

#include <cstdint>
#include <optional>

namespace kelvara::scope_settings {

// Frequencies at or above 2^39 Hz are stored as the largest value.
inline constexpr double FrequencyLimit = 549755813888.0;

inline std::int32_t Low32(std::int64_t value) noexcept
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

inline double Frequency(std::int64_t stored) noexcept
{
    return FixedToDouble(stored, FixedFrequencyBits);
}

inline std::optional<std::int64_t> StoredFrequency(double value) noexcept
{
    return FixedFromDoubleClamped(value, FixedFrequencyBits, FrequencyLimit);
}

} // namespace kelvara::scope_settings
