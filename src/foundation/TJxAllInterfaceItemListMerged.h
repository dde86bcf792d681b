#pragma once

#include "foundation/TJxInterfaceItemListMerged.h"

namespace kelvara {

// The merged list of a selection: merged actions for actions, merged properties for
// properties; other items are left out.
class TJxAllInterfaceItemListMerged : public TJxInterfaceItemListMerged
{
public:
    using TJxInterfaceItemListMerged::TJxInterfaceItemListMerged;

protected:
    TMergedItemClass GetMergedItemClass(IJxInterfaceItem *item) override;
};

} // namespace kelvara
