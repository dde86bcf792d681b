#pragma once

#include "foundation/CommonInterfaces.h"
#include "platform/com/TComPtr.h"
#include "platform/rtl/Exception.h"
#include "ui/instrument/TIMenuItem.h"

#include <cstdint>
#include <optional>

namespace kelvara::setting_menu_methods {

// The clicked entry as a bound entry; EInvalidCast for any other entry.
inline TIMenuItem &BoundItem(TJxMenuItemEx &sender)
{
    auto *item = dynamic_cast<TIMenuItem *>(&sender);
    if (!item) {
        throw EInvalidCast();
    }
    return *item;
}

// The next settings of the bound object when it offers the family's interface `I`.
template <class I>
TComPtr<ISettings> NextOf(const TIMenuItem &item)
{
    const TComPtr<I> object = Query<I>(item.IFace());
    return object ? object->GetNext() : TComPtr<ISettings>();
}

inline std::optional<std::int64_t>
Read(ISettings &settings, TSettingIndex index, std::int64_t value = 0)
{
    if (settings.Get(index, value) < 0) {
        return std::nullopt;
    }
    return value;
}

inline void Write(ISettings &settings, TSettingIndex index, std::int64_t value)
{
    (void)settings.Put(index, value);
}

inline void Write(ISettings &settings, TSettingIndex index, std::optional<std::int64_t> value)
{
    if (value) {
        (void)settings.Put(index, *value);
    }
}

} // namespace kelvara::setting_menu_methods
