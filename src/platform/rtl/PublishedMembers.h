#pragma once

// Building the published-member tables of TPublishedObject.h. Include this only in the
// .cpp file that defines a class's table.

#include "platform/rtl/TColor.h"
#include "platform/rtl/TPublishedObject.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/rtl/Variant.h"

#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace kelvara {

namespace published_detail {

// A set type with a bit image, such as TEnumSet.
template <class T>
concept BitSet = requires(const T &set)
{
    {
        set.Bits()
        } -> std::convertible_to<std::uint64_t>;
    {
        T::FromBits(std::uint64_t{})
        } -> std::same_as<T>;
};

template <class T>
concept Ordinal = std::is_integral_v<T> || std::is_enum_v<T>;

template <class T>
struct IsVector : std::false_type
{};
template <class E>
struct IsVector<std::vector<E>> : std::true_type
{};

// The stored form in which accessors hand values to the conversion code: ordinals (integer
// types up to 32 bits, characters, Booleans, enumerations) and set images as VT_I8,
// 64-bit integers as VT_I8 or VT_UI8, floats as VT_R8, text as VT_BSTR (8-bit text read
// as Windows-1252), a Variant as itself, a vector as a VT_VARIANT array of its elements'
// stored forms, an object pointer as its address in VT_I8.
template <class T>
Variant ToStored(const T &value)
{
    if constexpr (std::is_same_v<T, Variant>) {
        return value;
    } else if constexpr (std::is_same_v<T, WideString>) {
        return Variant(value);
    } else if constexpr (std::is_same_v<T, AnsiString>) {
        return Variant(AnsiToWide(value));
    } else if constexpr (std::is_same_v<T, std::uint64_t>) {
        return Variant(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        return Variant(static_cast<double>(value));
    } else if constexpr (std::is_enum_v<T>) {
        return Variant(static_cast<std::int64_t>(value));
    } else if constexpr (std::is_integral_v<T>) {
        return Variant(static_cast<std::int64_t>(value));
    } else if constexpr (BitSet<T>) {
        return Variant(static_cast<std::int64_t>(value.Bits()));
    } else if constexpr (std::is_pointer_v<T>) {
        return Variant(static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(value)));
    } else {
        static_assert(IsVector<T>::value, "no stored form for this type");
        std::vector<Variant> elements;
        elements.reserve(value.size());
        for (const auto &element : value) {
            elements.push_back(ToStored(static_cast<const typename T::value_type &>(element)));
        }
        return VarArrayOf(elements);
    }
}

// The inverse of ToStored; the caller has already checked the value against the type.
template <class T>
T FromStored(const Variant &stored)
{
    if constexpr (std::is_same_v<T, Variant>) {
        return stored;
    } else if constexpr (std::is_same_v<T, WideString>) {
        return WideString(stored.TextView());
    } else if constexpr (std::is_same_v<T, AnsiString>) {
        return WideToAnsi(stored.TextView());
    } else if constexpr (std::is_same_v<T, bool>) {
        return stored.AsInt64() != 0;
    } else if constexpr (std::is_same_v<T, std::uint64_t>) {
        // A set image held in a 64-bit integer comes as VT_I8, negative when bit 63 is set.
        return stored.Type() == VT_I8 ? static_cast<std::uint64_t>(stored.AsInt64())
                                      : stored.AsUInt64();
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(stored.AsDouble());
    } else if constexpr (Ordinal<T>) {
        return static_cast<T>(stored.AsInt64());
    } else if constexpr (BitSet<T>) {
        return T::FromBits(static_cast<std::uint64_t>(stored.AsInt64()));
    } else {
        static_assert(IsVector<T>::value, "no stored form for this type");
        T result;
        const std::int32_t high = VarArrayHighBound(stored, 1);
        for (std::int32_t i = 0; i <= high; ++i) {
            result.push_back(FromStored<typename T::value_type>(VarArrayGet(stored, {i})));
        }
        return result;
    }
}

// Class and value type of a getter, setter or field.
template <class M>
struct TMember;
template <class C, class T>
requires(!std::is_function_v<T>) struct TMember<T C::*>
{
    using Class = C;
    using Value = T;
};
template <class C, class R>
struct TMember<R (C::*)() const>
{
    using Class = C;
    using Value = std::remove_cvref_t<R>;
};
template <class C, class R>
struct TMember<R (C::*)() const noexcept> : TMember<R (C::*)() const>
{};
template <class C, class A>
struct TMember<void (C::*)(A)>
{
    using Class = C;
    using Value = std::remove_cvref_t<A>;
};
template <class C, class A>
struct TMember<void (C::*)(A) noexcept> : TMember<void (C::*)(A)>
{};

// The accessors below are instantiated with pointers to members. g++ 12 gives such an
// instantiation external (weak) linkage even when the class lies in an anonymous namespace,
// so two files with same-named local classes would share one accessor. Internal linkage
// keeps every file's instantiations its own.
namespace {

template <auto Getter>
Variant Read(const TPublishedObject &object)
{
    using M = TMember<decltype(Getter)>;
    const auto &self = static_cast<const typename M::Class &>(object);
    return ToStored<typename M::Value>(std::invoke(Getter, self));
}

template <auto Setter>
void Write(TPublishedObject &object, const Variant &stored)
{
    using M = TMember<decltype(Setter)>;
    auto &self = static_cast<typename M::Class &>(object);
    if constexpr (std::is_member_object_pointer_v<decltype(Setter)>) {
        self.*Setter = FromStored<typename M::Value>(stored);
    } else {
        (self.*Setter)(FromStored<typename M::Value>(stored));
    }
}

// A colour travels in its published form, the signed 32-bit TColor: system colours
// (0x80000000 and above) read as negative numbers.
template <auto Getter>
Variant ReadColor(const TPublishedObject &object)
{
    using M = TMember<decltype(Getter)>;
    const auto &self = static_cast<const typename M::Class &>(object);
    const TColor color = std::invoke(Getter, self);
    return Variant(static_cast<std::int64_t>(static_cast<std::int32_t>(color)));
}

template <auto Setter>
void WriteColor(TPublishedObject &object, const Variant &stored)
{
    using M = TMember<decltype(Setter)>;
    auto &self = static_cast<typename M::Class &>(object);
    (self.*Setter)(static_cast<TColor>(static_cast<std::int32_t>(stored.AsInt64())));
}

} // namespace

template <class M>
struct TMethodClass;
template <class C>
struct TMethodClass<void (C::*)()>
{
    using Class = C;
};
template <class C>
struct TMethodClass<void (C::*)() noexcept> : TMethodClass<void (C::*)()>
{};

namespace {

template <auto Method>
void Call(TPublishedObject &object)
{
    using C = typename TMethodClass<decltype(Method)>::Class;
    (static_cast<C &>(object).*Method)();
}

} // namespace

// Not constexpr: reached only when a table pairs a type description with a C++ type that
// cannot hold its values, which stops the compilation of the table.
void TypeDoesNotFitDescription();

template <class T>
consteval bool OrdinalFits(const TTypeInfo &type)
{
    using U = std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::type_identity<T>>;
    using N = typename U::type;
    // char16_t and friends do not take part in std::cmp_less.
    using W = std::conditional_t<std::is_signed_v<N>, long long, unsigned long long>;
    constexpr W low = std::numeric_limits<N>::min();
    constexpr W high = std::numeric_limits<N>::max();
    if (type.MinValue == 0 && type.MaxValue == -1) {
        return std::cmp_greater_equal(high, std::numeric_limits<std::uint32_t>::max());
    }
    return std::cmp_less_equal(low, type.MinValue) && std::cmp_greater_equal(high, type.MaxValue);
}

template <class T>
consteval bool Fits(const TTypeInfo &type)
{
    switch (type.Kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkChar:
    case TTypeKind::tkWChar:
    case TTypeKind::tkEnumeration:
        if constexpr (std::is_same_v<T, bool>) {
            return type.MinValue == 0 && type.MaxValue == 1;
        } else if constexpr (Ordinal<T>) {
            return OrdinalFits<T>(type);
        } else {
            return false;
        }
    case TTypeKind::tkSet:
        if constexpr (BitSet<T>) {
            return type.ElementType->MaxValue <= 63;
        } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) {
            return std::cmp_less(type.ElementType->MaxValue, sizeof(T) * 8);
        } else {
            return false;
        }
    case TTypeKind::tkInt64:
        // An unsigned description has its maximum below its minimum.
        return type.MaxInt64Value < type.MinInt64Value ? std::is_same_v<T, std::uint64_t>
                                                       : std::is_same_v<T, std::int64_t>;
    case TTypeKind::tkFloat:
        return std::is_floating_point_v<T>;
    case TTypeKind::tkString:
    case TTypeKind::tkLString:
        return std::is_same_v<T, AnsiString>;
    case TTypeKind::tkWString:
    case TTypeKind::tkUString:
        return std::is_same_v<T, WideString>;
    case TTypeKind::tkVariant:
        return std::is_same_v<T, Variant>;
    case TTypeKind::tkDynArray:
        if constexpr (IsVector<T>::value) {
            return Fits<typename T::value_type>(*type.ElementType);
        } else {
            return false;
        }
    case TTypeKind::tkClass:
        return std::is_pointer_v<T>;
    default:
        return false;
    }
}

} // namespace published_detail

