#pragma once

#include "platform/com/TComPtr.h"
#include "platform/rtl/Variant.h"
#include "ui/base/TInterfaceItemBinding.h"
#include "ui/base/TJxInterfaceItemMenuItem.h"
#include "ui/base/TJxMenuItemEx.h"

namespace kelvara {

class IJxProperty;
class TObject;

// One preset of a property popup menu: the value it sets, the ordinal of a set member, or
// Unassigned for the entry that opens the value dialog.
class TJxPropertyPopupMenuItem : public TJxMenuItemEx
{
public:
    Variant Value;
};

// A popup menu of one property's presets: an enumeration's values as radio entries, a
// set's members as check entries, the allowed values of a number and the entry for a value
// of the user's own. Choosing an entry writes the value at once (untraced; the value dialog
// traces its own). The menu follows the property: check marks with its value, entries
// rebuilt with its unit or allowed set, enabled with it; it closes when the property becomes
// invisible and empties and unbinds when the property ends. This object is the menu's
// model, the top entry of its entries; its owner keeps it and shows it in a QMenu through a
// TJxMenuView. Holds a counted reference to the property. Main thread.
class TJxPropertyPopupMenu : public TJxMenuItemEx
{
public:
    TJxPropertyPopupMenu();
    ~TJxPropertyPopupMenu() override;

    // Whether the property has presets such a menu can offer.
    static bool AllowedType(IJxProperty *property);

    // Nil while unbound.
    TComPtr<IJxProperty> GetJxProperty() const;
    // Binds to `value`, dropping the old property's connections first; nil empties and
    // unbinds. Raises, after the entries were built, when the property's change event
    // cannot be connected.
    void SetJxProperty(IJxProperty *value);

protected:
    virtual void PropertyChanged(TObject *sender);

private:
    void UpdateItems();
    void ItemClick(TJxMenuItemEx &sender);
    void UnitChanged(TObject *sender);
    void PresetsChanged(TObject *sender);
    void InterfaceItemHiding(TObject *sender);
    void InterfaceItemEnabledChanged(TObject *sender, bool newState);
    void InterfaceItemVisibleChanged(TObject *sender, bool newState);

    TInterfaceItemBinding FBinding;
    TPropertyItemSinks FSinks;
};

} // namespace kelvara
