#pragma once

#include "foundation/IJxInterfaceItemMerger.h"
#include "foundation/TCustomJxInterfaceItemMerged.h"

namespace kelvara {

// The merged item as its merged list sees it: adds, removes and clears sub-items through
// IJxInterfaceItemMerger. Base of every concrete merged item.
class TJxInterfaceItemMerged
    : public TInterfaced<TCustomJxInterfaceItemMerged, IJxInterfaceItemMerger>
{
public:
    using TInterfaced::TInterfaced;

    bool Add(IJxInterfaceItem *item) override { return TCustomJxInterfaceItemMerged::Add(item); }
    void Remove(IJxInterfaceItem *item) override { TCustomJxInterfaceItemMerged::Remove(item); }
    void Clear() override { TCustomJxInterfaceItemMerged::Clear(); }
};

} // namespace kelvara
