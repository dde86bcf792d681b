#pragma once

#include "data/arrays/JXVarType.h"

#include <cstdint>
#include <limits>
#include <type_traits>

namespace kelvara {

namespace numeric_detail {

template <class... T>
struct TTypeList
{};

// The C++ types of the numeric element types, the integers by width.
using TNumericTypes = TTypeList<std::int8_t,
                                std::uint8_t,
                                std::int16_t,
                                std::uint16_t,
                                std::int32_t,
                                std::uint32_t,
                                std::int64_t,
                                std::uint64_t,
                                float,
                                double>;

// Calls visit with a zero of T when T is the C++ type of `type`.
template <bool bUInt64, class T, class Visit>
bool VisitIfTypeOf(TJXVarType type, Visit &visit)
{
    if constexpr (!bUInt64 && std::is_same_v<T, std::uint64_t>) {
        return false;
    } else {
        if (type != JXVarTypeOf<T>) {
            return false;
        }
        visit(T{});
        return true;
    }
}

template <bool bUInt64, class Visit, class... T>
bool VisitTypeOf(TJXVarType type, Visit &visit, TTypeList<T...>)
{
    return (VisitIfTypeOf<bUInt64, T>(type, visit) || ...);
}

} // namespace numeric_detail

// Calls visit with a zero of the C++ type of a numeric element type (Int8 to Int64, UInt8 to
// UInt64, Float32, Float64), so that a kernel templated over the sample type is picked once
// for an array's element type; answers whether visit was called. bUInt64 false leaves UInt64
// out, for kernels without a member for it.
template <bool bUInt64 = true, class Visit>
bool VisitNumericType(TJXVarType type, Visit &&visit)
{
    return numeric_detail::VisitTypeOf<bUInt64>(type, visit, numeric_detail::TNumericTypes{});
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
