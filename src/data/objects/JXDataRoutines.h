#pragma once

#include "data/objects/JXDataInterfaces.h"

namespace kelvara {

// The unit of numeric data; for nested data (elements of type vtIJXData) the unit of its
// first element; "?" otherwise, also for nil.
WideString GetDataUnit(IJXData *data);

} // namespace kelvara
