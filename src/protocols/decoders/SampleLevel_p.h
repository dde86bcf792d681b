#pragma once

#include "platform/rtl/CheckedMath.h"

#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>

namespace kelvara {

// A level (a threshold of the level detection) in the sample type T: integers rounded (halves
// to even) and held to the type's range, so that a level beyond the range acts as its end;
// single precision for Float32, a level beyond its range becoming an infinity. NaN (from a
// view that scales by 0) has no integer level: nullopt.
template <class T>
std::optional<T> SampleLevelOf(double level)
{
    if constexpr (std::is_floating_point_v<T>) {
        if (std::fabs(level) > static_cast<double>(std::numeric_limits<T>::max())
            && !std::isnan(level)) {
            return std::copysign(std::numeric_limits<T>::infinity(),
                                 static_cast<T>(level > 0 ? 1 : -1));
        }
        return static_cast<T>(level);
    } else {
        if (std::isnan(level)) {
            return std::nullopt;
        }
        const double whole = std::nearbyint(level);
        if (whole <= static_cast<double>(std::numeric_limits<T>::min())) {
            return std::numeric_limits<T>::min();
        }
        if (whole >= static_cast<double>(std::numeric_limits<T>::max())) {
            return std::numeric_limits<T>::max();
        }
        return RoundTo<T>(whole);
    }
}

} // namespace kelvara
