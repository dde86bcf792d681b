#pragma once

#include "foundation/IJxInterfaceItem.h"
#include "foundation/TInterfacedHideObject.h"
#include "foundation/TOwned.h"

#include <string_view>

namespace kelvara {

class TObjectReferences;

// References to interface items that belong to other lists. The references are weak unless
// KeepAlive is set: an item that hides leaves the container by itself. With OwnsItems the
// container asks the items it lets go (Remove, Clear) to hide. Aggregated by its owner.
// Main thread.
class TJxInterfaceItemContainer : public TInterfaced<TInterfacedHideObject, IJxInterfaceItemList>
{
public:
    explicit TJxInterfaceItemContainer(IInterface *controller = nullptr);
    ~TJxInterfaceItemContainer() override;

    std::int32_t GetCount() override;
    // EIntfCastError for a referenced object that is no interface item.
    TComPtr<IJxInterfaceItem> GetInterfaceItem(std::int32_t nIndex) override;

    // An item already referenced gains a connection and is still listed once.
    void Add(IJxInterfaceItem *item);
    // Drops one connection of `item`.
    void Remove(IJxInterfaceItem *item);
    // Removes the first referenced item named exactly `itemName`; nothing when none.
    void Remove(std::string_view itemName);
    void Clear();

    bool KeepAlive() const noexcept;
    // True makes the references strong.
    void SetKeepAlive(bool value);
    bool OwnsItems() const noexcept { return FOwnsItems; }
    void SetOwnsItems(bool value) noexcept { FOwnsItems = value; }

private:
    void HideItem(IInterface *item) noexcept;

    TOwned<TObjectReferences> FInterfaceItemRefs;
    bool FOwnsItems = false;
};

} // namespace kelvara
