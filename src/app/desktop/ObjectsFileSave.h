#pragma once

#include "platform/com/TComPtr.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <vector>

namespace kelvara {

class IInterface;

// Writes the objects chosen in the object tree to a file of their own. Signal objects (the
// first object decides) are all written: one as its own form, several in an object-group
// form ("OBGP") with the connections among them; otherwise only the first object, when it
// can save itself (an oscilloscope's or generator's setting form). The form written takes
// the description ("DESC", left out when empty) and the options ("SAVO", left out when 0).
//
// What to write is decided before any file is touched: when the objects write nothing the
// answer is false and an existing file stays as it was. The file is written beside the
// target and renamed over it only when complete; one that cannot be created raises
// FileNotCreatedError with text 0x1001B1 and the system's reason, leaving the old file.
// Main thread.
bool SaveObjectsFile(const WideString &fileName,
                     const std::vector<TComPtr<IInterface>> &objects,
                     const WideString &description,
                     std::uint32_t saveOptions);

} // namespace kelvara
