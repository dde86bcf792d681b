#pragma once

#include "foundation/EventMethodTypes.h"
#include "foundation/IJxAction.h"
#include "foundation/IJxProperty.h"
#include "platform/com/TComPtr.h"
#include "platform/rtl/Variant.h"
#include "ui/base/TInterfaceItemBinding.h"
#include "ui/base/TJxMenuItemEx.h"

#include <functional>
#include <memory>
#include <string_view>

namespace kelvara {

class IJxInterfaceItem;
class IJxInterfaceItemList;
class TJxChangedEventSinkSingle;
class TJxInterfaceItemList;
class TJxPropertyUISubValue;
class TObject;

// A menu entry bound to one interface item: caption, enabled and visible state come from
// the item and follow it while it exists (the entry holds a counted reference to it). The
// item with category 10000 is the menu's default entry. When the item ends, the entry
// leaves its menu at once and is freed later (TJxMenuItemEx::EndLater), so an entry whose
// own command ends its item survives its click. TracePrefix goes before the item name in
// every usage trace of the entry. Main thread.
class TJxInterfaceItemMenuItem : public TJxMenuItemEx
{
public:
    TJxInterfaceItemMenuItem();
    ~TJxInterfaceItemMenuItem() override;

    // Nil when none is bound.
    TComPtr<IJxInterfaceItem> GetJxInterfaceItem() const;
    // Binds the entry to `value`; nil unbinds it and empties the caption.
    void SetJxInterfaceItem(IJxInterfaceItem *value);

    WideString TracePrefix;

protected:
    // The item ends.
    virtual void InterfaceItemHiding(TObject *sender);

private:
    void InterfaceItemEnabledChanged(TObject *sender, bool newState);
    void InterfaceItemVisibleChanged(TObject *sender, bool newState);

    TInterfaceItemBinding FBinding;
};

// The three change events a property entry follows: its value, its unit attribute and its
// allowed set.
class TPropertyItemSinks
{
public:
    TPropertyItemSinks(const TNotifyEvent &onValue,
                       const TNotifyEvent &onUnit,
                       const TNotifyEvent &onPresets);
    ~TPropertyItemSinks();
    TPropertyItemSinks(const TPropertyItemSinks &) = delete;
    TPropertyItemSinks &operator=(const TPropertyItemSinks &) = delete;

    // The value's event raises the connection error when it cannot be connected; a missing
    // unit or allowed-set attribute leaves its sink unconnected.
    void Connect(IJxProperty *property);
    void Disconnect() noexcept;

private:
    std::unique_ptr<TJxChangedEventSinkSingle> FValue;
    std::unique_ptr<TJxChangedEventSinkSingle> FUnit;
    std::unique_ptr<TJxChangedEventSinkSingle> FPresets;
};

// A preset of a property entry's sub-menu: the value it sets, the ordinal of a set member,
// or Unassigned for the entry that opens the value dialog.
class TJxInterfaceItemMenuItemSub : public TJxMenuItemEx
{
public:
    Variant Value;
};

// Shows a property's preset on a sub-menu entry (its caption, after " \b" when the preset
// is right-aligned, radio item, check mark and break) and answers the preset's value.
Variant ShowPresetEntry(TJxMenuItemEx &entry, const TJxPropertyUISubValue &preset);

// The entry for an action or a property (with `tracePrefix`, which an action entry does not
// take); nil for anything else.
std::unique_ptr<TJxInterfaceItemMenuItem>
CreateInterfaceItemMenuItem(IInterface *item, const WideString &tracePrefix);
// Appends the entries of an item tree to `menu`, the highest category first, with a
// separator between entries whose categories less one lie in different thousands. Nested
// lists become sub-menus captioned with their path part at `level` (a number is the text of
// that identifier); entries inside them get no trace prefix. True when an appended entry is
// enabled.
bool FillMenuFromInterfaceItemTree(TJxInterfaceItemList &list,
                                   TJxMenuItemEx &menu,
                                   std::int32_t level,
                                   const WideString &tracePrefix);
// Fills `menu` with the item tree of `items`, skipping at most `levels` levels that hold one
// single group.
void FillMenuFromInterfaceItems(IJxInterfaceItemList *items,
                                TJxMenuItemEx &menu,
                                std::int32_t levels,
                                const WideString &tracePrefix);

// Connects `sink` to the property's attribute whose name ends with `name`, when it has one
// that announces changes.
void TryConnectAttribute(TJxChangedEventSinkSingle &sink,
                         IJxProperty *property,
                         std::string_view name);
// The check marks of preset entries for the property's current value: none for an empty
// value; for a set the entries of its members; otherwise the first entry whose value
// matches, and an entry without value passed before it. `valueOf` gives an entry's preset.
void CheckPresetEntries(IJxProperty *property,
                        TJxMenuItemEx &parent,
                        const std::function<const Variant &(TJxMenuItemEx &)> &valueOf);
// Runs `action` as the user's command and traces `tracePrefix` + its item name. The name is
// taken first and nothing of the caller is touched after: executing may end the item and
// with it the menu or toolbar entry that runs it.
void ExecuteActionTraced(IJxAction *action, const WideString &tracePrefix);
// The user chose the preset entry with `value` (`checked`, its check mark before the click):
// an enumeration takes the value; a set gets member `value` cleared or set; an entry without
// value opens the value dialog under `tracePrefix`; anything else takes the value. Each is
// traced under `tracePrefix` + the item name.
void ClickPresetEntry(IJxProperty *property,
                      const WideString &tracePrefix,
                      const Variant &value,
                      bool checked);
// The set with member `ordinal` removed (`checked`, the member is in the set) or added;
// false, and nothing to write, for an ordinal outside 0..31.
bool ToggleSetMember(IJxProperty *property, const Variant &ordinal, bool checked);

// An entry that runs an action item, on a menu or a toolbar (`TBase`). The click takes the
// trace name first, runs the action and traces the name after it succeeded, touching
// nothing of the entry after the action ran.
template <class TBase>
class TJxActionItemOf : public TBase
{
public:
    TComPtr<IJxAction> GetJxAction() const
    {
        return Query<IJxAction>(this->GetJxInterfaceItem().Get());
    }
    void SetJxAction(IJxAction *value) { this->SetJxInterfaceItem(value); }
    void Click() override
    {
        if (const TComPtr<IJxAction> action = GetJxAction()) {
            ExecuteActionTraced(action.Get(), this->TracePrefix);
        }
    }
};

class TJxActionMenuItem : public TJxActionItemOf<TJxInterfaceItemMenuItem>
{};

// What the property entries of menus and toolbars (`TBase`) share: binding to the property,
// following its value, unit and allowed set, and the click on a preset entry. The entry
// class builds its preset entries (TJxInterfaceItemMenuItemSub or a subclass) in
// UpdateSubItems, which also runs when the unit or the allowed set changes.
template <class TBase>
class TJxPropertyItemOf : public TBase
{
public:
    // Every property has an entry.
    static bool AllowedType(IJxProperty *) { return true; }

