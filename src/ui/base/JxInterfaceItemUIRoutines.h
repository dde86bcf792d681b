#pragma once

#include "platform/com/TComPtr.h"

#include <memory>
#include <vector>

namespace kelvara {

class IJxInterfaceItemList;

// A list of objects (or of item lists) as the UI-item routines pass it; nil entries allowed.
using TInterfaceVector = std::vector<TComPtr<IInterface>>;

// The items one object offers to the user interface; nil for an object without items.
// The output of a processing object with one fixed output offers its processing object's
// items, and such a processing object offers the items of its output that it lacks (by
// name) first, then all of its own. Items of category -1 are left out. A list that needs
// no change is the object's own list itself.
TComPtr<IJxInterfaceItemList> GetObjectUIItems(IInterface *object);
// GetObjectUIItems of each object in order (nil entries for objects without items); nil
// for nil.
std::unique_ptr<TInterfaceVector> GetObjectListUIItems(const TInterfaceVector *objects);

} // namespace kelvara
