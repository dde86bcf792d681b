#pragma once

#include "foundation/TJxInterfaceItemListObject.h"
#include "foundation/TOwned.h"

namespace kelvara {

class TJxInterfaceItemContainer;

// An item list that also shows items of other objects (a signal those of its worker, a
// device those of its sub-objects): its own items come first, the forwarded ones after
// them. Forwarded items are weak references and drop out when they hide. Operations by
// name see only the own items; forwarded items appear through GetCount/GetInterfaceItem.
class TJxInterfaceItemListObjectForward : public TJxInterfaceItemListObject
{
public:
    explicit TJxInterfaceItemListObjectForward(IInterface *controller = nullptr);
    ~TJxInterfaceItemListObjectForward() override;

    std::int32_t GetCount() override;
    TComPtr<IJxInterfaceItem> GetInterfaceItem(std::int32_t nIndex) override;

    // Nil does nothing.
    void RegisterForwardInterfaceItems(IJxInterfaceItemList *items);
    void RegisterForwardInterfaceItem(IJxInterfaceItem *item);
    void UnRegisterForwardInterfaceItems(IJxInterfaceItemList *items);
    void UnRegisterForwardInterfaceItem(IJxInterfaceItem *item);

    // Frees the own items, then drops the forwarded ones.
    void Clear() override;
    // The forwarded-item container announces its end, then the own items and the list.
    void HideNotify() noexcept override;

    TJxInterfaceItemContainer &ForwardedInterfaceItems() noexcept
    {
        return *FForwardedInterfaceItems;
    }

private:
    TOwned<TJxInterfaceItemContainer> FForwardedInterfaceItems;
};

} // namespace kelvara
