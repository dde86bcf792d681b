#pragma once

#include "foundation/CommonInterfaces.h"
#include "instruments/settings/HWInterfaces.h"
#include "instruments/trigger/TChannelTriggerSettings.h"
#include "instruments/trigger/TInstrumentTriggerSettings.h"
#include "platform/com/TComPtr.h"
#include "platform/rtl/Exception.h"
#include "ui/instrument/TIMenuItem.h"
#include "ui/instrument/core/SettingMenuSeries.h"

#include <cstdint>
#include <optional>

namespace kelvara::setting_menu_methods {

// The setting indices and entry families the menus work with, by their short names.
namespace ins = instrument_index;
namespace chn = channel_index;
namespace trg = instrument_trigger_index;
namespace ctr = channel_trigger_index;
namespace family = setting_family;

// The kind of any trigger, an instrument's or a channel's.
inline constexpr TSettingIndex TriggerKind = TSettingIndex::si9;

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
