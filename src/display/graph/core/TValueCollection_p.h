/*
 * Holds the change bit that forces a recompute, the three measurements taken from cursor positions
 * and axis bounds, and a comparison for detecting unchanged values.
 */
#pragma once

// What the parts of the value collection share.

#include "common/FieldReplace.h"
#include "display/graph/core/GraphCore_p.h"
#include "foundation/UIEnumerations.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace kelvara::value_collection_detail {

using graph_core::NaN;

inline constexpr std::uint32_t ChangeNewData = 0x80000000;

inline constexpr std::array<TStdMeasurement, 3> HorizontalCursorMembers{
    TStdMeasurement::smTop, TStdMeasurement::smBottom, TStdMeasurement::smTopMinBottom};

// NaN equals NaN here, so storing an unset value again counts as no change.
inline bool SameValue(double a, double b) noexcept
{
    return std::isnan(a) ? std::isnan(b) : !std::isnan(b) && a == b;
}

} // namespace kelvara::value_collection_detail
