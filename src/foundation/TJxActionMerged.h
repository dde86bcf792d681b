#pragma once

#include "foundation/IJxAction.h"
#include "foundation/TJxInterfaceItemMerged.h"

namespace kelvara {

// A merged command: takes only actions as sub-items and executes each of them in turn.
class TJxActionMerged : public TInterfaced<TJxInterfaceItemMerged, IJxAction>
{
public:
    using TInterfaced::TInterfaced;

    KELVARA_MERGED_ITEM_METHODS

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
