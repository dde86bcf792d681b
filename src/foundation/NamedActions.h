#pragma once

#include "foundation/PublishedTypes.h"

#include <string_view>

namespace kelvara {

class IInterface;
class IJxInterfaceItemList;

// The category of an object's default command (run by a double click on the object).
inline constexpr TUICategory DefaultActionCategory = 10000;

// Runs the item of exactly that name when it is an action; false when the name is missing,
// the item is no action or the list is nil. The action's exceptions pass to the caller.
bool ExecuteListAction(std::string_view aName, IJxInterfaceItemList *aList);
// The same on the item list the object publishes; false for an object without one.
bool ExecuteNamedAction(std::string_view aName, IInterface *aObject);
// Runs the first action of the default category, in list order; false when there is none.
bool ExecuteDefaultAction(IJxInterfaceItemList *aList);

} // namespace kelvara
