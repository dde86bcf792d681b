#pragma once

#include "data/arrays/JXVarType.h"

#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

namespace kelvara {

// What the elements of an element type are.
enum class TElementClass : std::uint8_t {
    None,      // vtUndefined and values outside the enumeration
    Boolean,   // vtBool8, vtBool16: their bits
    Number,    // vtInt8 to vtFloat64
    Index,     // vtIndex32 to vtIndexFloat64: one index field
    Section,   // vtSection32 to vtSectionFloat64: a first and a last index field
    Interface, // vtIJXData, vtIJXArray, vtIUnknown: a counted reference
    Record,    // vtRecord: a record whose size comes from its array
};

// One element type at compile time: the C++ element an array of it holds (Element), the
// plain number its bytes are made of (Field; for interfaces the bits of the reference) and how
// many of them make one element. Element, Field and Fields are void, void and 0 for the types
// without a fixed layout (vtUndefined, vtRecord).
template <TJXVarType V, TElementClass C, class E, class F, int N>
struct TElementKindOf
{
    static constexpr TJXVarType Type = V;
    static constexpr TElementClass Class = C;
    using Element = E;
    using Field = F;
    static constexpr int Fields = N;
    // An element with one numeric value, read and written as its Field.
    static constexpr bool HasValue =
        C == TElementClass::Boolean || C == TElementClass::Number || C == TElementClass::Index;
    static constexpr bool HasFloatField = std::is_floating_point_v<F>;
};

static_assert(sizeof(void *) == sizeof(std::uint64_t), "references are 64-bit fields");

// Every element type's description, in the order of the enumeration.
using TElementKinds = std::tuple<
    TElementKindOf<vtUndefined, TElementClass::None, void, void, 0>,
    TElementKindOf<vtBool8, TElementClass::Boolean, ByteBool, std::uint8_t, 1>,
    TElementKindOf<vtBool16, TElementClass::Boolean, WordBool, std::uint16_t, 1>,
    TElementKindOf<vtInt8, TElementClass::Number, std::int8_t, std::int8_t, 1>,
    TElementKindOf<vtInt16, TElementClass::Number, std::int16_t, std::int16_t, 1>,
    TElementKindOf<vtInt32, TElementClass::Number, std::int32_t, std::int32_t, 1>,
    TElementKindOf<vtInt64, TElementClass::Number, std::int64_t, std::int64_t, 1>,
    TElementKindOf<vtUInt8, TElementClass::Number, std::uint8_t, std::uint8_t, 1>,
    TElementKindOf<vtUInt16, TElementClass::Number, std::uint16_t, std::uint16_t, 1>,
    TElementKindOf<vtUInt32, TElementClass::Number, std::uint32_t, std::uint32_t, 1>,
    TElementKindOf<vtUInt64, TElementClass::Number, std::uint64_t, std::uint64_t, 1>,
    TElementKindOf<vtFloat32, TElementClass::Number, float, float, 1>,
    TElementKindOf<vtFloat64, TElementClass::Number, double, double, 1>,
    TElementKindOf<vtIndex32, TElementClass::Index, TIndex32, std::int32_t, 1>,
    TElementKindOf<vtIndex64, TElementClass::Index, TIndex64, std::int64_t, 1>,
    TElementKindOf<vtIndexFloat32, TElementClass::Index, TIndexFloat32, float, 1>,
    TElementKindOf<vtIndexFloat64, TElementClass::Index, TIndexFloat64, double, 1>,
    TElementKindOf<vtSection32, TElementClass::Section, TSection32, std::int32_t, 2>,
    TElementKindOf<vtSection64, TElementClass::Section, TSection64, std::int64_t, 2>,
    TElementKindOf<vtSectionFloat32, TElementClass::Section, TSectionFloat32, float, 2>,
    TElementKindOf<vtSectionFloat64, TElementClass::Section, TSectionFloat64, double, 2>,
    TElementKindOf<vtIJXData, TElementClass::Interface, TComPtr<IJXData>, std::uint64_t, 1>,
    TElementKindOf<vtIJXArray, TElementClass::Interface, TComPtr<IArrayNew>, std::uint64_t, 1>,
    TElementKindOf<vtIUnknown, TElementClass::Interface, TComPtr<IInterface>, std::uint64_t, 1>,
    TElementKindOf<vtRecord, TElementClass::Record, void, void, 0>>;

// The description of an element type.
template <TJXVarType V>
using TElementKind = std::tuple_element_t<V, TElementKinds>;

namespace element_kind_detail {

constexpr int KindIndex(TJXVarType type) noexcept
{
    return type < JXVarTypeCount ? type : vtUndefined;
}

template <class F, int... V>
decltype(auto) Visit(TJXVarType type, F &f, std::integer_sequence<int, V...>)
{
    using R = decltype(f(TElementKind<vtUndefined>{}));
    using TCall = R (*)(F &);
    static constexpr TCall calls[] = {
        [](F &g) -> R { return g(TElementKind<static_cast<TJXVarType>(V)>{}); }...};
    return calls[KindIndex(type)](f);
}

// One table over all pairs: entry P holds the pair (P / JXVarTypeCount, P % JXVarTypeCount).
template <class F, int... P>
decltype(auto)
VisitPair(TJXVarType first, TJXVarType second, F &f, std::integer_sequence<int, P...>)
{
    constexpr int N = JXVarTypeCount;
    using R = decltype(f(TElementKind<vtUndefined>{}, TElementKind<vtUndefined>{}));
    using TCall = R (*)(F &);
    static constexpr TCall calls[] = {[](F &g) -> R {
        return g(TElementKind<static_cast<TJXVarType>(P / N)>{},
                 TElementKind<static_cast<TJXVarType>(P % N)>{});
    }...};
    return calls[KindIndex(first) * N + KindIndex(second)](f);
}

template <TJXVarType V>
constexpr bool AgreesWithTypeOf() noexcept
{
    using K = TElementKind<V>;
    return K::Type == V
           && (std::is_void_v<typename K::Element> || JXVarTypeOf<typename K::Element> == V);
}

template <int... V>
constexpr bool AllAgree(std::integer_sequence<int, V...>) noexcept
{
    return (AgreesWithTypeOf<static_cast<TJXVarType>(V)>() && ...);
}

static_assert(AllAgree(std::make_integer_sequence<int, JXVarTypeCount>{}),
              "the descriptions stand in the order of the enumeration and name their types back");

} // namespace element_kind_detail

// Calls f(TElementKind<type>{}) and answers what it answers, which must be of one type for
// every kind; a value outside the enumeration visits vtUndefined. f is instantiated for every
// element type and picks what it handles with `if constexpr`; the call is one indirect jump.
template <class F>
decltype(auto) VisitElementKind(TJXVarType type, F &&f)
{
    return element_kind_detail::Visit(type, f, std::make_integer_sequence<int, JXVarTypeCount>{});
}

// Calls f(TElementKind<first>{}, TElementKind<second>{}) for a pair of element types, with
// one indirect jump as well.
template <class F>
decltype(auto) VisitElementKinds(TJXVarType first, TJXVarType second, F &&f)
{
    return element_kind_detail::VisitPair(
        first, second, f, std::make_integer_sequence<int, JXVarTypeCount * JXVarTypeCount>{});
}

} // namespace kelvara