    TComPtr<IJxProperty> GetJxProperty() const
    {
        return Query<IJxProperty>(this->GetJxInterfaceItem().Get());
    }
    // Binds to `value` (never nil). Raises when the property's change event cannot be
    // connected; a missing unit or allowed-set attribute is no error.
    void SetJxProperty(IJxProperty *value)
    {
        this->Clear();
        FSinks.Disconnect();
        this->SetJxInterfaceItem(value);
        UpdateSubItems();
        FSinks.Connect(value);
        PropertyBound();
    }

protected:
    TJxPropertyItemOf()
        : FSinks(TNotifyEvent(this, &TJxPropertyItemOf::PropertyChanged),
                 TNotifyEvent(this, &TJxPropertyItemOf::UnitChanged),
                 TNotifyEvent(this, &TJxPropertyItemOf::PresetsChanged))
    {}

    // The preset of one of the entries UpdateSubItems made.
    static const Variant &PresetOf(TJxMenuItemEx &entry)
    {
        return static_cast<TJxInterfaceItemMenuItemSub &>(entry).Value;
    }

    virtual void UpdateSubItems() = 0;
    virtual void PropertyChanged(TObject *sender) = 0;
    virtual void UnitChanged(TObject *) { UpdateSubItems(); }
    // After SetJxProperty has bound the property and built the entries.
    virtual void PropertyBound() {}

    void SubItemClick(TJxMenuItemEx &sender)
    {
        if (const TComPtr<IJxProperty> property = GetJxProperty()) {
            ClickPresetEntry(property.Get(), this->TracePrefix, PresetOf(sender), sender.Checked());
        }
    }

    void InterfaceItemHiding(TObject *sender) override
    {
        FSinks.Disconnect();
        TBase::InterfaceItemHiding(sender);
    }

    bool FIsBool = false;

private:
    void PresetsChanged(TObject *) { UpdateSubItems(); }

    TPropertyItemSinks FSinks;
};

// A property as one entry: its display name with the current value right-aligned. A
// Boolean toggles on click; a property with presets offers them in its sub-menu (radio
// entries for values, check entries for set members, "..." for a value of the user's
// own); any other property opens the value dialog. The entry follows the property's value,
// unit and allowed set.
class TJxPropertyMenuItem : public TJxPropertyItemOf<TJxInterfaceItemMenuItem>
{
public:
    void Click() override;

protected:
    void PropertyChanged(TObject *sender) override;
    void UpdateSubItems() override;
};

} // namespace kelvara
