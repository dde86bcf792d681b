/*
 * Chooses the merged class that stands for a given item.
 */
#include "foundation/TJxAllInterfaceItemListMerged.h"

#include "foundation/TJxActionMerged.h"
#include "foundation/TJxPropertyMerged.h"

namespace kelvara {

TJxInterfaceItemListMerged::TMergedItemClass
TJxAllInterfaceItemListMerged::GetMergedItemClass(IJxInterfaceItem *item)
{
    // Actions are tested first, so an item supporting both interfaces becomes a merged action. A
    // null result means no merged item.
    if (Supports<IJxAction>(item)) {
        return &CreateMerged<TJxActionMerged>;
    }
    if (Supports<IJxProperty>(item)) {
        return &CreateMerged<TJxPropertyMerged>;
    }
    return nullptr;
}

} // namespace kelvara
