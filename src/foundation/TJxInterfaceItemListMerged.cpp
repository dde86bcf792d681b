/*
 * Builds the items that several lists have in common. The first non-empty list creates one merged
 * item for each entry that has a merged class. Each later list then only narrows the result: a
 * merged item stays if the new list has a groupable match by name that its merger accepts. Clear
 * starts over.
 */
#include "foundation/TJxInterfaceItemListMerged.h"

#include "foundation/InterfaceItemNames.h"
#include "foundation/TJxInterfaceItemList.h"
#include "foundation/TJxInterfaceItemMerged.h"
#include "foundation/TObjectReferences.h"
#include "platform/rtl/Exception.h"

namespace kelvara {

TJxInterfaceItemListMerged::TJxInterfaceItemListMerged(IInterface *controller)
    : TInterfaced(controller)
    , FInterfaceItemRefs(CreateOwned<TObjectReferences>(/*keepAlive=*/true))
{}

TJxInterfaceItemListMerged::~TJxInterfaceItemListMerged() = default;

void TJxInterfaceItemListMerged::Add(IJxInterfaceItemList *list)
{
    // Keeps this object alive while the calls below run code of other objects.
    const TComPtr<IInterface> keep(Self());
    if (FEmpty) {
        const std::int32_t count = list->GetCount();
        // Depends on the list's count, not on how many items get merged. A list of three items
        // without a merged class still counts as the first, and later lists then add nothing.
        FEmpty = count == 0;
        for (std::int32_t i = 0; i < count; ++i) {
            const TComPtr<IJxInterfaceItem> item = list->GetInterfaceItem(i);
            const TMergedItemClass mergedClass = item ? GetMergedItemClass(item.Get()) : nullptr;
            if (mergedClass == nullptr) {
                continue;
            }
            TJxInterfaceItemMerged *merged = mergedClass();
            // Held from the start: a new object goes when its first reference is released.
            // The list's reference keeps it afterwards.
            const TComPtr<IInterface> hold(merged->Self());
            FInterfaceItemRefs->Add(merged->Self());
            static_cast<IJxInterfaceItemMerger *>(merged)->Add(item.Get());
        }
        return;
    }
    // Runs backwards so that a removal does not shift the entries still to be visited. If the
    // first list gave Color and Width and this one has only Color, Width is removed and Color
    // gains a second source.
    for (std::int32_t i = FInterfaceItemRefs->Count() - 1; i >= 0; --i) {
        if (i >= FInterfaceItemRefs->Count()) {
            continue; // items dropped meanwhile
        }
        // The list may hold the last reference, so this one keeps the item valid through the check
        // and the removal.
        const TComPtr<IInterface> merged(FInterfaceItemRefs->Objects(i));
        if (!KeepsMergedItem(merged.Get(), list)) {
            FInterfaceItemRefs->Remove(merged.Get());
        }
    }
}

bool TJxInterfaceItemListMerged::KeepsMergedItem(IInterface *merged, IJxInterfaceItemList *list)
{
    TComPtr<IJxInterfaceItem> mergedItem;
    TComPtr<IJxInterfaceItemMerger> merger;
    if (!Supports(merged, mergedItem) || !Supports(merged, merger) || !mergedItem->GetGroupable()) {
        return false;
    }
    const TComPtr<IJxInterfaceItem> item = FindInterfaceItem(list, mergedItem->GetItemName());
    // The order matters: Add changes the merged item, so it runs only after a match is found and
    // known to be groupable.
    return item && item->GetGroupable() && merger->Add(item.Get());
}

void TJxInterfaceItemListMerged::Clear()
{
    const TComPtr<IInterface> keep(Self());
    FInterfaceItemRefs->Clear();
    // Without this the next Add would narrow an empty list and never fill it. Removing the last
    // merged item in Add does not set it, so an empty intersection stays empty until Clear.
    FEmpty = true;
}

std::int32_t TJxInterfaceItemListMerged::GetCount()
{
    return FInterfaceItemRefs->Count();
}

TComPtr<IJxInterfaceItem> TJxInterfaceItemListMerged::GetInterfaceItem(std::int32_t nIndex)
{
    if (nIndex < 0 || nIndex >= FInterfaceItemRefs->Count()) {
        throw EListError();
    }
    return InterfaceCast<IJxInterfaceItem>(FInterfaceItemRefs->Objects(nIndex));
}

} // namespace kelvara
