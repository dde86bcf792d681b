#pragma once

#include "platform/rtl/TypeInfo.h"

#include <cstdint>
#include <limits>

namespace kelvara {

// Types the program publishes under their own names; the user interface derives units,
// display gains and presets from these names.

// A fraction; 1 is shown as 100 %.
using TPercentage = double;
inline constexpr TTypeInfo TypeInfoPercentage{
    .Name = "TPercentage", .Kind = TTypeKind::tkFloat, .FloatType = TFloatType::ftDouble};

// An angle in cycles (1 is a whole period); shown in degrees.
using TAngle = double;
inline constexpr TTypeInfo TypeInfoAngle{
    .Name = "TAngle", .Kind = TTypeKind::tkFloat, .FloatType = TFloatType::ftDouble};

// A number of samples, never negative.
using TDataSize = std::int64_t;
inline constexpr TTypeInfo TypeInfoDataSize{.Name = "TDataSize",
                                            .Kind = TTypeKind::tkInt64,
                                            .MinInt64Value = 0,
                                            .MaxInt64Value =
                                                std::numeric_limits<std::int64_t>::max()};

// Sort and grouping key of an interface item, -1 to 10000.
using TUICategory = std::int16_t;
inline constexpr TTypeInfo TypeInfoUICategory{.Name = "TUICategory",
                                              .Kind = TTypeKind::tkInteger,
                                              .OrdType = TOrdType::otSWord,
                                              .MinValue = -1,
                                              .MaxValue = 10000};

} // namespace kelvara
