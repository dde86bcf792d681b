#pragma once

#include "platform/rtl/TypeInfo.h"

#include <cstdint>
#include <limits>

namespace kelvara {

// Types the program publishes under their own names; the user interface derives units,
// display gains and presets from these names.

// A fraction; 1 is shown as 100 %.
using TPercentage = double;
inline constexpr TTypeInfo TypeInfoPercentage = FloatTypeInfo("TPercentage", TFloatType::ftDouble);

// An angle in cycles (1 is a whole period); shown in degrees.
using TAngle = double;
inline constexpr TTypeInfo TypeInfoAngle = FloatTypeInfo("TAngle", TFloatType::ftDouble);

// A number of samples, never negative.
using TDataSize = std::int64_t;
inline constexpr TTypeInfo TypeInfoDataSize =
    Int64TypeInfo("TDataSize", 0, std::numeric_limits<std::int64_t>::max());

// Sort and grouping key of an interface item, -1 to 10000.
using TUICategory = std::int16_t;
inline constexpr TTypeInfo TypeInfoUICategory =
    OrdinalTypeInfo("TUICategory", TTypeKind::tkInteger, TOrdType::otSWord, -1, 10000);

} // namespace kelvara
