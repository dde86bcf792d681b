#pragma once

#include "data/arrays/JXElementKind.h"

#include <cstdint>
#include <type_traits>

namespace kelvara {

// Runs f.template operator()<T>() with T the C++ element of a number type other than UInt64
// and answers true; answers false, running nothing, for every other element type.
template <class F>
bool VisitNumberElement(TJXVarType type, F &&f)
{
    return VisitElementKind(type, [&](auto kind) {
        using K = decltype(kind);
        if constexpr (K::Class == TElementClass::Number
                      && !std::is_same_v<typename K::Element, std::uint64_t>) {
            f.template operator()<typename K::Element>();
            return true;
        } else {
            return false;
        }
    });
}

} // namespace kelvara
