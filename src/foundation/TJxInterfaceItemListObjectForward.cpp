/*
 * Presents two stores as one index range: the base list's own items and a container of forwarded
 * ones. Registering and unregistering a whole list both go through ForEachListItem to the
 * single-item method, where nil is skipped. Counting, clearing and hiding combine the two stores.
 */
#include "foundation/TJxInterfaceItemListObjectForward.h"

#include "foundation/TJxInterfaceItemContainer.h"

namespace kelvara {
namespace {

// Calls `step` with each item of `items`, in order; nothing for nil.
template <class TStep>
void ForEachListItem(IJxInterfaceItemList *items, TStep step)
{
    if (items == nullptr) {
        return;
    }
    // The count is read once, so `step` must not shorten `items` itself.
    const std::int32_t count = items->GetCount();
    for (std::int32_t k = 0; k < count; ++k) {
        step(items->GetInterfaceItem(k).Get());
    }
}

} // namespace

TJxInterfaceItemListObjectForward::TJxInterfaceItemListObjectForward(IInterface *controller)
    : TJxInterfaceItemListObject(controller)
    , FForwardedInterfaceItems(CreateOwned<TJxInterfaceItemContainer>(Self()))
{}

TJxInterfaceItemListObjectForward::~TJxInterfaceItemListObjectForward()
{
    // In a destructor the virtual call stops at this class, so both stores are emptied here while
    // the container still exists.
    Clear();
}

std::int32_t TJxInterfaceItemListObjectForward::GetCount()
{
    return TJxInterfaceItemListObject::GetCount() + FForwardedInterfaceItems->GetCount();
}

TComPtr<IJxInterfaceItem> TJxInterfaceItemListObjectForward::GetInterfaceItem(std::int32_t nIndex)
{
    // With three own items, index 4 is forwarded item 1. A negative index takes the own branch and
    // raises EListError there.
    const std::int32_t own = TJxInterfaceItemListObject::GetCount();
    if (nIndex < own) {
        return TJxInterfaceItemListObject::GetInterfaceItem(nIndex);
    }
    return FForwardedInterfaceItems->GetInterfaceItem(nIndex - own);
}

void TJxInterfaceItemListObjectForward::RegisterForwardInterfaceItems(IJxInterfaceItemList *items)
{
    ForEachListItem(items, [this](IJxInterfaceItem *item) { RegisterForwardInterfaceItem(item); });
}

void TJxInterfaceItemListObjectForward::RegisterForwardInterfaceItem(IJxInterfaceItem *item)
{
    if (item != nullptr) {
        FForwardedInterfaceItems->Add(item);
    }
}

void TJxInterfaceItemListObjectForward::UnRegisterForwardInterfaceItems(IJxInterfaceItemList *items)
{
    ForEachListItem(items,
                    [this](IJxInterfaceItem *item) { UnRegisterForwardInterfaceItem(item); });
}

void TJxInterfaceItemListObjectForward::UnRegisterForwardInterfaceItem(IJxInterfaceItem *item)
{
    if (item != nullptr) {
        FForwardedInterfaceItems->Remove(item);
    }
}

void TJxInterfaceItemListObjectForward::Clear()
{
    TJxInterfaceItemListObject::Clear();
    FForwardedInterfaceItems->Clear();
}

void TJxInterfaceItemListObjectForward::HideNotify() noexcept
{
    // Spans both notifications, so a sink dropping the list during the first cannot end it before
    // the second.
    TComPtr<IInterface> keep(Self());
    FForwardedInterfaceItems->HideNotify();
    TJxInterfaceItemListObject::HideNotify();
}

} // namespace kelvara
