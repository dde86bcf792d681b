#pragma once

#include "chunkfiles/TJxPersistent.h"
#include "foundation/IJxInterfaceItem.h"
#include "foundation/TOwned.h"

namespace kelvara {

class TJxInterfaceItemListObjectForward;

// A persistent object that publishes its settings and commands as interface items: the base
// of signals and devices. Descendants register their items in CreateSubObjects and announce
// changes from their property setters through InterfaceItems().Changed. At the end of the
// set-up every property's value becomes its "Default" attribute. The item list is
// aggregated by the object (items and list count on the object) and lives as long as it;
// when the object hides, its items hide after the object's own holders have been told.
// Main thread.
class TJxObjectEx : public TInterfaced<TJxPersistent, IJxInterfaceItemList>
{
public:
    explicit TJxObjectEx(IInterface *controller = nullptr);
    ~TJxObjectEx() override;

    // Own items first, then forwarded ones.
    std::int32_t GetCount() override;
    TComPtr<IJxInterfaceItem> GetInterfaceItem(std::int32_t nIndex) override;

    TJxInterfaceItemListObjectForward &InterfaceItems() noexcept { return *FInterfaceItems; }

    // Tells the object's holders, then hides the items and the list.
    void HideNotify() noexcept override;

protected:
    void AfterInitialize() override;
    // Frees the own items and drops the forwarded ones before the holders are told.
    void BeforeDestruction() noexcept override;

private:
    TOwned<TJxInterfaceItemListObjectForward> FInterfaceItems;
};

} // namespace kelvara
