#pragma once

// Published properties read through getters that are not const: the typed accessors of
// settings objects (a read may fill the cache), the generator settings and the instrument
// objects that publish alike. Include only in the .cpp file that defines a class's table.

#include "platform/rtl/PublishedMembers.h"

#include <string_view>
#include <type_traits>

namespace kelvara::published_settings {

template <class M>
struct TGetter;
template <class C, class R>
struct TGetter<R (C::*)()>
{
    using Class = C;
    using Value = std::remove_cvref_t<R>;
};

namespace {

// Reads through the non-const getter of a published read.
template <auto Getter>
Variant ReadSetting(const TPublishedObject &object)
{
    using G = TGetter<decltype(Getter)>;
    auto &self = const_cast<typename G::Class &>(static_cast<const typename G::Class &>(object));
    return published_detail::ToStored<typename G::Value>((self.*Getter)());
}

} // namespace

// A property read through the non-const typed accessor `Getter` and written through
// `Setter` (nullptr: read-only).
template <auto Getter, auto Setter = nullptr>
consteval TPublishedProperty SettingProperty(std::string_view name, const TTypeInfo &type)
{
    if (!published_detail::Fits<typename TGetter<decltype(Getter)>::Value>(type)) {
        published_detail::TypeDoesNotFitDescription();
    }
    TPublishedProperty property{.Name = name, .Type = &type, .Reader = &ReadSetting<Getter>};
    if constexpr (!std::is_null_pointer_v<decltype(Setter)>) {
        using T = typename published_detail::TMember<decltype(Setter)>::Value;
        if (!published_detail::Fits<T>(type)) {
            published_detail::TypeDoesNotFitDescription();
        }
        property.Writer = &published_detail::Write<Setter>;
    }
    return property;
}

// The event that settings objects publish as OnChangedCalled; found and described by name,
// not read or written as a value.
inline constexpr TTypeInfo TypeInfoNotifySettingMask{.Name = "TNotifySettingMask",
                                                     .Kind = TTypeKind::tkMethod};
// What the settings that tell their owner of every change at once publish beyond their base.
inline constexpr TPublishedProperty ChangedCalledProperties[] = {
    PublishedDescription("OnChangedCalled", TypeInfoNotifySettingMask),
};

// A setting mask published as the signed 64-bit integer it is saved as.
template <auto Getter, auto Setter>
consteval TPublishedProperty MaskProperty(std::string_view name)
{
    return TPublishedProperty{.Name = name,
                              .Type = &TypeInfoInt64,
                              .Reader = &published_detail::Read<Getter>,
                              .Writer = &published_detail::Write<Setter>};
}

} // namespace kelvara::published_settings
