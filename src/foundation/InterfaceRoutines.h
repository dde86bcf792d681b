#pragma once

#include "platform/com/TComPtr.h"

#include <vector>

namespace kelvara {

class TObject;

// The object that implements `intf`; nil for nil and for an interface whose implementing
// object is no TObject.
TObject *InterfaceToObject(IInterface *intf) noexcept;
// True when both are the same reference or name the same object (the same identity);
// true for nil and nil, false for nil and an object.
bool SameInterfaceObject(IInterface *a, IInterface *b) noexcept;
// A new list holding `item` (also when it is nil).
std::vector<TComPtr<IInterface>> InterfaceListOf(IInterface *item);

} // namespace kelvara
