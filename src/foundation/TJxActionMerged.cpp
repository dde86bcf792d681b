/*
 * Merges several actions into one command that runs them in turn. Add keeps out items that are no
 * actions, and Execute checks the merged enabled state before DoExecute visits the entries.
 */
#include "foundation/TJxActionMerged.h"

#include <exception>

namespace kelvara {

bool TJxActionMerged::Add(IJxInterfaceItem *item)
{
    if (!Supports<IJxAction>(item)) {
        return false;
    }
    return TJxInterfaceItemMerged::Add(item);
}

void TJxActionMerged::Execute()
{
    if (GetEnabled()) {
        DoExecute();
    }
}

void TJxActionMerged::DoExecute()
{
    ForEachSubItem([](IInterface *entry) {
        TComPtr<IJxAction> action;
        if (!Supports(entry, action)) {
            return;
        }
        // The try block sits inside the visit, so a failure ends one entry's turn, not the loop.
        try {
            action->Execute();
        } catch (const std::exception &) {
            // One object's failing command does not stop the others.
        }
    });
}

} // namespace kelvara
