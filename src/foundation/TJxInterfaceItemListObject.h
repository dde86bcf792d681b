#pragma once

#include "foundation/IJxInterfaceItem.h"
#include "foundation/TDelegate.h"
#include "foundation/TInterfacedHideObject.h"
#include "foundation/TOwned.h"

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvara {

class TJxInterfaceItemObject;
class TObject;

using TNotifyInterfaceItemObject = TDelegate<void(TObject *sender, TJxInterfaceItemObject *item)>;

// The interface items an object publishes, owned and kept in registration order. The object
// registers each published property or method by name; the list makes a property item for
// a property and an action item otherwise, and is the controller of every item it makes.
// It is aggregated by its owning object (the controller given to CreateObject).
//
// Changes are announced by item name from the owner's property setters (Changed). While the
// list holds changes (HoldChanges, nesting), names are recorded; the last ReleaseChanges
// makes every changed property fire once, in list order. Operations by a name that is not
// registered do nothing. Main thread.
class TJxInterfaceItemListObject : public TInterfaced<TInterfacedHideObject, IJxInterfaceItemList>
{
public:
    explicit TJxInterfaceItemListObject(IInterface *controller = nullptr);
    ~TJxInterfaceItemListObject() override;

    // The new item, or nil (nothing made) when an own item already has exactly this name.
    // A nil target, or a member that is neither a published property nor a published
    // method of the target, raises from the item's set-up; the list stays unchanged.
    // Categories of 0 and more are lowered until no own item has them.
    TJxInterfaceItemObject *RegisterInterfaceItem(TObject *targetObject,
                                                  const std::string &itemName,
                                                  const WideString &itemDisplayName,
                                                  TUICategory category);
    // The display name is the user-interface text `itemNameID`.
    TJxInterfaceItemObject *RegisterInterfaceItem(TObject *targetObject,
                                                  const std::string &itemName,
                                                  std::uint32_t itemNameID,
                                                  TUICategory category);
    // Removes and frees the own item of that name.
    void UnRegisterInterfaceItem(std::string_view itemName);

    // Names the list does not hold are skipped.
    void SetEnabled(std::string_view itemName, bool bEnabled) { SetEnabled({itemName}, bEnabled); }
    void SetEnabled(std::initializer_list<std::string_view> itemNames, bool bEnabled);
    void SetVisible(std::string_view itemName, bool bVisible) { SetVisible({itemName}, bVisible); }
    void SetVisible(std::initializer_list<std::string_view> itemNames, bool bVisible);
    void SetGroupable(std::string_view itemName, bool bGroupable);

    // Counted holds; a release without a hold is ignored.
    void HoldChanges();
    void ReleaseChanges();
    // Announces a change of the property item `itemName` (recorded while held).
    void Changed(std::string_view itemName);
    // Announces a change of an attribute of the property item `itemName`; never held.
    void AttributeChanged(std::string_view itemName, std::string_view attributeName);
    // The current value of every property item becomes its "Default" attribute.
    void BackupDefaultValues();

    TComPtr<IJxInterfaceItem> InterfaceItemOf(std::string_view itemName);
    TJxInterfaceItemObject *InterfaceItemObjectOf(std::string_view itemName) const noexcept;
    // A new list with the item of each name that exists, in the order of the names.
    TComPtr<IJxInterfaceItemList> InterfaceItemsOf(std::span<const std::string_view> itemNames);
    TComPtr<IJxInterfaceItemList>
    InterfaceItemsOf(std::initializer_list<std::string_view> itemNames);

    // Own items by index; EListError outside the list.
    std::int32_t GetCount() override;
    TComPtr<IJxInterfaceItem> GetInterfaceItem(std::int32_t nIndex) override;
    virtual TJxInterfaceItemObject *GetInterfaceItemObject(std::int32_t nIndex);
    // Frees all own items.
    virtual void Clear();

    // Every own item announces its end, in list order; then the list.
    void HideNotify() noexcept override;

    TNotifyInterfaceItemObject OnNewItem;

protected:
    // The item factory: a property item when the target publishes a property named like the
    // member, else an action item.
    virtual TOwned<TJxInterfaceItemObject> CreateInterfaceItem(TObject *targetObject,
                                                               const std::string &itemName,
                                                               const WideString &itemDisplayName,
                                                               TUICategory category);

private:
    // Sets one state of each named item that the list holds.
    void SetItemStates(std::initializer_list<std::string_view> itemNames,
                       void (TJxInterfaceItemObject::*setter)(bool),
                       bool value);
    std::int32_t IndexOf(std::string_view itemName) const noexcept;
    TUICategory FreeCategory(TUICategory category) const noexcept;
    void ClearOwnItems() noexcept;

    std::vector<TOwned<TJxInterfaceItemObject>> FInterfaceItems;
    std::int32_t FHoldCount = 0;
    std::vector<std::string> FHeldChanges;
};

// The IJxInterfaceItem of an item object.
TComPtr<IJxInterfaceItem> InterfaceItemOfObject(TJxInterfaceItemObject *item);

// Standard OnNewItem handlers; they use no state of their own.
class TStdNewItemHandlers
{
public:
    // A new property item gets the attribute "IsStored" True (kept when it has one).
    void SetIsStoredTrue(TObject *sender, TJxInterfaceItemObject *item) const;
};

inline constexpr TStdNewItemHandlers StdNewItemHandlers{};

// The handler SetIsStoredTrue, to assign to OnNewItem.
inline TNotifyInterfaceItemObject SetIsStoredTrueHandler() noexcept
{
    return TNotifyInterfaceItemObject(&StdNewItemHandlers, &TStdNewItemHandlers::SetIsStoredTrue);
}

} // namespace kelvara
