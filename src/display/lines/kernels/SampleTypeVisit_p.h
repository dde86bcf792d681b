#pragma once

#include "common/SampleRoutines.h"

#include <cstdint>
#include <type_traits>

namespace kelvara::line_kernels {

// A sample code and the C++ type of its elements.
template <std::uint32_t Code, class T>
struct TSampleTypeOf
{
    static constexpr std::uint32_t Flag = Code;
    using Element = T;
};

// Calls f(std::type_identity<K::Element>{}) for the first K whose code is `code`.
template <class... K, class F>
bool VisitSampleTypeOf(std::uint32_t code, F &f)
{
    return ((code == K::Flag && (f(std::type_identity<typename K::Element>{}), true)) || ...);
}

// Calls f(std::type_identity<T>{}) with the C++ element type of the sample code `code`
// (flag codes of 8 to 64-bit signed, 8 to 32-bit unsigned and 4 or 8-byte float samples);
// false, without a call, for any other code.
template <class F>
bool VisitSampleType(std::uint32_t code, F &&f)
{
    return VisitSampleTypeOf<TSampleTypeOf<dtInt8, std::int8_t>,
                             TSampleTypeOf<dtInt16, std::int16_t>,
                             TSampleTypeOf<dtInt32, std::int32_t>,
                             TSampleTypeOf<dtInt64, std::int64_t>,
                             TSampleTypeOf<dtUInt8, std::uint8_t>,
                             TSampleTypeOf<dtUInt16, std::uint16_t>,
                             TSampleTypeOf<dtUInt32, std::uint32_t>,
                             TSampleTypeOf<dtFloat32, float>,
                             TSampleTypeOf<dtFloat64, double>>(code, f);
}

} // namespace kelvara::line_kernels
