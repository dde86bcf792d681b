#pragma once

#include "data/arrays/JXRecords.h"

#include <vector>

namespace kelvara {

class IArrayNew;

// The sections of an integer section array (TSection32 when bIs32, else TSection64),
// widened to 64 bits, in element order.
std::vector<TSection64> ReadSections(IArrayNew *array, bool bIs32);

} // namespace kelvara
