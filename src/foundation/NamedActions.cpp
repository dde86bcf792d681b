/*
 * Runs commands that an object publishes in its item list, found by exact name or by the default
 * category; an entry counts as a command only when it answers to IJxAction.
 */
#include "foundation/NamedActions.h"

#include "foundation/IJxAction.h"
#include "foundation/InterfaceItemNames.h"

namespace kelvara {

bool ExecuteListAction(std::string_view aName, IJxInterfaceItemList *aList)
{
    if (aList == nullptr) {
        return false;
    }
    const std::int32_t index = IndexOfInterfaceItemName(aList, aName);
    if (index < 0) {
        return false;
    }
    const TComPtr<IJxAction> action = Query<IJxAction>(aList->GetInterfaceItem(index).Get());
    if (!action) {
        return false;
    }
    action->Execute();
    return true;
}

bool ExecuteNamedAction(std::string_view aName, IInterface *aObject)
{
    // The local reference keeps the list alive until the action has returned.
    const TComPtr<IJxInterfaceItemList> list = Query<IJxInterfaceItemList>(aObject);
    return list && ExecuteListAction(aName, list.Get());
}

bool ExecuteDefaultAction(IJxInterfaceItemList *aList)
{
    if (aList == nullptr) {
        return false;
    }
    for (std::int32_t i = 0; i < aList->GetCount(); ++i) {
        const TComPtr<IJxInterfaceItem> item = aList->GetInterfaceItem(i);
        if (!item || item->GetCategory() != DefaultActionCategory) {
            continue;
        }
        // An item of the category that is no action does not end the search; the loop goes on to
        // the next one.
        if (const TComPtr<IJxAction> action = Query<IJxAction>(item.Get())) {
            action->Execute();
            return true;
        }
    }
    return false;
}

} // namespace kelvara