// A published property read through `Getter` and written through `Setter` (each a member
// function or a field; a null pointer leaves that side out), described by `type`. The
// C++ type must hold every value of the description (checked while compiling).
template <auto Getter, auto Setter = nullptr>
consteval TPublishedProperty PublishedProperty(std::string_view name, const TTypeInfo &type)
{
    TPublishedProperty property{.Name = name, .Type = &type};
    if constexpr (!std::is_null_pointer_v<decltype(Getter)>) {
        using T = typename published_detail::TMember<decltype(Getter)>::Value;
        if (!published_detail::Fits<T>(type)) {
            published_detail::TypeDoesNotFitDescription();
        }
        property.Reader = &published_detail::Read<Getter>;
    }
    if constexpr (!std::is_null_pointer_v<decltype(Setter)>) {
        using T = typename published_detail::TMember<decltype(Setter)>::Value;
        if (!published_detail::Fits<T>(type) || type.Kind == TTypeKind::tkClass) {
            published_detail::TypeDoesNotFitDescription();
        }
        property.Writer = &published_detail::Write<Setter>;
    }
    return property;
}

// A published colour (TypeInfoColor) kept as a TColor: read through `Getter` (a member
// function or field) and written through the member function `Setter`.
template <auto Getter, auto Setter>
consteval TPublishedProperty PublishedColor(std::string_view name)
{
    static_assert(
        std::is_same_v<
            typename published_detail::TMember<decltype(Getter)>::Value,
            TColor> && std::is_same_v<typename published_detail::TMember<decltype(Setter)>::Value, TColor>);
    return TPublishedProperty{.Name = name,
                              .Type = &TypeInfoColor,
                              .Reader = &published_detail::ReadColor<Getter>,
                              .Writer = &published_detail::WriteColor<Setter>};
}

// A published property whose kind has no Variant form (method, array, record, interface,
// pointer): it is found and described, and reading or writing it raises.
consteval TPublishedProperty PublishedDescription(std::string_view name, const TTypeInfo &type)
{
    return TPublishedProperty{.Name = name, .Type = &type};
}

// A published method without parameters.
template <auto Method>
consteval TPublishedMethod PublishedMethod(std::string_view name)
{
    return TPublishedMethod{.Name = name, .Code = &published_detail::Call<Method>};
}

} // namespace kelvara
