#pragma once

#include "data/arrays/JXElementKind.h"

#include <cstdint>
#include <limits>
#include <type_traits>

namespace kelvara {

// Calls visit with a zero of the C++ type of a numeric element type (Int8 to Int64, UInt8 to
// UInt64, Float32, Float64), so that a kernel templated over the sample type is picked once
// for an array's element type; answers whether visit was called. bUInt64 false leaves UInt64
// out, for kernels without a member for it.
template <bool bUInt64 = true, class Visit>
bool VisitNumericType(TJXVarType type, Visit &&visit)
{
    return VisitElementKind(type, [&](auto kind) {
        using K = decltype(kind);
        if constexpr (K::Class == TElementClass::Number
                      && (bUInt64 || !std::is_same_v<typename K::Element, std::uint64_t>)) {
            visit(typename K::Element{});
            return true;
        } else {
            return false;
        }
    });
}

// The lowest and highest value of an integer element type as doubles (those of the 64-bit
// types rounded to the nearest double); false, min and max untouched, for other types.
inline bool IntegerTypeRange(TJXVarType type, double &min, double &max) noexcept
{
    bool bInteger = false;
    VisitNumericType(type, [&](auto zero) {
        using T = decltype(zero);
        if constexpr (std::numeric_limits<T>::is_integer) {
            min = static_cast<double>(std::numeric_limits<T>::min());
            max = static_cast<double>(std::numeric_limits<T>::max());
            bInteger = true;
        }
    });
    return bInteger;
}

} // namespace kelvara
