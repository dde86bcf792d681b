#pragma once

#include "foundation/PublishedTypes.h"
#include "foundation/TDelegate.h"
#include "instruments/settings/TCachedSettings.h"

#include <string>

namespace kelvara {

class TJxInterfaceItemListObject;
class TObject;

// The texts that head the item paths of the trigger inputs and outputs of a device, and
// those of the on/off and kind (or event) items of an input or output.
inline constexpr std::int32_t TriggerInputItemsTextID = 0x10008B;
inline constexpr std::int32_t TriggerOutputItemsTextID = 0x100310;
inline constexpr std::uint32_t TriggerItemOnTextID = 0x10030E;
inline constexpr std::uint32_t TriggerItemKindTextID = 0x10007D;

// The property items of one channel trigger or trigger input, registered into an item list
// under a path prefix ("" for a channel's own list), with the object's next settings as
// target. Keeps their enabled state and change reports in step with the settings as their
// OnChanging hook. Owned by the device whose list holds the items; main thread only.
class TTriggerItems
{
public:
    TTriggerItems(TJxInterfaceItemListObject &items, TCachedSettings &next, std::string prefix);

    // Registers the items that the next settings can natively be written and the target
    // publishes, each taking `category` and counting it down. With none of the settings of a
    // kind, level, hysteresis, condition or condition time writable, only "Used" with the
    // display name `usedName`.
    void Register(const WideString &usedName, TUICategory &category);
    // The update of the items for the pending changes of the next settings.
    void Update(TSettingMask changes);
    // Installs Update as the next settings' OnChanging hook, followed by `after` when set.
    void HookNext(TDelegate<void(TSettingMask)> after = {});
    std::string Name(std::string_view member) const { return FPrefix + std::string(member); }

private:
    void Changing(TObject *sender);

    TJxInterfaceItemListObject &FItems;
    TCachedSettings &FNext;
    std::string FPrefix;
    TDelegate<void(TSettingMask)> FAfter;
};

} // namespace kelvara
