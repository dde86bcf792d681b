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

// Forwards the IJxInterfaceItem methods of a merged item that implements an interface
// derived from IJxInterfaceItem a second time.
#define KELVARA_MERGED_ITEM_METHODS                                                                \
    std::string GetItemName() override                                                             \
    {                                                                                              \
        return TJxInterfaceItemMerged::GetItemName();                                              \
    }                                                                                              \
    WideString GetItemDisplayName() override                                                       \
    {                                                                                              \
        return TJxInterfaceItemMerged::GetItemDisplayName();                                       \
    }                                                                                              \
    std::uint32_t GetGroupID() override                                                            \
    {                                                                                              \
        return TJxInterfaceItemMerged::GetGroupID();                                               \
    }                                                                                              \
    TUICategory GetCategory() override                                                             \
    {                                                                                              \
        return TJxInterfaceItemMerged::GetCategory();                                              \
    }                                                                                              \
    bool GetEnabled() override                                                                     \
    {                                                                                              \
        return TJxInterfaceItemMerged::GetEnabled();                                               \
    }                                                                                              \
    bool GetVisible() override                                                                     \
    {                                                                                              \
        return TJxInterfaceItemMerged::GetVisible();                                               \
    }                                                                                              \
    bool GetGroupable() override                                                                   \
    {                                                                                              \
        return TJxInterfaceItemMerged::GetGroupable();                                             \
    }

} // namespace kelvara
