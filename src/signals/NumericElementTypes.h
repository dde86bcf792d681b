#pragma once

#include "data/arrays/JXVarType.h"

#include <cstdint>
#include <limits>

namespace kelvara {

// Calls visit with a zero of the C++ type of a numeric element type (Int8 to Int64, UInt8 to
// UInt64, Float32, Float64), so that a kernel templated over the sample type is picked once
// for an array's element type; answers whether visit was called. bUInt64 false leaves UInt64
// out, for kernels without a member for it.
template <bool bUInt64 = true, class Visit>
bool VisitNumericType(TJXVarType type, Visit &&visit)
{
    switch (type) {
    case vtInt8:
        visit(std::int8_t{});
        return true;
    case vtInt16:
        visit(std::int16_t{});
        return true;
    case vtInt32:
        visit(std::int32_t{});
        return true;
    case vtInt64:
        visit(std::int64_t{});
        return true;
    case vtUInt8:
        visit(std::uint8_t{});
        return true;
    case vtUInt16:
        visit(std::uint16_t{});
        return true;
    case vtUInt32:
        visit(std::uint32_t{});
        return true;
    case vtUInt64:
        if constexpr (bUInt64) {
            visit(std::uint64_t{});
        }
        return bUInt64;
    case vtFloat32:
        visit(float{});
        return true;
    case vtFloat64:
        visit(double{});
        return true;
    default:
        return false;
    }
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
