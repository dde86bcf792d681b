#pragma once

#include "foundation/IJxInterfaceItem.h"

namespace kelvara {

// A merged item that stands for the same-named items (its sub-items) of several objects.
class IJxInterfaceItemMerger : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{BAA06F6A-A1D4-428E-8B38-7B82FF36D9D3}");

    // Takes `item` as one more sub-item; false when it does not match the merged item.
    virtual bool Add(IJxInterfaceItem *item) = 0;
    virtual void Remove(IJxInterfaceItem *item) = 0;
    virtual void Clear() = 0;

protected:
    ~IJxInterfaceItemMerger() = default;
};

} // namespace kelvara
