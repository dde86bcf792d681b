#pragma once

#include "foundation/IJxAction.h"
#include "foundation/TJxInterfaceItemMerged.h"

namespace kelvara {

// A merged command: takes only actions as sub-items and executes each of them in turn.
class TJxActionMerged : public TInterfaced<TJxInterfaceItemMerged, IJxAction>
{
public:
    using TInterfaced::TInterfaced;

    // The IJxInterfaceItem methods once more, for the second path to it through the
    // merged interface.
    std::string GetItemName() override { return TJxInterfaceItemMerged::GetItemName(); }
    WideString GetItemDisplayName() override
    {
        return TJxInterfaceItemMerged::GetItemDisplayName();
    }
    std::uint32_t GetGroupID() override { return TJxInterfaceItemMerged::GetGroupID(); }
    TUICategory GetCategory() override { return TJxInterfaceItemMerged::GetCategory(); }
    bool GetEnabled() override { return TJxInterfaceItemMerged::GetEnabled(); }
    bool GetVisible() override { return TJxInterfaceItemMerged::GetVisible(); }
    bool GetGroupable() override { return TJxInterfaceItemMerged::GetGroupable(); }

    // False for an item that is no action; else as every merged item.
    bool Add(IJxInterfaceItem *item) override;
    // Runs DoExecute when the merged action is enabled.
    void Execute() override;

protected:
    // Executes every sub-action in reference order (each runs only when it is itself
    // enabled). Exceptions of one sub-action are dropped and the others still run; a
    // sub-action that hides meanwhile is skipped.
    virtual void DoExecute();
};

} // namespace kelvara
