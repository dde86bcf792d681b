/*
 * Builds menu entries from a property's presets and writes the value of a chosen entry back to the
 * property. SetJxProperty moves the binding and fills the menu through UpdateItems; after that the
 * callbacks given to FBinding and FSinks keep it current. A value change only refreshes the
 * entries' checks, while a unit or preset change rebuilds them. Handlers fetch the property again
 * from FBinding, so they find nil once the menu is unbound.
 */
#include "ui/base/TJxPropertyPopupMenu.h"

#include "foundation/AttributeAccess.h"
#include "foundation/IJxProperty.h"
#include "foundation/TJxPropertyUIValues.h"
#include "ui/base/PropertyValueEditing.h"
#include "ui/base/TJxInterfaceItemMenuItem.h"

namespace kelvara {

namespace {

const Variant &PresetOf(TJxMenuItemEx &entry)
{
    // The cast is unchecked: it relies on UpdateItems adding nothing but TJxPropertyPopupMenuItem
    // entries. An entry of another type must not reach this.
    return static_cast<TJxPropertyPopupMenuItem &>(entry).Value;
}

} // namespace

TJxPropertyPopupMenu::TJxPropertyPopupMenu()
    : FBinding(TNotifyEvent(this, &TJxPropertyPopupMenu::InterfaceItemHiding),
               TNotifyBool(this, &TJxPropertyPopupMenu::InterfaceItemEnabledChanged),
               TNotifyBool(this, &TJxPropertyPopupMenu::InterfaceItemVisibleChanged))
    , FSinks(TNotifyEvent(this, &TJxPropertyPopupMenu::PropertyChanged),
             TNotifyEvent(this, &TJxPropertyPopupMenu::UnitChanged),
             TNotifyEvent(this, &TJxPropertyPopupMenu::PresetsChanged))
{}

TJxPropertyPopupMenu::~TJxPropertyPopupMenu() = default;

bool TJxPropertyPopupMenu::AllowedType(IJxProperty *property)
{
    return PropertyCanHavePresets(property);
}

TComPtr<IJxProperty> TJxPropertyPopupMenu::GetJxProperty() const
{
    return Query<IJxProperty>(FBinding.IFace());
}

void TJxPropertyPopupMenu::SetJxProperty(IJxProperty *value)
{
    Clear();
    FSinks.Disconnect();
    FBinding.SetIFace(value);
    if (!value) {
        return;
    }
    UpdateItems();
    // The sinks join only after the first fill, so a change announced while the presets are read
    // cannot start a nested UpdateItems from here.
    FSinks.Connect(value);
}

void TJxPropertyPopupMenu::UpdateItems()
{
    const TComPtr<IJxProperty> property = GetJxProperty();
    if (!property) {
        Clear();
        return;
    }
    // The presets are read before the entries go: reading them may announce a change of
    // them (a merged attribute computes its value when first read), whose refill must not
    // be followed by this one's entries.
    const TJxPropertyUIValues values(property.Get());
    Clear();
    // Both must agree: an enabled property whose preset values are disabled still gets disabled
    // entries.
    const bool enabled = property->GetEnabled() && values.Enabled();
    for (std::int32_t i = 0; i < values.Count(); ++i) {
        const TJxPropertyUISubValue &preset = values.GetItem(i);
        auto item = std::make_unique<TJxPropertyPopupMenuItem>();
        item->Value = ShowPresetEntry(*item, preset);
        item->SetEnabled(enabled);
        item->OnClick = [this](TJxMenuItemEx &sender) { ItemClick(sender); };
        Add(std::move(item));
    }
}

void TJxPropertyPopupMenu::ItemClick(TJxMenuItemEx &sender)
{
    const TComPtr<IJxProperty> property = GetJxProperty();
    if (!property) {
        return;
    }
    // A copy, because writing the property may announce a unit or preset change, and the
    // UpdateItems that follows clears the entries, the sender among them, while the value is still
    // in use.
    const Variant value = PresetOf(sender);
    // The order matters: an empty value opens the value dialog only when the property is neither
    // an enumeration nor a set.
    if (PropertyIsEnumeration(property.Get())) {
        property->SetValue(value);
    } else if (PropertyIsSet(property.Get())) {
        ToggleSetMember(property.Get(), value, sender.Checked());
    } else if (VarIsEmpty(value)) {
        EditPropertyValue(property.Get());
    } else {
        property->SetValue(value);
    }
}

void TJxPropertyPopupMenu::PropertyChanged(TObject *)
{
    const TComPtr<IJxProperty> property = GetJxProperty();
    if (property && Count() > 0) {
        CheckPresetEntries(property.Get(), *this, PresetOf);
    }
}

void TJxPropertyPopupMenu::UnitChanged(TObject *)
{
    UpdateItems();
}

void TJxPropertyPopupMenu::PresetsChanged(TObject *)
{
    UpdateItems();
}

void TJxPropertyPopupMenu::InterfaceItemHiding(TObject *)
{
    // Takes the full unbinding path, so the entries, the sinks and the reference in FBinding all
    // go together.
    SetJxProperty(nullptr);
}

void TJxPropertyPopupMenu::InterfaceItemEnabledChanged(TObject *, bool newState)
{
    for (std::int32_t i = 0; i < Count(); ++i) {
        Items(i).SetEnabled(newState);
    }
}

void TJxPropertyPopupMenu::InterfaceItemVisibleChanged(TObject *, bool newState)
{
    // Only hiding acts; a property that becomes visible again does not reopen the menu.
    if (!newState) {
        RequestClose();
    }
}

} // namespace kelvara
