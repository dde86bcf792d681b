#pragma once

#include "ui/base/TJxInterfaceItemMenuItem.h"

#include <functional>
#include <memory>

namespace kelvara {

// A toolbar item bound to one interface item, without its window: caption, hint, check,
// enabled and visible state follow the item (which the toolbar item keeps alive), and its
// entries are the drop-down. Once it has had entries it stays a drop-down (Submenu), also
// when a rebuild yields none. AllowShrinking picks a button that may get narrower; without
// it the button keeps the widest size it ever had. When the item ends, OnEnded tells the
// owner, which takes the toolbar item off its toolbars at once and frees it later; without
// OnEnded the toolbar item only hides. Main thread.
class TJxInterfaceItemTBItem : public TJxInterfaceItemMenuItem
{
public:
    const WideString &Hint() const noexcept { return FHint; }
    void SetHint(const WideString &value);
    bool Submenu() const noexcept { return FSubmenu; }
    bool AllowShrinking() const noexcept { return FAllowShrinking; }
    void SetAllowShrinking(bool value);

    std::function<void(TJxInterfaceItemTBItem &)> OnEnded;

protected:
    // Turns the item into a drop-down.
    void SetSubmenu();
    void InterfaceItemHiding(TObject *sender) override;

private:
    WideString FHint;
    bool FSubmenu = false;
    bool FAllowShrinking = false;
};

// Runs its action on a click; the item's OnClick is never run.
class TJxActionTBItem : public TJxActionItemOf<TJxInterfaceItemTBItem>
{};

// One entry of a property item's drop-down: a preset value, a set member's ordinal, or
// Unassigned for the entry that opens the value dialog.
class TJxInterfaceItemTBItemSub : public TJxInterfaceItemMenuItemSub
{};

// A property on a toolbar: its value in the caption and hint, a Boolean toggled by a click,
// the presets as drop-down (entries of a set checked each on their own, any other entries
// exclusive), the value dialog for anything else. DisplayName, when not empty, replaces the
// property's display name (setting it does not refresh the caption). With SeperateLines the
// caption breaks after the name with a line feed and a carriage return.
//
// Binding raises when the property's change event cannot be connected, keeping the entries
// and caption built before.
class TJxPropertyTBItem : public TJxPropertyItemOf<TJxInterfaceItemTBItem>
{
public:
    bool ShortCaption() const noexcept { return FShortCaption; }
    void SetShortCaption(bool value);
    bool SeperateLines() const noexcept { return FSeperateLines; }
    void SetSeperateLines(bool value);
    WideString DisplayName;

    void Click() override;
    // Caption and hint from the property's value; nothing while no property is bound.
    void UpdateCaption();

protected:
    void PropertyChanged(TObject *sender) override;
    void UpdateSubItems() override;
    void UnitChanged(TObject *sender) override;
    void PropertyBound() override;

private:
    bool FShortCaption = false;
    bool FSeperateLines = false;
};

// A property item whose caption shows the value text only.
class TJxPropertyTBItemShortCaption : public TJxPropertyTBItem
{
public:
    TJxPropertyTBItemShortCaption() { SetShortCaption(true); }
};

// The caption and hint of a property item. `caption` comes in as the item's current caption
// and is kept where the value alone changes (Booleans, and an empty value of a Boolean).
struct TPropertyTBCaptionInput
{
    WideString Name;
    // GetValue is Unassigned.
    bool Unassigned = false;
    bool IsBool = false;
    // The check mark of a Boolean.
    bool Checked = false;
    WideString DisplayText;
    bool ShortCaption = false;
    bool SeperateLines = false;
};
void PropertyTBCaption(const TPropertyTBCaptionInput &input, WideString &caption, WideString &hint);

// The item for an action or a property, bound to it; nil for anything else.
std::unique_ptr<TJxInterfaceItemTBItem> CreateInterfaceItemTBItem(IInterface *item);

} // namespace kelvara
