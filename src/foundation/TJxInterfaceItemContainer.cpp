/*
 * Keeps an ordered list of references to items that live elsewhere, storing them all in one
 * TObjectReferences. Removal by name finds the item and passes it to removal by pointer, and
 * destruction goes through Clear. With FOwnsItems set, both Remove and Clear first take the
 * reference out of the list and only then ask the item to hide.
 */
#include "foundation/TJxInterfaceItemContainer.h"

#include "foundation/TJxInterfaceItemList.h"
#include "foundation/TObjectReferences.h"
#include "platform/rtl/Exception.h"

#include <vector>

namespace kelvara {

TJxInterfaceItemContainer::TJxInterfaceItemContainer(IInterface *controller)
    : TInterfaced(controller)
    , FInterfaceItemRefs(CreateOwned<TObjectReferences>(/*keepAlive=*/false))
{}

TJxInterfaceItemContainer::~TJxInterfaceItemContainer()
{
    // Must run here, while FInterfaceItemRefs still exists, so that with FOwnsItems set the
    // remaining items are hidden too.
    Clear();
}

std::int32_t TJxInterfaceItemContainer::GetCount()
{
    return FInterfaceItemRefs->Count();
}

TComPtr<IJxInterfaceItem> TJxInterfaceItemContainer::GetInterfaceItem(std::int32_t nIndex)
{
    if (nIndex < 0 || nIndex >= FInterfaceItemRefs->Count()) {
        throw EListError();
    }
    return InterfaceCast<IJxInterfaceItem>(FInterfaceItemRefs->Objects(nIndex));
}

void TJxInterfaceItemContainer::Add(IJxInterfaceItem *item)
{
    FInterfaceItemRefs->Add(item);
}

void TJxInterfaceItemContainer::Remove(IJxInterfaceItem *item)
{
    // The reference may have been the last thing keeping the item.
    const TComPtr<IInterface> keep(item);
    FInterfaceItemRefs->Remove(item);
    // Does not depend on whether a reference is left: an item added twice and removed once is
    // hidden as well.
    if (FOwnsItems) {
        HideItem(item);
    }
}

void TJxInterfaceItemContainer::Remove(std::string_view itemName)
{
    for (std::int32_t k = 0; k < FInterfaceItemRefs->Count(); ++k) {
        TComPtr<IJxInterfaceItem> item;
        // An entry that is no interface item is skipped here, where GetInterfaceItem would raise.
        if (Supports(FInterfaceItemRefs->Objects(k), item) && item->GetItemName() == itemName) {
            Remove(item.Get());
            return;
        }
    }
}

void TJxInterfaceItemContainer::Clear()
{
    if (!FOwnsItems) {
        FInterfaceItemRefs->Clear();
        return;
    }
    // Strong copies keep the items alive once their references are gone, and the loop over them is
    // unaffected by what Hide does to the list.
    std::vector<TComPtr<IInterface>> items;
    items.reserve(static_cast<std::size_t>(FInterfaceItemRefs->Count()));
    for (std::int32_t k = 0; k < FInterfaceItemRefs->Count(); ++k) {
        items.emplace_back(FInterfaceItemRefs->Objects(k));
    }
    FInterfaceItemRefs->Clear();
    for (const TComPtr<IInterface> &item : items) {
        HideItem(item.Get());
    }
}

bool TJxInterfaceItemContainer::KeepAlive() const noexcept
{
    return FInterfaceItemRefs->KeepAlive();
}

void TJxInterfaceItemContainer::SetKeepAlive(bool value)
{
    FInterfaceItemRefs->SetKeepAlive(value);
}

void TJxInterfaceItemContainer::HideItem(IInterface *item) noexcept
{
    TComPtr<IHide> hide;
    if (item != nullptr && Supports(item, hide)) {
        hide->Hide();
    }
}

} // namespace kelvara
