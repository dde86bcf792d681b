#pragma once

#include "foundation/EventMethodTypes.h"
#include "platform/com/TComPtr.h"
#include "platform/rtl/Variant.h"
#include "ui/base/TInterfaceItemBinding.h"
#include "ui/base/TJxMenuItemEx.h"

#include <functional>
#include <memory>
#include <string_view>

namespace kelvara {

class IJxAction;
class IJxInterfaceItem;
class IJxInterfaceItemList;
class IJxProperty;
class TJxChangedEventSinkSingle;
class TJxInterfaceItemList;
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

// Runs an action item. The click takes the trace name first, runs the action and traces
// the name after it succeeded, touching nothing of the entry after the action ran.
class TJxActionMenuItem : public TJxInterfaceItemMenuItem
{
public:
    TComPtr<IJxAction> GetJxAction() const;
    void SetJxAction(IJxAction *value);
    void Click() override;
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

// A property as one entry: its display name with the current value right-aligned. A
// Boolean toggles on click; a property with presets offers them in its sub-menu (radio
// entries for values, check entries for set members, "..." for a value of the user's
// own); any other property opens the value dialog. The entry follows the property's value,
// unit and allowed set.
class TJxPropertyMenuItem : public TJxInterfaceItemMenuItem
{
public:
    TJxPropertyMenuItem();
    ~TJxPropertyMenuItem() override;

    // Every property has an entry.
    static bool AllowedType(IJxProperty *property);

    TComPtr<IJxProperty> GetJxProperty() const;
    // Binds to `value` (never nil). Raises when the property's change event cannot be
    // connected; a missing unit or allowed-set attribute is no error.
    void SetJxProperty(IJxProperty *value);
    void Click() override;

protected:
    virtual void PropertyChanged(TObject *sender);
    void InterfaceItemHiding(TObject *sender) override;

private:
    void UpdateSubItems();
    void UnitChanged(TObject *sender);
    void PresetsChanged(TObject *sender);
    void SubItemClick(TJxMenuItemEx &sender);

    TPropertyItemSinks FSinks;
    bool FIsBool = false;
};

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

} // namespace kelvara
