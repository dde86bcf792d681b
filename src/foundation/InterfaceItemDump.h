#pragma once

#include <iosfwd>

namespace kelvara {

class IJxInterfaceItemList;

// Writes one line per item of `items` for the debugger: name, category, the states that
// differ from the usual (disabled, hidden, not groupable) and, for properties, the value
// as text (or the error that reading it raised).
void DumpInterfaceItems(IJxInterfaceItemList *items, std::ostream &out);

} // namespace kelvara
