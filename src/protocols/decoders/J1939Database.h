#pragma once

#include "platform/rtl/WideString.h"

namespace kelvara {

// The J1939 parameter database "Data.jxr": in the folder of the program file when it is
// there, else in the program's installed data folder ("../share/kelvara" beside the
// program's folder). A path set by SetJ1939DatabasePath (tests) wins; an empty one restores
// the search. Main thread.
WideString J1939DatabasePath();
void SetJ1939DatabasePath(const WideString &path);
// Whether the database file exists.
bool DatabasePresent();

} // namespace kelvara
