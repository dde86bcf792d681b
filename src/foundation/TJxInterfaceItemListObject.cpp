/*
 * Keeps an object's published items and routes operations given by name to them. Registration
 * picks the item class through the factory, appends the result and then tells OnNewItem; lookups
 * by name end in IndexOf, a linear search whose -1 becomes a nil item or an early return.
 * HoldChanges, Changed and ReleaseChanges share FHoldCount and FHeldChanges: only the first hold
 * and the last release reach the property items, and names recorded in between are replayed at the
 * end. Clearing and unregistering take items out of the vector before freeing them, so code run by
 * a dying item does not meet its slot.
 */
#include "foundation/TJxInterfaceItemListObject.h"

#include "common/TextTable.h"
#include "foundation/PublishedProperties.h"
#include "foundation/TJxActionObject.h"
#include "foundation/TJxInterfaceItemList.h"
#include "foundation/TJxPropertyObject.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SoftCheck.h"

namespace kelvara {

namespace {

TJxPropertyObjectNoAttributes *AsProperty(TJxInterfaceItemObject *item) noexcept
{
    return item ? item->AsPropertyItem() : nullptr;
}

TJxPropertyObject *AsPropertyWithAttributes(TJxInterfaceItemObject *item) noexcept
{
    return dynamic_cast<TJxPropertyObject *>(item);
}

} // namespace

TComPtr<IJxInterfaceItem> InterfaceItemOfObject(TJxInterfaceItemObject *item)
{
    if (item == nullptr) {
        return {};
    }
    return TComPtr<IJxInterfaceItem>(
        static_cast<IJxInterfaceItem *>(static_cast<TCustomJxInterfaceItem *>(item)));
}

TJxInterfaceItemListObject::TJxInterfaceItemListObject(IInterface *controller)
    : TInterfaced(controller)
{}

TJxInterfaceItemListObject::~TJxInterfaceItemListObject()
{
    // Calls the non-virtual helper: a derived Clear is out of reach here, its part of the object
    // being destroyed already.
    ClearOwnItems();
}

// Order matters: the item is made before the list is touched, so a raise from its set-up leaves
// nothing behind, and OnNewItem comes last, when the item can already be found by name.
TJxInterfaceItemObject *
TJxInterfaceItemListObject::RegisterInterfaceItem(TObject *targetObject,
                                                  const std::string &itemName,
                                                  const WideString &itemDisplayName,
                                                  TUICategory category)
{
    if (IndexOf(itemName) >= 0) {
        return nullptr;
    }
    TOwned<TJxInterfaceItemObject> owned =
        CreateInterfaceItem(targetObject, itemName, itemDisplayName, FreeCategory(category));
    TJxInterfaceItemObject *item = owned.get();
    // The last release of the list releases every property item: one registered while the
    // list holds must hold once as well.
    if (FHoldCount > 0) {
        // One hold is enough at any depth: at FHoldCount 3 the two inner releases only count down,
        // and the last one releases the item once.
        if (TJxPropertyObjectNoAttributes *property = AsProperty(item)) {
            property->HoldChanges();
        }
    }
    FInterfaceItems.push_back(std::move(owned));
    if (OnNewItem) {
        OnNewItem(this, item);
    }
    return item;
}

TJxInterfaceItemObject *
TJxInterfaceItemListObject::RegisterInterfaceItem(TObject *targetObject,
                                                  const std::string &itemName,
                                                  std::uint32_t itemNameID,
                                                  TUICategory category)
{
    return RegisterInterfaceItem(targetObject, itemName, UITexts.GetItem(itemNameID), category);
}

TOwned<TJxInterfaceItemObject>
TJxInterfaceItemListObject::CreateInterfaceItem(TObject *targetObject,
                                                const std::string &itemName,
                                                const WideString &itemDisplayName,
                                                TUICategory category)
{
    // A nil target goes to the action item, whose set-up refuses it.
    if (targetObject != nullptr
        && GetPropertyKind(*targetObject, ItemMemberName(itemName)) != nullptr) {
        // Only the lookup uses the member part of the name; the item itself receives the full
        // name, by which the list finds it later.
        return CreateOwned<TJxPropertyObject>(
            targetObject, itemName, itemDisplayName, Self(), category);
    }
    return CreateOwned<TJxActionObject>(targetObject, itemName, itemDisplayName, Self(), category);
}

// With items at 5 and 4, a request for 5 goes 5, 4, 3 and returns 3. The search may pass below
// zero: with 0 taken it yields -1, or -2 when -1 is taken too. It ends because each hit is on an
// own item and the category never rises again.
TUICategory TJxInterfaceItemListObject::FreeCategory(TUICategory category) const noexcept
{
    if (category < 0) {
        return category;
    }
    // Walk from the last item; each hit lowers the category and starts the walk again.
    bool taken = true;
    while (taken) {
        taken = false;
        for (auto it = FInterfaceItems.rbegin(); it != FInterfaceItems.rend(); ++it) {
            if ((*it)->GetCategory() == category) {
                --category;
                taken = true;
                // The restart is needed because an item already passed may have the lowered
                // category.
                break;
            }
        }
    }
    return category;
}

void TJxInterfaceItemListObject::UnRegisterInterfaceItem(std::string_view itemName)
{
    const std::int32_t index = IndexOf(itemName);
    if (index < 0) {
        return;
    }
    // Moved to a local and freed at the end of the function, after erase has closed the gap; no
    // empty slot is left for IndexOf, which dereferences each entry it visits.
    TOwned<TJxInterfaceItemObject> item =
        std::move(FInterfaceItems[static_cast<std::size_t>(index)]);
    FInterfaceItems.erase(FInterfaceItems.begin() + index);
}

void TJxInterfaceItemListObject::SetEnabled(std::initializer_list<std::string_view> itemNames,
                                            bool bEnabled)
{
    SetItemStates(itemNames, &TJxInterfaceItemObject::SetEnabled, bEnabled);
}

void TJxInterfaceItemListObject::SetVisible(std::initializer_list<std::string_view> itemNames,
                                            bool bVisible)
{
    SetItemStates(itemNames, &TJxInterfaceItemObject::SetVisible, bVisible);
}

void TJxInterfaceItemListObject::SetGroupable(std::string_view itemName, bool bGroupable)
{
    SetItemStates({itemName}, &TJxInterfaceItemObject::SetGroupable, bGroupable);
}

void TJxInterfaceItemListObject::SetItemStates(std::initializer_list<std::string_view> itemNames,
                                               void (TJxInterfaceItemObject::*setter)(bool),
                                               bool value)
{
    for (std::string_view name : itemNames) {
        if (TJxInterfaceItemObject *item = InterfaceItemObjectOf(name)) {
            (item->*setter)(value);
        }
    }
}

void TJxInterfaceItemListObject::HoldChanges()
{
    // Nested holds only count; the property items are held on the step from 0 to 1.
    if (++FHoldCount != 1) {
        return;
    }
    for (const TOwned<TJxInterfaceItemObject> &item : FInterfaceItems) {
        if (TJxPropertyObjectNoAttributes *property = AsProperty(item.get())) {
            property->HoldChanges();
        }
    }
}

// Example: two holds, Changed("A") twice, two releases. The first release takes the count from 2
// to 1 and returns; the second reaches 0, marks A twice and then releases it, which gives one
// event.
void TJxInterfaceItemListObject::ReleaseChanges()
{
    // A release without a hold would keep the list recording for good.
    if (!KELVARA_SOFT_CHECK(FHoldCount > 0, "ReleaseChanges without HoldChanges ignored")) {
        return;
    }
    if (--FHoldCount != 0) {
        return;
    }
    // Each name reaches its property item, which is still held and only marks itself.
    const std::vector<std::string> held = std::exchange(FHeldChanges, {});
    // The names were moved out first and the count is already 0, so Changed goes on to the items
    // here instead of recording into the vector again.
    for (const std::string &name : held) {
        Changed(name);
    }
    // Sinks may register or unregister items while they are told: walk by index.
    for (std::size_t k = 0; k < FInterfaceItems.size(); ++k) {
        if (TJxPropertyObjectNoAttributes *property = AsProperty(FInterfaceItems[k].get())) {
            property->ReleaseChanges();
        }
    }
}

void TJxInterfaceItemListObject::Changed(std::string_view itemName)
{
    // The name is stored, not the item, so an item may be unregistered during the hold without
    // leaving a dangling pointer; its name then finds nothing on replay. Repeats are stored too.
    if (FHoldCount != 0) {
        FHeldChanges.emplace_back(itemName);
        return;
    }
    if (TJxPropertyObjectNoAttributes *property = AsProperty(InterfaceItemObjectOf(itemName))) {
        property->Changed();
    }
}

void TJxInterfaceItemListObject::AttributeChanged(std::string_view itemName,
                                                  std::string_view attributeName)
{
    if (TJxPropertyObject *property = AsPropertyWithAttributes(InterfaceItemObjectOf(itemName))) {
        property->AttributeChanged(attributeName);
    }
}

void TJxInterfaceItemListObject::BackupDefaultValues()
{
    for (const TOwned<TJxInterfaceItemObject> &item : FInterfaceItems) {
        if (TJxPropertyObject *property = AsPropertyWithAttributes(item.get())) {
            property->BackupDefaultValue();
        }
    }
}

TComPtr<IJxInterfaceItem> TJxInterfaceItemListObject::InterfaceItemOf(std::string_view itemName)
{
    return InterfaceItemOfObject(InterfaceItemObjectOf(itemName));
}

TJxInterfaceItemObject *
TJxInterfaceItemListObject::InterfaceItemObjectOf(std::string_view itemName) const noexcept
{
    const std::int32_t index = IndexOf(itemName);
    return index < 0 ? nullptr : FInterfaceItems[static_cast<std::size_t>(index)].get();
}

// The result is a new list, empty rather than nil when no name matches.
TComPtr<IJxInterfaceItemList>
TJxInterfaceItemListObject::InterfaceItemsOf(std::span<const std::string_view> itemNames)
{
    TComPtr<TJxInterfaceItemList> list(CreateObject<TJxInterfaceItemList>());
    for (std::string_view name : itemNames) {
        if (TComPtr<IJxInterfaceItem> item = InterfaceItemOf(name)) {
            list->Add(TComPtr<IInterface>(item.Get()));
        }
    }
    return list;
}

TComPtr<IJxInterfaceItemList>
TJxInterfaceItemListObject::InterfaceItemsOf(std::initializer_list<std::string_view> itemNames)
{
    return InterfaceItemsOf(std::span<const std::string_view>(itemNames.begin(), itemNames.size()));
}

std::int32_t TJxInterfaceItemListObject::GetCount()
{
    return static_cast<std::int32_t>(FInterfaceItems.size());
}

TComPtr<IJxInterfaceItem> TJxInterfaceItemListObject::GetInterfaceItem(std::int32_t nIndex)
{
    // The qualified call bypasses overrides of GetInterfaceItemObject, so the index counts own
    // items only.
    return InterfaceItemOfObject(TJxInterfaceItemListObject::GetInterfaceItemObject(nIndex));
}

TJxInterfaceItemObject *TJxInterfaceItemListObject::GetInterfaceItemObject(std::int32_t nIndex)
{
    // With three items, 0 to 2 pass; -1 and 3 raise.
    if (nIndex < 0 || static_cast<std::size_t>(nIndex) >= FInterfaceItems.size()) {
        throw EListError();
    }
    return FInterfaceItems[static_cast<std::size_t>(nIndex)].get();
}

void TJxInterfaceItemListObject::Clear()
{
    ClearOwnItems();
}

void TJxInterfaceItemListObject::ClearOwnItems() noexcept
{
    // The vector is emptied first, so GetCount and IndexOf already answer for an empty list while
    // item destructors run.
    std::vector<TOwned<TJxInterfaceItemObject>> items = std::exchange(FInterfaceItems, {});
    // In list order.
    for (TOwned<TJxInterfaceItemObject> &item : items) {
        // Explicit resets fix the order, which destroying the vector would leave to the library.
        item.reset();
    }
}

void TJxInterfaceItemListObject::HideNotify() noexcept
{
    // A sink may let go of the list while it is told; this reference keeps the object alive until
    // the base call has returned.
    TComPtr<IInterface> keep(Self());
    for (std::size_t k = 0; k < FInterfaceItems.size(); ++k) {
        FInterfaceItems[k]->HideNotify();
    }
    TInterfaced::HideNotify();
}

std::int32_t TJxInterfaceItemListObject::IndexOf(std::string_view itemName) const noexcept
{
    for (std::size_t k = 0; k < FInterfaceItems.size(); ++k) {
        if (FInterfaceItems[k]->ItemName() == itemName) {
            return static_cast<std::int32_t>(k);
        }
    }
    return -1;
}

void TStdNewItemHandlers::SetIsStoredTrue(TObject * /*sender*/, TJxInterfaceItemObject *item) const
{
    // An item of another class fails the cast and stays as it is.
    if (auto *property = dynamic_cast<TJxPropertyObject *>(item)) {
        property->AddAttributeIsStored(true);
    }
}

} // namespace kelvara
